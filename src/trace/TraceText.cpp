/*
 * Adds trace text: 1000 characters in all still fit, 1001 leave 200.
 */
#include "trace/TraceText.h"

namespace orvel {

void TraceText::append(QStringView piece)
{
    if (m_tail.text().size() + piece.size() <= MaxChars)
        m_tail.append(piece);
    else
        m_tail.appendKeepingLast(piece, KeepChars);
}

} // namespace orvel
