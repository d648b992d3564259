/*
 * Converts a configuration between file bytes, lines and records, checks it, compares two of them
 * and words the printed summary. Lines are the common form: the functions parse them with
 * ParseConfigLine() when they need the fields, and no state is kept between calls.
 * ConfigLinesProblem() is the gate before a load; it asks DeviceValueProblem() about each line
 * that can be parsed and then looks for ids and ports used twice.
 */
#include "devconf/ConfigFile.h"

#include "base/Files.h"

#include <algorithm>
#include <array>

namespace orvel {

namespace {
const QString CrLf = QStringLiteral("\r\n");
} // namespace

QByteArray ConfigFileBytes(const QStringList &lines)
{
    QByteArray data;
    for (const QString &line : lines)
        data += line.toLatin1() + "\r\n";
    return data;
}

QStringList ConfigFileLines(const QByteArray &data)
{
    // Goes from one LF to the next; the last line may lack its LF. An empty line in the middle is
    // kept, so line numbers match the file, while an LF at the very end adds no empty line.
    QStringList lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        const qsizetype next = end < 0 ? data.size() : end + 1;
        if (end < 0)
            end = data.size();
        if (end > start && data.at(end - 1) == '\r')
            --end;
        lines << QString::fromLatin1(data.mid(start, end - start));
        start = next;
    }
    return lines;
}

QList<DeviceRecord> ConfigRecords(const QStringList &lines)
{
    QList<DeviceRecord> records;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            records << ParseConfigLine(line);
    }
    return records;
}

// Works in two passes. The first strikes out records equal on both sides, the second pairs what is
// left by terminal id. A unit line with id 5 and one MSN against a file line with id 5 and another
// MSN thus becomes one change, not one removal and one addition.
ConfigDifference CompareConfigs(const QStringList &held, const QStringList &wanted)
{
    // Each of the unit's lines takes one equal record of the file: a device
    // listed twice by the unit is one too many when the file has it once.
    QStringList unmatched;
    for (const QString &line : wanted) {
        if (!line.isEmpty())
            unmatched << line;
    }
    QStringList heldOnly;
    for (const QString &line : held) {
        if (line.isEmpty())
            continue;
        const DeviceRecord record = ParseConfigLine(line);
        const auto same = std::find_if(unmatched.begin(), unmatched.end(), [&record](const QString &other) {
            return ParseConfigLine(other) == record;
        });
        if (same != unmatched.end())
            unmatched.erase(same);
        else
            heldOnly << line;
    }
    ConfigDifference difference;
    for (const QString &line : std::as_const(unmatched)) {
        const qint16 id = ParseConfigLine(line).Doid;
        const auto before = std::find_if(heldOnly.begin(), heldOnly.end(), [id](const QString &other) {
            return ParseConfigLine(other).Doid == id;
        });
        if (before != heldOnly.end()) {
            difference.changed.append({*before, line});
            // Taken out so that a second file line with this id cannot pair with the same unit
            // line; what stays in heldOnly at the end is what was removed.
            heldOnly.erase(before);
        } else {
            difference.added << line;
        }
    }
    difference.removed = heldOnly;
    return difference;
}

bool SaveConfigFile(const QString &path, const QStringList &lines, QString *why)
{
    return ReplaceFile(path, ConfigFileBytes(lines), why);
}

std::optional<QStringList> LoadConfigFile(const QString &path, QString *why)
{
    const std::optional<QByteArray> data = ReadInputFile(path, why);
    if (!data)
        return std::nullopt;
    return ConfigFileLines(*data);
}

QString DeviceValueProblem(const DeviceRecord &r)
{
    if (r.Doid < 1 || r.Doid > 255)
        return QStringLiteral("the terminal id %1 is outside 1 to 255").arg(r.Doid);
    if (ServiceName(r.Service).isEmpty())
        return QStringLiteral("the service code %1 is none the terminal knows (0 to 9, 15)").arg(r.Service);
    if (InterfaceName(r.Interface).isEmpty())
        return QStringLiteral("the interface code %1 is none the terminal knows (0, 2, 3, 4, 5)")
            .arg(r.Interface);
    if (r.TaPort != 255 && (r.TaPort < 0 || r.TaPort > 3))
        return QStringLiteral("the analog port %1 is none of 0 to 3 (or 255 for none)").arg(r.TaPort);
    if (r.HsInstance < 1 || r.HsInstance > 255)
        return QStringLiteral("the handset instance %1 is outside 1 to 255").arg(r.HsInstance);
    if (const qsizetype length = BulkWriteLine(r).size(); length > UnitCommandLineBytes)
        return QStringLiteral("its write command would be %1 bytes long, more than the terminal takes (%2)")
            .arg(length)
            .arg(UnitCommandLineBytes);
    return {};
}

QString ConfigLinesProblem(const QStringList &lines)
{
    // Where each id and each analog port was first seen, as line numbers.
    std::array<qsizetype, 256> idLine{};
    std::array<qsizetype, 4> portLine{};
    bool anyDevice = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        // Counted from 1 with empty lines included, so the number fits what an editor shows and 0
        // in the two arrays can mean not seen yet.
        const qsizetype number = i + 1;
        if (const QString problem = ConfigLineProblem(lines[i]); !problem.isEmpty())
            return QStringLiteral("Line %1: %2.").arg(number).arg(problem);
        // Parsed only after ConfigLineProblem() has passed the line, and the values are checked
        // before the id is used as an index below; keep this order.
        const DeviceRecord r = ParseConfigLine(lines[i]);
        if (const QString problem = DeviceValueProblem(r); !problem.isEmpty())
            return QStringLiteral("Line %1: %2.").arg(number).arg(problem);
        qsizetype &seenId = idLine[size_t(r.Doid)];
        if (seenId != 0)
            return QStringLiteral("Line %1: the terminal id %2 (%3h) is on line %4 already.")
                .arg(number)
                .arg(r.Doid)
                .arg(Hex2(r.Doid))
                .arg(seenId);
        seenId = number;
        // Port 255 stands for none and may appear on many lines; ports 0 to 3 may appear once each
        // and are shown as Tel 1 to Tel 4.
        if (r.TaPort >= 0 && r.TaPort <= 3) {
            qsizetype &seenPort = portLine[size_t(r.TaPort)];
            if (seenPort != 0)
                return QStringLiteral("Line %1: Tel %2 is on line %3 already.")
                    .arg(number)
                    .arg(r.TaPort + 1)
                    .arg(seenPort);
            seenPort = number;
        }
        anyDevice = true;
    }
    if (!anyDevice)
        return QStringLiteral("It holds no device. Loading it would leave the terminal without any; "
                              "Restore Factory Default is the way to start afresh.");
    return {};
}

QString DeviceSummary(const DeviceRecord &r)
{
    QString text = QStringLiteral("ID = ") + Hex2(r.Doid) + QStringLiteral(" MSN ") + r.DirNo + CrLf;
    text += QStringLiteral("    Service ") + ServiceName(r.Service);
    // The port decides the wording: port 2 prints as Tel 3, while 255 falls to the interface name.
    if (r.TaPort >= 0 && r.TaPort <= 3)
        text += QStringLiteral(" on  Tel ") + QString::number(r.TaPort + 1);
    else
        text += QStringLiteral(" on the  ") + InterfaceName(r.Interface) + QStringLiteral(" interface");
    text += CrLf + QStringLiteral("    Attributes: ");
    if (r.Service == 0)
        text += r.Stu ? QStringLiteral(" Stu capable") : QStringLiteral(" Stu incapable");
    // Codes 0 to 2 print the echo, access code and charge tone settings; for code 0 the Stu text
    // comes before them on the same line.
    if (r.Service >= 0 && r.Service <= 2) {
        text += r.Echo ? QStringLiteral(" EchoCancel ON ") : QStringLiteral(" EchoCancel OFF ");
        text += r.AccessCodes ? QStringLiteral(" Access codes apply")
                              : QStringLiteral(" Access codes surpressed ");
        text += r.ChargeTone ? QStringLiteral(" Charge Tone applies") : QStringLiteral(" No Charge Tone ");
    }
    if (r.Distress)
        text += CrLf + QStringLiteral("    Distress Box attached");
    text += CrLf;
    // Instances 254 and 255 print no handset name line.
    if (r.HsInstance >= 1 && r.HsInstance <= 253)
        text += QStringLiteral("    Handset Name = ") + r.Name + CrLf;
    return text;
}

QStringList ConfigSummary(const QStringList &configLines)
{
    QStringList job{QStringLiteral("Modem configuration") + CrLf};
    // The second CR LF leaves a blank line after each device.
    for (const QString &line : configLines)
        job << DeviceSummary(ParseConfigLine(line)) + CrLf;
    job << QStringLiteral("--- complete") + CrLf;
    return job;
}

} // namespace orvel
