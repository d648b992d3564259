/*
 * Runs each byte through a small matcher whose unfinished prefix survives between calls of read(),
 * and appends finished keys in arrival order.
 */
#include "modemsim/SimKeyReader.h"

namespace orvel::modemsim {

namespace {
constexpr char Esc = 27;
}

QList<SimKeyReader::Event> SimKeyReader::read(QByteArrayView bytes)
{
    QList<Event> out;
    for (char c : bytes)
        take(c, out);
    if (m_pending.size() == 1) {
        out.append({Key::Escape});
        m_pending.clear();
    }
    return out;
}

void SimKeyReader::take(char c, QList<Event> &out)
{
    if (m_pending.isEmpty()) {
        if (c == Esc)
            m_pending = QByteArray(1, Esc);
        else
            out.append({Key::Char, c});
        return;
    }
    if (m_pending.size() == 1) {
        if (c == '[') {
            m_pending += c;
            return;
        }
        out.append({Key::Escape});
        m_pending.clear();
        // With the prefix cleared the byte starts afresh: ESC ESC gives one Escape and makes the
        // second ESC the new prefix.
        take(c, out);
        return;
    }
    m_pending.clear();
    if (c >= 'A' && c <= 'D') {
        // Key lists Up, Down, Right, Left in the order of A to D: 'C' gives Up + 2, Right.
        out.append({Key(int(Key::Up) + (c - 'A'))});
        return;
    }
    // Not a cursor sequence: the escape key, then "[" and whatever follows.
    out.append({Key::Escape});
    out.append({Key::Char, '['});
    take(c, out);
}

} // namespace orvel::modemsim
