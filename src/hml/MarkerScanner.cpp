#include "MarkerScanner.h"

#include "HmlText.h"

#include <cmath>

void MarkerScanner::advance(Search &search, QByteArrayView text, QByteArrayView needle)
{
    if (search.found >= 0)
        return;
    search.found = HmlText::indexOfNoCase(text, needle, search.from);
    // A marker not found yet can only start in the last needle.size() - 1 characters.
    if (search.found < 0)
        search.from = std::max(search.from, text.size() - needle.size() + 1);
}

Marker MarkerScanner::find(QByteArrayView text)
{
    advance(m_packet, text, "<hml>");
    advance(m_escape, text, "\x1b");
    advance(m_trace, text, "<Trace>");

    Marker m;
    m.position = Horizon;
    if (m_packet.found >= 0) {
        m = {Marker::Packet, m_packet.found, m_packet.found + 5, 0};
        if (m.position == 0)
            return m;
    }
    if (m_escape.found >= 0 && m_escape.found < m.position) {
        m = {Marker::Escape, m_escape.found, m_escape.found + 1, 0};
        if (m.position == 0)
            return m;
    }
    // A trace record counts once its marker, length field and two more characters are there.
    const qsizetype b = m_trace.found;
    if (b >= 0 && b < m.position && text.size() > b + 13) {
        const double field = std::nearbyint(HmlText::leadingNumber(text.sliced(b + 7, 4)));
        m = {Marker::Trace, b, b + 11, (field < 3 || field > 200) ? 3 : int(field)};
    }
    if (m.kind == Marker::None)
        m.position = 0;
    return m;
}
