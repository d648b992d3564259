/*
 * Keeps sent lines newest first in a fixed array and moves a cursor over them, with the edit line
 * held apart from the entries.
 */
#include "testif/SendHistory.h"

#include <algorithm>

namespace orvel {

void SendHistory::HistoryAdd(const QString &text)
{
    if (text.isEmpty())
        return;
    // Moves the last entries first, so that none is overwritten before it has been passed on.
    std::move_backward(m_entries.begin(), m_entries.end() - 1, m_entries.end());
    m_entries[0] = text;
    m_cursor = 0;
}

void SendHistory::HistoryCommit(const QString &text)
{
    HistoryAdd(text);
    m_editLine = text;
    m_cursor = 1;
}

void SendHistory::HistoryEdit(const QString &text)
{
    if (m_cursor == 1)
        m_editLine = text;
}

QString SendHistory::HistoryOlder()
{
    if (m_cursor > Size - 1)
        return entry(m_cursor);
    ++m_cursor;
    return entry(m_cursor);
}

QString SendHistory::HistoryNewer()
{
    if (m_cursor < 2)
        return m_editLine;
    --m_cursor;
    return entry(m_cursor);
}

} // namespace orvel
