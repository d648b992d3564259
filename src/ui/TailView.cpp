/*
 * Turns a text that grows at its end and shrinks at its front into small edits on the box.
 * schedule arms a single-shot timer whose timeout runs showNow, and follow then compares the
 * tail's range with the one the box holds and edits the difference. Both ranges count characters
 * from the start of everything shown, so they stay comparable after the front has been dropped.
 */
#include "ui/TailView.h"

#include "base/TextTail.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

namespace orvel {

TailView::TailView(QPlainTextEdit *box, const TextTail &tail, std::function<void()> beforeShow)
    : m_box(box), m_tail(tail), m_beforeShow(std::move(beforeShow))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, box, [this] { showNow(); });
}

void TailView::schedule()
{
    // One pending timeout serves every arrival until it fires, because the tail is read only then.
    if (m_timer.isActive())
        return;
    // With 15 ms gone since the last change the wait is 25 ms; with 40 or more, or before the
    // first change, it is 0.
    const qint64 since = m_lastShown.isValid() ? m_lastShown.elapsed() : PaceMs;
    m_timer.start(int(std::clamp<qint64>(PaceMs - since, 0, PaceMs)));
}

void TailView::showNow()
{
    // A direct call also cancels a pending timeout, which would find nothing new.
    m_timer.stop();
    if (m_beforeShow)
        m_beforeShow();
    follow();
}

void TailView::follow()
{
    const qint64 start = m_tail.shownStart();
    const qint64 end = m_tail.shownEnd();
    if (start == m_start && end == m_end)
        return;
    // The document's positions are the shown text's indices: a line break
    // takes one position, as '\n' takes one character.
    QTextCursor cursor(m_box->document());
    if (start >= m_end) {
        // Nothing the box holds stays.
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertText(m_tail.shown());
    } else {
        // A box holding 100 to 200 against a tail of 130 to 220 loses its first 30 characters here
        // and gains the last 20 below.
        if (start > m_start) {
            cursor.setPosition(int(start - m_start), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        if (end > m_end) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringView(m_tail.shown()).last(end - m_end).toString());
        }
    }
    m_start = start;
    m_end = end;
    m_box->moveCursor(QTextCursor::End);
    m_box->verticalScrollBar()->setValue(m_box->verticalScrollBar()->maximum());
    m_lastShown.start();
}

} // namespace orvel
