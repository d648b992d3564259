/*
 * Converts one configured device between the text forms the unit and the program use: a
 * blank-separated configuration line, a delimited tag with readable names, and the fields of a
 * write command. All three carry the same sixteen fields, and the fields from position 3 on stand
 * in the same places, so one reader fills them for both lines and tags. Reading is lenient and
 * takes leading numbers, while the two problem checks are strict and return a text for the
 * operator, empty when nothing is wrong. A text field is written out as it stands, so the checks
 * have to run before a line or command is built from data that may hold blanks or separators.
 * Nothing here keeps state between calls.
 */
#include "devconf/DeviceRecord.h"

#include "base/Numbers.h"
#include "base/TextUtil.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <limits>

namespace orvel {

namespace {

struct ServiceRow
{
    int code;
    const char *category;
    const char *name;
};

// The array size has to match the number of rows. A larger size would compile and add zeroed rows
// with null texts.
constexpr std::array<ServiceRow, 11> Services{{
    {0, "ISDNSPEECH", "4.8K Speech"},
    {1, "ISDNSPEECH64", "64K Speech"},
    {2, "ISDNAUDIO", "3.1KHz Audio"},
    {3, "ISDNV110", "56K Data (V110)"},
    {4, "ISDNUDI", "64K data (UDI)"},
    {5, "", "MPDS"},
    {6, "ISDNFAX", "Fax"},
    {7, "", "9.6kbps data"},
    {8, "FUDI128", "128K data (UDI)"},
    {9, "FV110128", "110K data (V110)"},
    {15, "", "None"},
}};

const ServiceRow *serviceRow(int code)
{
    // Searched by code and not indexed, because the codes jump from 9 to 15.
    for (const ServiceRow &row : Services) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

// Names of the fields by position, for the operator.
constexpr std::array<const char *, DeviceRecord::FieldCount> FieldNames{{
    "terminal id",
    "interface",
    "service",
    "MSN",
    "first kept number",
    "STU flag",
    "echo flag",
    "analog port",
    "handset instance",
    "second kept number",
    "distress flag",
    "priority flag",
    "access code flag",
    "hexadecimal text",
    "name",
    "charge tone flag",
}};

// Selects the check a field gets in ConfigLineProblem. Msn, Hex and Name share textProblem; the
// others are tested there directly.
enum class FieldType
{
    Int16,
    Int32,
    Flag,
    Msn,
    Hex,
    Name
};

// Runs parallel to FieldNames, by position. If FieldCount grows and an entry is forgotten here,
// the code still compiles and the new field is silently checked as Int16, the zero value.
constexpr std::array<FieldType, DeviceRecord::FieldCount> FieldTypes{{
    FieldType::Int16,
    FieldType::Int32,
    FieldType::Int32,
    FieldType::Msn,
    FieldType::Int32,
    FieldType::Flag,
    FieldType::Flag,
    FieldType::Int16,
    FieldType::Int16,
    FieldType::Int32,
    FieldType::Flag,
    FieldType::Flag,
    FieldType::Flag,
    FieldType::Hex,
    FieldType::Name,
    FieldType::Flag,
}};

QString fieldLabel(int pos)
{
    // Positions count from 0 in the code and from 1 for the operator: position 3 gives "field 4
    // (MSN)".
    return QStringLiteral("field %1 (%2)").arg(pos + 1).arg(QLatin1String(FieldNames[size_t(pos)]));
}

// A number as the unit's fields are read: the leading decimal number, which
// must fit the field.
template <typename T> std::optional<T> fieldNumber(const QString &text)
{
    return RoundTo<T>(LeadingNumber(text));
}

// Any non-zero number counts as set, so "2" reads as true here although ConfigLineProblem accepts
// only "0" and "1".
bool flagValue(const QString &text)
{
    return LeadingNumber(text) != 0.0;
}

// Fills fields 3..15, shared by the config line and the device tag.
bool readCommonFields(const QStringList &f, DeviceRecord &r)
{
    // The four numbers are converted before the record is touched, so a failure leaves these
    // fields of r as they were. The list is indexed without a check; callers make sure first that
    // it holds FieldCount entries.
    const auto extra1 = fieldNumber<qint32>(f[4]);
    const auto taPort = fieldNumber<qint16>(f[7]);
    const auto hs = fieldNumber<qint16>(f[8]);
    const auto extra2 = fieldNumber<qint32>(f[9]);
    if (!extra1 || !taPort || !hs || !extra2)
        return false;
    r.DirNo = f[3];
    r.Extra1 = *extra1;
    r.Stu = flagValue(f[5]);
    r.Echo = flagValue(f[6]);
    r.TaPort = *taPort;
    r.HsInstance = *hs;
    r.Extra2 = *extra2;
    r.Distress = flagValue(f[10]);
    r.Proff = flagValue(f[11]);
    r.AccessCodes = flagValue(f[12]);
    r.ExtraHex = f[13];
    r.Name = f[14];
    r.ChargeTone = flagValue(f[15]);
    return true;
}

// A whole decimal number as the unit writes it: an optional minus sign and
// digits, nothing else, fitting T.
template <typename T> bool plainInteger(const QString &text)
{
    const QStringView digits =
        text.startsWith(QLatin1Char('-')) ? QStringView(text).mid(1) : QStringView(text);
    // A lone "-" fails on the empty rest, and "+5" fails because a plus sign is not a digit. The
    // comparison with '0' to '9' also keeps out the digits of other scripts.
    return !digits.isEmpty() &&
           std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) &&
           WholeInteger<T>(text).has_value();
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Why a text cannot be a field of a command line, or empty.
QString textProblem(const QString &text, FieldType type)
{
    // Has to come first: the digit test for an MSN below is true for a text without characters, so
    // an empty MSN would otherwise pass.
    if (text.isEmpty())
        return QStringLiteral("is empty");
    for (const QChar c : text) {
        if (isControl(c))
            return QStringLiteral("holds a control character");
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            return QStringLiteral("holds a blank");
        // "|" separates the unit's listing, "," the device tag's fields.
        if (c == QLatin1Char('|') || c == QLatin1Char(','))
            return QStringLiteral("holds \"%1\"").arg(c);
    }
    // A name has no rule beyond the character tests above, so it falls through to the default.
    switch (type) {
    case FieldType::Msn:
        // Decimal digits, or the unit's "-1" for an entry without a number.
        if (text != QLatin1String("-1") &&
            !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return QStringLiteral("is not made of decimal digits");
        break;
    case FieldType::Hex:
        if (text.size() > 8 || !HexNumber<quint32>(text))
            return QStringLiteral("is not a hexadecimal number of up to 8 digits");
        break;
    default:
        break;
    }
    return {};
}

} // namespace

// The order of the tests decides. 255 in TaPort or HsInstance means that field is not in use, and
// a used analog port wins over a handset instance. With both at 255, interface 3 gives DataPort
// and interface 5 gives Isdn.
DeviceKind KindOf(const DeviceRecord &r)
{
    if (r.Doid <= 0)
        return DeviceKind::None;
    if (r.TaPort != 255)
        return DeviceKind::AnalogPort;
    if (r.HsInstance == 255)
        return r.Interface == 2 || r.Interface == 3 || r.Interface == 4 ? DeviceKind::DataPort
                                                                        : DeviceKind::Isdn;
    return DeviceKind::HandsetMsn;
}

QString ServiceName(int code)
{
    const ServiceRow *row = serviceRow(code);
    return row ? QLatin1String(row->name) : QString();
}

int ServiceCode(const QString &name)
{
    for (const ServiceRow &row : Services) {
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.code;
    }
    // An unknown name gives the same code as "4.8K Speech", so a caller cannot tell the two apart.
    return 0;
}

// The key is empty both for an unknown code and for a known service without a category, such as 5,
// 7 or 15.
QString CategoryKey(int service)
{
    const ServiceRow *row = serviceRow(service);
    return row ? QLatin1String(row->category) : QString();
}

QString InterfaceName(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("ISDN");
    case 2:
        return QStringLiteral("USB");
    case 3:
        return QStringLiteral("RS232(A)");
    case 4:
        return QStringLiteral("RS232(B)");
    case 5:
        return QStringLiteral("None");
    default:
        return {};
    }
}

int InterfaceCode(const QString &name)
{
    // "MPDS" is accepted as a second name for code 0. InterfaceName turns 0 into "ISDN", so "MPDS"
    // does not survive a round trip.
    static const std::array<std::pair<const char *, int>, 6> codes{{
        {"ISDN", 0},
        {"USB", 2},
        {"None", 5},
        {"RS232(A)", 3},
        {"RS232(B)", 4},
        {"MPDS", 0},
    }};
    for (const auto &[text, code] : codes) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return code;
    }
    return 0;
}

QString Hex2(qint64 n)
{
    const QString hex = QString::number(quint32(n), 16).toUpper();
    // Pads to at least two digits: 10 gives "0A", 255 gives "FF" and 300 gives "12C".
    return n < 16 ? QLatin1Char('0') + hex : hex;
}

QString FlagText(bool f)
{
    return f ? QStringLiteral("1") : QStringLiteral("0");
}

std::optional<DeviceRecord> ReadConfigLine(const QString &line)
{
    // Splits at every single blank and keeps empty pieces, so a doubled blank adds an empty field
    // and shifts all that follow. Fields after the sixteenth are ignored.
    const QStringList f = line.split(QLatin1Char(' '));
    if (f.size() < DeviceRecord::FieldCount)
        return std::nullopt;
    DeviceRecord r;
    const auto doid = fieldNumber<qint16>(f[0]);
    const auto iface = fieldNumber<qint32>(f[1]);
    const auto service = fieldNumber<qint32>(f[2]);
    if (!doid || !iface || !service)
        return std::nullopt;
    r.Doid = *doid;
    r.Interface = *iface;
    r.Service = *service;
    if (!readCommonFields(f, r))
        return std::nullopt;
    return r;
}

DeviceRecord ParseConfigLine(const QString &line)
{
    // A line that cannot be read gives a default record; use ReadConfigLine where failure must be
    // noticed.
    return ReadConfigLine(line).value_or(DeviceRecord{});
}

QString ConfigLineOf(const DeviceRecord &r)
{
    // The order has to match the positions ReadConfigLine reads. A blank inside DirNo, ExtraHex or
    // Name would shift the later fields when the line is read back.
    return QStringList{QString::number(r.Doid),
                       QString::number(r.Interface),
                       QString::number(r.Service),
                       r.DirNo,
                       QString::number(r.Extra1),
                       FlagText(r.Stu),
                       FlagText(r.Echo),
                       QString::number(r.TaPort),
                       QString::number(r.HsInstance),
                       QString::number(r.Extra2),
                       FlagText(r.Distress),
                       FlagText(r.Proff),
                       FlagText(r.AccessCodes),
                       r.ExtraHex,
                       r.Name,
                       FlagText(r.ChargeTone)}
        .join(QLatin1Char(' '));
}

QString RecordToTag(const DeviceRecord &r, const QString &delimiter)
{
    // Unlike the configuration line, the tag has a hexadecimal id and puts the service before the
    // interface, both as names.
    return QStringList{Hex2(r.Doid),
                       ServiceName(r.Service),
                       InterfaceName(r.Interface),
                       r.DirNo,
                       QString::number(r.Extra1),
                       FlagText(r.Stu),
                       FlagText(r.Echo),
                       NumText(r.TaPort),
                       NumText(r.HsInstance),
                       NumText(r.Extra2),
                       FlagText(r.Distress),
                       FlagText(r.Proff),
                       FlagText(r.AccessCodes),
                       r.ExtraHex,
                       r.Name,
                       FlagText(r.ChargeTone)}
        .join(delimiter);
}

std::optional<DeviceRecord> ParseTag(const QString &text, const QString &delimiter)
{
    const QStringList f = text.trimmed().split(delimiter);
    if (f.size() < DeviceRecord::FieldCount)
        return std::nullopt;
    DeviceRecord r;
    // Hex2 writes a negative id as its 32-bit two's complement.
    const auto hex = HexNumber<quint32>(f[0]);
    // 0xFFFFFFFF becomes -1 and is accepted, while 0x8000 stays 32768 and is refused by the range
    // check.
    const qint32 doid = hex ? qint32(*hex) : 0;
    if (!hex || doid < std::numeric_limits<qint16>::min() || doid > std::numeric_limits<qint16>::max())
        return std::nullopt;
    r.Doid = qint16(doid);
    r.Service = ServiceCode(f[1]);
    r.Interface = InterfaceCode(f[2]);
    if (!readCommonFields(f, r))
        return std::nullopt;
    return r;
}

QString DeviceFields(const DeviceRecord &r)
{
    const QChar b(QLatin1Char(' '));
    // Starts with a blank so that a command word can be put directly in front, as BulkWriteLine
    // does.
    return b + NumText(r.Doid) + b + NumText(r.Interface) + b + NumText(r.Service) + b + r.DirNo + b +
           NumText(r.Extra1) + b + FlagText(r.Stu) + b + FlagText(r.Echo) + b + NumText(r.TaPort) + b +
           NumText(r.HsInstance) + b + NumText(r.Extra2) + b + FlagText(r.Distress) + b + FlagText(r.Proff) +
           b + FlagText(r.AccessCodes) + b + r.ExtraHex + b + r.Name + b + FlagText(r.ChargeTone);
}

QString BulkWriteLine(const DeviceRecord &r)
{
    return QStringLiteral("updd") + DeviceFields(r) + QStringLiteral(" 0 0 ");
}

QString CommandFieldProblem(const DeviceRecord &r)
{
    // Only the three text fields can break a command line; the others are formatted from numbers
    // and flags.
    const std::array<std::pair<int, const QString *>, 3> texts{
        {{3, &r.DirNo}, {13, &r.ExtraHex}, {14, &r.Name}}};
    for (const auto &[pos, text] : texts) {
        const QString problem = textProblem(*text, FieldTypes[size_t(pos)]);
        if (!problem.isEmpty())
            return QStringLiteral("The %1 \"%2\" %3.")
                .arg(QLatin1String(FieldNames[size_t(pos)]), *text, problem);
    }
    return {};
}

QStringList ExtractConfigLines(const QByteArray &text)
{
    QStringList lines;
    // Positions as the listing is laid out: "<SL>", three characters, the
    // devices, one character, "<EOL>".
    const qsizetype sl = text.indexOf("<SL>");
    // With "<SL>" at 0 the block starts at 7: four characters of marker and three more. The end
    // marker is searched from there on.
    const qsizetype start = (sl < 0 ? -1 : sl) + 7; // first character of the block (0-based)
    const qsizetype eol = text.indexOf("<EOL>", start);
    if (eol < 0)
        return lines;
    // An empty configuration is listed as "<SL>", three characters and
    // "<EOL>" at once: the end marker then stands where the block would
    // start, and the block is empty, not an error.
    const qsizetype length = std::max<qsizetype>(eol - 1 - start, 0);
    // For an empty listing the end marker stands at 7 too, and 7 - 1 - 7 is -1. The limit to 0
    // above matters because mid() takes a negative length as everything up to the end.
    const QByteArray block = text.mid(start, length);
    for (const QByteArray &piece : block.split('|')) {
        // Blanks and line ends around a device are not part of it: a line end
        // kept here would end up inside a saved file's line.
        if (piece.startsWith("<dd>"))
            lines << QString::fromLatin1(piece.mid(4).trimmed());
    }
    return lines;
}

QString ConfigLineProblem(const QString &line)
{
    // Fields after the sixteenth are ignored, as the reader ignores them: a
    // file written by a later version of the program may carry more.
    const QStringList f = line.split(QLatin1Char(' '));
    if (f.size() < DeviceRecord::FieldCount) {
        return QStringLiteral("it has %1 fields instead of %2 (fields are separated by single blanks)")
            .arg(f.size())
            .arg(DeviceRecord::FieldCount);
    }
    // Stops at the first bad field, so the operator sees one problem per line.
    for (int pos = 0; pos < DeviceRecord::FieldCount; ++pos) {
        const QString &text = f[pos];
        const FieldType type = FieldTypes[size_t(pos)];
        bool good = true;
        QString why;
        switch (type) {
        case FieldType::Int16:
            good = plainInteger<qint16>(text);
            why = QStringLiteral("is not a whole number from -32768 to 32767");
            break;
        case FieldType::Int32:
            good = plainInteger<qint32>(text);
            why = QStringLiteral("is not a whole number from -2147483648 to 2147483647");
            break;
        case FieldType::Flag:
            good = text == QLatin1String("0") || text == QLatin1String("1");
            why = QStringLiteral("is not 0 or 1");
            break;
        default:
            why = textProblem(text, type);
            good = why.isEmpty();
            break;
        }
        if (!good) {
            // The field is cut to 40 characters, and a carriage return is made visible: a line
            // with a Windows line end can have "1\r" as its last field, which fails the flag test.
            // The texts go into one arg() call so that a "%1" inside the field is not taken for a
            // placeholder.
            return QStringLiteral("%1 \"%2\" %3")
                .arg(fieldLabel(pos), text.left(40).replace(QLatin1Char('\r'), QStringLiteral("\\r")), why);
        }
    }
    return {};
}

} // namespace orvel
