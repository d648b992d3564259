#include "hml/MarkerScanner.h"

#include "base/Numbers.h"
#include "hml/HmlText.h"

#include <algorithm>

namespace orvel {

qsizetype MarkerScanner::advance(Search &search, QByteArrayView text, qint64 offset, QByteArrayView needle)
{
    // A marker found in text that has been consumed since does not count.
    if (search.found >= 0 && search.found < offset) {
        search.from = search.found + 1;
        search.found = -1;
    }
    if (search.found < 0) {
        const qsizetype at =
            HmlText::indexOfNoCase(text, needle, qsizetype(std::max(search.from, offset) - offset));
        if (at >= 0)
            search.found = offset + at;
        else // a marker not found yet can only start in the last needle.size() - 1 characters
            search.from = std::max(search.from, offset + text.size() - needle.size() + 1);
    }
    return search.found >= 0 ? qsizetype(search.found - offset) : -1;
}

Marker MarkerScanner::find(QByteArrayView text, qint64 offset)
{
    const qsizetype packet = advance(m_packet, text, offset, "<hml>");
    const qsizetype escape = advance(m_escape, text, offset, "\x1b");
    const qsizetype b = advance(m_trace, text, offset, "<Trace>");

    Marker m;
    m.position = Horizon;
    if (packet >= 0) {
        m = {Marker::Packet, packet, packet + 5, 0};
        if (m.position == 0)
            return m;
    }
    if (escape >= 0 && escape < m.position) {
        m = {Marker::Escape, escape, escape + 1, 0};
        if (m.position == 0)
            return m;
    }
    // A trace record counts once its marker, length field and two more characters are there.
    if (b >= 0 && b < m.position && text.size() > b + 13) {
        const double field = RoundHalfEven(LeadingNumber(text.sliced(b + 7, 4)));
        m = {Marker::Trace, b, b + 11, (field < 3 || field > 200) ? 3 : int(field)};
    }
    if (m.kind == Marker::None)
        m.position = 0;
    return m;
}

} // namespace orvel
