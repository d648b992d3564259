#pragma once
// The console box (txtRx) that AT mode and the test interface share: it shows
// what the modem unit sends, in the chosen form, and takes no typing; Ctrl+C
// copies the selection. Text is appended to the ConsoleBuffer at once and
// shown once per turn of the event loop, so a flood of small arrivals costs
// one redraw per turn, not one per arrival.

#include "testif/ConsoleBuffer.h"

#include <QPlainTextEdit>
#include <QTimer>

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
    // Shows pending text now (tests and the harness; the event loop does it otherwise).
    void flushDisplay();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void scheduleDisplay();

    ConsoleBuffer m_buffer;
    QTimer m_display;
};

} // namespace orvel
