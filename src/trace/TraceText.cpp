#include "trace/TraceText.h"

namespace orvel {

void TraceText::append(QStringView piece)
{
    if (m_text.size() + piece.size() <= MaxChars) {
        m_text += piece;
        return;
    }
    // Only the tail survives; build just that.
    if (piece.size() >= KeepChars) {
        m_text = piece.last(KeepChars).toString();
        return;
    }
    m_text = m_text.right(KeepChars - piece.size()).append(piece);
}

} // namespace orvel
