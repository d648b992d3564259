#pragma once
// The raw console's command history: ten entries, 1 the newest and 10 the
// oldest, a browsing cursor (0 when not browsing) and the edit line, the text
// that was in the send line when browsing began. The send line's Up, Down and
// Escape keys and "Send" drive it.

#include <QString>

#include <array>

namespace orvel {

class SendHistory
{
public:
    static constexpr int Size = 10;

    // Empty text: nothing. Otherwise the text becomes entry 1, the oldest
    // entry is dropped, and browsing ends.
    void HistoryAdd(const QString &text);
    // A sent line: added, it is the edit line, and the cursor rests on it.
    void HistoryCommit(const QString &text);
    // Only while the cursor is on entry 1: the edit line becomes the text.
    void HistoryEdit(const QString &text);
    // One entry older; stays on entry 10 once there.
    QString HistoryOlder();
    // One entry newer; from entry 1 (or not browsing) the edit line.
    QString HistoryNewer();
    QString HistoryFirst() const { return m_entries[0]; }

    int cursor() const { return m_cursor; }
    const QString &editLine() const { return m_editLine; }
    // Entry 1..10.
    const QString &entry(int n) const { return m_entries[std::size_t(n - 1)]; }

private:
    std::array<QString, Size> m_entries;
    int m_cursor = 0;
    QString m_editLine;
};

} // namespace orvel
