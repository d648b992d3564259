#pragma once
// The console box (txtRx) that AT mode and the test interface share: it shows
// what the modem unit sends, in the chosen form, and takes no typing; Ctrl+C
// copies the selection. Text is appended to the ConsoleBuffer at once and
// shown by a TailView: in the turn of the event loop it came in, or while a
// flood lasts a few dozen times a second, each time only appending what came
// and removing what went. Text in the hexadecimal and decimal forms is shown
// in a fixed-pitch font so that its columns line up.

#include "testif/ConsoleBuffer.h"
#include "ui/TailView.h"

#include <QPlainTextEdit>

namespace orvel {

class ConsoleBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ConsoleBox(QWidget *parent = nullptr);

    void ConsoleAppend(const QString &text);
    void ConsoleAppendHex(const QString &text);
    void ConsoleAppendDec(const QString &text);
    // "Cls", and entering AT mode or the test interface.
    void clearConsole();

    // The console's characters as received (CR LF kept).
    const QString &consoleText() const { return m_buffer.text(); }
    // The same as the box shows them once it is up to date: every line end one line break.
    const QString &shownText() const { return m_buffer.tail().shown(); }
    // Shows pending text now (tests and the harness; the event loop does it otherwise).
    void flushDisplay();
    // Whether the box shows its text in the fixed-pitch font: while the
    // newest text came in a numeric form.
    bool fixedPitch() const { return m_fixedPitch; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void scheduleDisplay();
    void setFixedPitch(bool on);

    ConsoleBuffer m_buffer;
    TailView m_view;
    bool m_fixedPitch = false;
};

} // namespace orvel
