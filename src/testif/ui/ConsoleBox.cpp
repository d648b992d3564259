/*
 * Puts received text into a buffer and has a view bring it to the widget. The three append methods
 * share one order: buffer first, then the font, then a scheduled display, so the box may lag
 * behind consoleText(). clearConsole and flushDisplay show at once instead.
 */
#include "testif/ui/ConsoleBox.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>

namespace orvel {

// m_view is built on m_buffer's tail, so m_buffer has to stay declared before it.
ConsoleBox::ConsoleBox(QWidget *parent) : QPlainTextEdit(parent), m_view(this, m_buffer.tail())
{
    setObjectName(QStringLiteral("txtRx"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void ConsoleBox::ConsoleAppend(const QString &text)
{
    m_buffer.ConsoleAppend(text);
    setFixedPitch(false);
    scheduleDisplay();
}

void ConsoleBox::ConsoleAppendHex(const QString &text)
{
    m_buffer.ConsoleAppendHex(text);
    setFixedPitch(true);
    scheduleDisplay();
}

void ConsoleBox::ConsoleAppendDec(const QString &text)
{
    m_buffer.ConsoleAppendDec(text);
    setFixedPitch(true);
    scheduleDisplay();
}

void ConsoleBox::clearConsole()
{
    m_buffer.clear();
    m_view.showNow();
}

void ConsoleBox::setFixedPitch(bool on)
{
    if (on == m_fixedPitch)
        return;
    m_fixedPitch = on;
    // The size stays whatever the window's zoom made it.
    QFont f = on ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font(this);
    // pointSizeF() is -1 for a font sized in pixels; the new font then keeps its own size.
    if (font().pointSizeF() > 0)
        f.setPointSizeF(font().pointSizeF());
    setFont(f);
}

void ConsoleBox::scheduleDisplay()
{
    m_view.schedule();
}

void ConsoleBox::flushDisplay()
{
    m_view.showNow();
}

void ConsoleBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        copy();
    // The base class is not called, so its other keys do nothing; accepting keeps them from the
    // parent widgets.
    event->accept();
}

} // namespace orvel
