#pragma once
// The .cfg file (one config line per device, CR LF, in the unit's order, no
// header) and the printed summary of a configuration.

#include "devconf/DeviceRecord.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvel {

// The file's bytes: each line followed by CR LF.
QByteArray ConfigFileBytes(const QStringList &lines);
// The file's lines without their line ends (CR LF or LF).
QStringList ConfigFileLines(const QByteArray &data);

// The devices of a file's lines (empty lines skipped), for comparing what a
// file holds with what the unit lists.
QList<DeviceRecord> ConfigRecords(const QStringList &lines);

// How the unit's configuration differs from a file's, device by device, as
// the read-back after a load compares them: by record, so that a line with
// fields past the sixteenth is the same device. A record on one side only is added (the
// file's) or removed (the unit's); when both sides hold a record with the
// same terminal id that the other lacks, that pair is one changed device.
// The lines keep the order they had on their side.
struct ConfigDifference
{
    QStringList added;
    QStringList removed;
    struct Change
    {
        QString before;
        QString after;
    };
    QList<Change> changed;

    bool isEmpty() const { return added.isEmpty() && removed.isEmpty() && changed.isEmpty(); }
};
ConfigDifference CompareConfigs(const QStringList &held, const QStringList &wanted);

// Writes the lines, each followed by CR LF, replacing the file only when all
// of it was written, so that a failed write leaves the old file whole. False,
// with the reason in *why, when the file could not be written.
bool SaveConfigFile(const QString &path, const QStringList &lines, QString *why = nullptr);
// Every line of the file without its line end; nothing when it cannot be
// read whole or is no regular file of a sane size (the reason in *why).
std::optional<QStringList> LoadConfigFile(const QString &path, QString *why = nullptr);

// Why the unit would refuse the record: a terminal id outside 1..255, a
// service or interface code outside their tables, an analog port other than
// 0..3 (or 255 for none), a handset instance outside 1..255. Empty when it
// takes it.
QString DeviceValueProblem(const DeviceRecord &r);

// What is wrong with the lines as a whole configuration for the unit, or
// empty when it takes every line: the first line that cannot be sent or
// that the unit would refuse ("Line 3: field 4 (MSN) ..."), a terminal id or
// an analog port on two lines, or no device at all. Empty lines are allowed
// (skipped). A bulk load clears the unit first, so all of this is known
// before the first command goes out.
QString ConfigLinesProblem(const QStringList &lines);

// The summary of one device, lines ended by CR LF.
QString DeviceSummary(const DeviceRecord &r);
// The print job of a whole configuration, piece by piece as the printout
// viewer takes them: the heading, one summary per line (lines that do not
// parse included), the closing line.
QStringList ConfigSummary(const QStringList &configLines);

} // namespace orvel
