#pragma once
// Print jobs of the simulated unit: the unit's printouts (a call log, a status
// report) sent inside the screen stream as "<StartPrint>", one "<Print>"
// packet per line and "<EndPrint>". Each "<Print>" payload starts with the
// line's number in three digits; the text carries its own CR LF.

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace orvel::modemsim {

// The packets of a print job with these lines (without line ends).
QByteArray PrintJobBytes(const QList<QByteArray> &lines);

// A call log of count lines: a heading, then one call a line.
QList<QByteArray> CallLogLines(int count, const QDateTime &start);

} // namespace orvel::modemsim
