#pragma once
// One entry of the unit's device configuration and its three text forms: the
// config line the unit lists (and a .cfg file stores), the device tag kept with
// every node of the Device Manager's views, and the fields of a write command.
// Plain values and functions: no link, no settings.

#include <QString>
#include <QStringList>

#include <optional>

namespace orvel {

struct DeviceRecord
{
    qint16 Doid = -1;
    qint32 Interface = 15;
    qint32 Service = 15;
    QString DirNo = QStringLiteral("-1");
    qint32 Extra1 = 0;
    bool Stu = false;
    bool Echo = true;
    qint16 TaPort = 255;
    qint16 HsInstance = 255;
    qint32 Extra2 = 255;
    bool Distress = false;
    bool Proff = false;
    bool AccessCodes = true;
    QString ExtraHex = QStringLiteral("ffffff");
    QString Name = QStringLiteral("unset");
    bool ChargeTone = false;

    static constexpr int FieldCount = 16;

    bool operator==(const DeviceRecord &) const = default;
};

enum class DeviceKind
{
    None,       // Doid <= 0: never shown
    AnalogPort, // one of the four analog telephone ports
    DataPort,   // USB, RS232(A), RS232(B)
    Isdn,
    HandsetMsn, // one of the two MSNs of a dedicated handset
};

DeviceKind KindOf(const DeviceRecord &r);

// The service and interface tables. Unknown codes have the empty name; a name
// that matches none gives code 0.
QString ServiceName(int code);
int ServiceCode(const QString &name);
// The ISDN tree's category key of a service ("ISDNFAX"), or empty.
QString CategoryKey(int service);
QString InterfaceName(int code);
int InterfaceCode(const QString &name);

// "0B", "11", "FF"; a negative number as its 32-bit two's complement with a
// "0" in front.
QString Hex2(qint64 n);
QString FlagText(bool f);

// Blank-separated fields in position order; nothing for fewer than sixteen
// fields or a number outside its field's width. Fields beyond the sixteenth
// are ignored, a flag that cannot be read is off.
std::optional<DeviceRecord> ReadConfigLine(const QString &line);
// The same, giving the default record when the line does not parse.
DeviceRecord ParseConfigLine(const QString &line);
// The record as the unit lists it: plain decimal, single blanks.
QString ConfigLineOf(const DeviceRecord &r);

QString RecordToTag(const DeviceRecord &r, const QString &delimiter = QStringLiteral(","));
// Nothing for fewer than sixteen fields.
std::optional<DeviceRecord> ParseTag(const QString &text, const QString &delimiter = QStringLiteral(","));

// The sixteen fields of a write command, each after one blank, numbers with
// the blank of a non-negative number: " 17  0  6 40  0 0 1  255 ...".
QString DeviceFields(const DeviceRecord &r);
// The line a bulk load writes a record with (line end not included):
// "updd", the fields, " 0 0 ".
QString BulkWriteLine(const DeviceRecord &r);

// The longest command line the unit's configuration interface takes, its line
// end not counted; a longer one is refused whole.
constexpr qsizetype UnitCommandLineBytes = 4096;

// Why a text field cannot go into a command line (a control byte, a blank, a
// separator of the listing or of the device tag, or the wrong kind of text),
// naming the field; empty when every field can be sent as it is.
QString CommandFieldProblem(const DeviceRecord &r);

// The device lines of the unit's listing: between "<SL>" and "<EOL>", the
// pieces that start with "<dd>", without it. Nothing when "<EOL>" is missing.
QStringList ExtractConfigLines(const QByteArray &listing);

// The strict check of one config line from a file, before anything is sent:
// sixteen fields (any after them are ignored, and never sent), every number a
// whole decimal number that fits its field, every flag 0 or 1, every text
// field sendable. Empty when the line is good, else what is wrong with which
// field.
QString ConfigLineProblem(const QString &line);

} // namespace orvel
