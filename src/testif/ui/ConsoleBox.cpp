#include "testif/ui/ConsoleBox.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace orvel {

ConsoleBox::ConsoleBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("txtRx"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_display.setSingleShot(true);
    m_display.setInterval(0);
    connect(&m_display, &QTimer::timeout, this, &ConsoleBox::flushDisplay);
}

void ConsoleBox::ConsoleAppend(const QString &text)
{
    m_buffer.ConsoleAppend(text);
    scheduleDisplay();
}

void ConsoleBox::ConsoleAppendHex(const QString &text)
{
    m_buffer.ConsoleAppendHex(text);
    scheduleDisplay();
}

void ConsoleBox::ConsoleAppendDec(const QString &text)
{
    m_buffer.ConsoleAppendDec(text);
    scheduleDisplay();
}

void ConsoleBox::clearConsole()
{
    m_buffer.clear();
    m_display.stop();
    clear();
}

void ConsoleBox::scheduleDisplay()
{
    if (!m_display.isActive())
        m_display.start();
}

void ConsoleBox::flushDisplay()
{
    m_display.stop();
    // The unit's lines end in CR LF; the box breaks lines at LF alone.
    QString shown = m_buffer.text();
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(shown);
    moveCursor(QTextCursor::End);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ConsoleBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        copy();
    event->accept();
}

} // namespace orvel
