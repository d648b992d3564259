#pragma once
// What the trace window and the channel trace windows share: the read-only
// text box (lblText) with its limit, the buttons cmdTrace(0..3), the log file
// with its logging toggle and "Show Log", and the layout rule. Records are
// taken at once (text kept, log written to its buffer) and shown by a
// TailView, when the log is also flushed: in the turn of the event loop they
// came in, or while a flood lasts a few dozen times a second, each time only
// appending what came and removing what went. The windows show without
// taking the keyboard focus from the window the operator works in.

#include "trace/TraceLog.h"
#include "trace/TraceText.h"
#include "ui/TailView.h"

#include <QWidget>

#include <array>

class QPlainTextEdit;
class QPushButton;

namespace orvel {

class TraceWindow : public QWidget
{
    Q_OBJECT

public:
    enum Button
    {
        LoggingButton = 0,
        QuitButton = 1,
        ShowLogButton = 2,
        FlushButton = 3
    };

    TraceWindow(const QString &logPath, const QString &prevLogPath, QWidget *parent = nullptr);

    // Appends text to what is shown and, when logging, writes logLine to the log.
    void appendRecord(const QString &text, const QByteArray &logLine);
    // Starts or stops logging as button 0 does.
    void toggleLogging();
    // "Show Log": logging stops first, so the editor sees a complete file.
    void showLog();
    // Shows pending text and flushes the log now (the window's close does too).
    void flushPending();

    const QString &shownText() const { return m_text.text(); }
    const TraceLog &log() const { return m_log; }
    QPushButton *button(int index) const { return m_cmdTrace[std::size_t(index)]; }

signals:
    // The log to show in the desktop's text editor.
    void showLogRequested(const QString &path);

protected:
    // Called after logging was switched on or off.
    virtual void loggingChanged(bool on);
    // The load: text emptied, logging off.
    void resetContent();
    void clearText();
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    TraceLog m_log;

private:
    void schedule();

    TraceText m_text;
    QPlainTextEdit *m_lblText;
    TailView m_view;
    std::array<QPushButton *, 4> m_cmdTrace{};
};

} // namespace orvel
