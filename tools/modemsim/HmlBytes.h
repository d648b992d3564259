#pragma once
// Byte forms of the screen stream that the simulated unit's pieces share: the
// HML packet frame and the VT cursor position sequence.

#include <QByteArray>

namespace orvel::modemsim {

inline QByteArray HmlPacket(const QByteArray &tag, const QByteArray &payload = {})
{
    return "<hml>" + tag + payload + "</hml>";
}

// Moves the cursor of the terminal's character screen (rows and columns from 1).
inline QByteArray VtCursorTo(int row, int column)
{
    return "\x1b[" + QByteArray::number(row) + ';' + QByteArray::number(column) + 'H';
}

} // namespace orvel::modemsim
