#pragma once
// The .cfg file (one config line per device, CR LF, in the unit's order, no
// header) and the printed summary of a configuration.

#include "devconf/DeviceRecord.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvel {

// Writes the lines, each followed by CR LF, replacing the file in one rename
// so that a failed write leaves the old file whole. False, with the reason in
// *why, when the file could not be written.
bool SaveConfigFile(const QString &path, const QStringList &lines, QString *why = nullptr);
// Every line of the file without its line end; nothing when it cannot be
// opened (the reason in *why). A read error keeps the lines read so far.
std::optional<QStringList> LoadConfigFile(const QString &path, QString *why = nullptr);

// What is wrong with the first bad line ("Line 3: field 4 (MSN) ..."), or
// empty when every line can be sent. Empty lines are allowed (skipped).
QString ConfigLinesProblem(const QStringList &lines);

// The summary of one device, lines ended by CR LF.
QString DeviceSummary(const DeviceRecord &r);
// The print job of a whole configuration, piece by piece as the printout
// viewer takes them: the heading, one summary per line (lines that do not
// parse included), the closing line.
QStringList ConfigSummary(const QStringList &configLines);

} // namespace orvel
