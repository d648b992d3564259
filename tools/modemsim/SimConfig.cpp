#include "modemsim/SimConfig.h"

#include "base/Numbers.h"

#include <QFile>

#include <algorithm>
#include <array>

namespace orvel::modemsim {

namespace {

constexpr int FieldCount = 16;
// Devices sent in one piece of the listing: a long listing reaches the
// terminal in several reads, as it does over a serial line.
constexpr int DevicesPerPiece = 4;

enum class FieldKind
{
    Text,
    Number16,
    Number32,
    Flag
};

struct Field
{
    const char *name;
    FieldKind kind;
};

constexpr std::array<Field, FieldCount> Fields = {{
    {"Doid", FieldKind::Number16},
    {"Interface", FieldKind::Number32},
    {"Service", FieldKind::Number32},
    {"DirNo", FieldKind::Text},
    {"Extra1", FieldKind::Number32},
    {"Stu", FieldKind::Flag},
    {"Echo", FieldKind::Flag},
    {"TaPort", FieldKind::Number16},
    {"HsInstance", FieldKind::Number16},
    {"Extra2", FieldKind::Number32},
    {"Distress", FieldKind::Flag},
    {"Proff", FieldKind::Flag},
    {"AccessCodes", FieldKind::Flag},
    {"ExtraHex", FieldKind::Text},
    {"Name", FieldKind::Text},
    {"ChargeTone", FieldKind::Flag},
}};
constexpr int InterfaceField = 1;
constexpr int ServiceField = 2;
constexpr int TaPortField = 7;
constexpr int HsInstanceField = 8;

QByteArray framed(const QByteArray &text)
{
    return "\r\n" + text + "\r\n";
}

const QByteArray Done = framed("<dduo>");
const QByteArray Failed = framed("UF");

// The field of an entry line (normalised: single blanks).
QByteArray fieldOf(const QByteArray &line, int index)
{
    return line.split(' ').value(index);
}

int numberField(const QByteArray &line, int index)
{
    return WholeInteger<int>(fieldOf(line, index)).value_or(-1);
}

} // namespace

SimConfig::SimConfig(const SimOptions &options)
    : m_ownerPassword(options.ownerPassword), m_startLevel(options.startOwner ? Level::Owner : Level::User),
      m_listingEol(!options.listingWithoutEol), m_failWritesLeft(options.failWrites),
      m_loadDropsDevice(options.loadDropsDevice), m_book(options)
{
    setTable(options.deviceTable ? *options.deviceTable : DefaultTable(options.partNumber));
    powerOn();
}

void SimConfig::powerOn()
{
    m_level = m_startLevel;
    m_bulkOpen = false;
    m_lockedId = -1;
    m_book.powerOn();
}

QByteArray SimConfig::ActiveReply()
{
    return framed("<CONFIG ACTIVE>");
}

bool SimConfig::IsConfigCommand(const QByteArray &line)
{
    static const QByteArrayList words = {"at+whovraconfig",
                                         "gfd",
                                         "gadd",
                                         "gtlevel",
                                         "trypwd",
                                         "ladd",
                                         "cadd",
                                         "padd",
                                         "badd",
                                         "updd",
                                         "upta",
                                         "uphs",
                                         "lckd",
                                         "rmdd",
                                         "tsths",
                                         "tstdistress",
                                         "tstdistoff",
                                         "usermode",
                                         "quit"};
    return words.contains(SplitCommandLine(line).first) || SimPhoneBook::IsCommand(line);
}

QByteArrayList SimConfig::DefaultTable(const QByteArray &partNumber)
{
    // What each kind of unit carries, told by the number in its part number:
    // the services of its ISDN devices (those its Device Manager has a place
    // for) and whether its analog ports take fax. A unit lists nothing it
    // does not carry.
    struct Kind
    {
        const char *number;
        std::initializer_list<int> isdn;
        bool analogFax;
    };
    static const Kind kinds[] = {
        {"505120", {0, 1, 2, 4, 6, 8}, true}, // Korro
        {"505230", {0, 6}, true},             // Wenta
        {"505340", {0, 1, 2, 4, 6}, true},    // Tulva
        {"7420318", {0, 1, 2, 4}, true},      // Gabrio
    };
    std::initializer_list<int> isdn = {0, 1, 2, 4}; // the other kinds, and units not known
    bool analogFax = false;
    bool korro = false;
    for (const Kind &k : kinds) {
        if (partNumber.contains(k.number)) {
            isdn = k.isdn;
            analogFax = k.analogFax;
            korro = qstrcmp(k.number, "505120") == 0;
        }
    }
    const auto carries = [&isdn](int service) {
        return std::find(isdn.begin(), isdn.end(), service) != isdn.end();
    };

    QByteArrayList table;
    // ISDN devices: ids and MSNs in the ranges a new device of their service
    // is proposed, as a configuration built with the program looks (a fax
    // device's ids start higher on the Korro).
    const auto device = [&](int service, const QByteArray &line) {
        if (carries(service))
            table << line;
    };
    device(0, "1 0 0 20 0 1 1 255 255 0 0 0 1 FFFFFFFF EDITED 0");
    device(0, "2 0 0 21 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 1");
    device(1, "145 0 1 30 0 0 1 255 255 0 0 1 1 FFFFFFFF EDITED 0");
    device(2, "97 0 2 41 0 0 1 255 255 0 0 0 0 FFFFFFFF EDITED 0");
    device(6, korro ? "22 0 6 40 0 0 0 255 255 0 0 0 1 FFFFFFFF EDITED 0"
                    : "17 0 6 40 0 0 0 255 255 0 0 0 1 FFFFFFFF EDITED 0");
    device(4, "81 0 4 60 0 0 0 255 255 0 0 0 1 FFFFFFFF EDITED 0");
    device(8, "134 0 8 65 0 0 0 255 255 0 0 0 1 FFFFFFFF EDITED 0");
    // The four analog ports, the last one set up for fax where the unit's
    // ports take it; never edited, so they keep the unit's own values in the
    // fields the program does not use.
    table << "5 0 0 01 0 0 1 0 255 255 0 0 1 ffffff unset 0"
          << "6 0 0 02 0 0 1 1 255 255 0 0 1 ffffff unset 0"
          << "7 0 0 03 0 0 1 2 255 255 0 0 1 ffffff unset 0"
          << (analogFax ? "18 0 6 04 0 0 0 3 255 255 0 0 1 ffffff unset 0"
                        : "8 0 0 04 0 0 1 3 255 255 0 0 1 ffffff unset 0");
    // Two handsets of two MSNs each: one with a distress box, one registered
    // but not present.
    table << "9 0 0 22 0 0 1 255 1 255 1 0 1 ffffff BRIDGE 0"
          << "10 0 0 23 0 0 1 255 1 255 1 0 1 ffffff BRIDGE 0"
          << "11 0 0 24 0 0 1 255 254 255 0 0 1 ffffff ENGINE-ROOM 0"
          << "12 0 0 25 0 0 1 255 254 255 0 0 1 ffffff ENGINE-ROOM 0";
    // The data ports: RS232(A), RS232(B), USB, all on the UDI service.
    table << "82 3 4 61 0 0 0 255 255 255 0 0 1 ffffff unset 0"
          << "83 4 4 62 0 0 0 255 255 255 0 0 1 ffffff unset 0"
          << "84 2 4 63 0 0 0 255 255 255 0 0 1 ffffff unset 0";
    return table;
}

QByteArrayList SimConfig::FactoryTable()
{
    return {
        "1 0 0 20 0 0 1 255 255 255 0 0 1 ffffff unset 0",
        "2 0 0 01 0 0 1 0 255 255 0 0 1 ffffff unset 0",
        "3 0 0 02 0 0 1 1 255 255 0 0 1 ffffff unset 0",
        "4 0 0 03 0 0 1 2 255 255 0 0 1 ffffff unset 0",
        "5 0 0 04 0 0 1 3 255 255 0 0 1 ffffff unset 0",
        "81 3 4 60 0 0 0 255 255 255 0 0 1 ffffff unset 0",
        "82 4 4 61 0 0 0 255 255 255 0 0 1 ffffff unset 0",
        "83 2 4 62 0 0 0 255 255 255 0 0 1 ffffff unset 0",
    };
}

std::optional<QByteArray> SimConfig::NormalisedEntry(QByteArrayView text, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QByteArrayList fields = text.toByteArray().simplified().split(' ');
    if (fields.size() < FieldCount)
        return fail(QStringLiteral("%1 fields, %2 needed")
                        .arg(fields.first().isEmpty() ? 0 : fields.size())
                        .arg(FieldCount));
    QByteArrayList out;
    for (int i = 0; i < FieldCount; ++i) {
        const Field &f = Fields[size_t(i)];
        const QByteArray &value = fields.at(i);
        std::optional<qint64> n;
        switch (f.kind) {
        case FieldKind::Text:
            out << value;
            continue;
        case FieldKind::Number16:
            n = WholeInteger<qint16>(value);
            break;
        case FieldKind::Number32:
        case FieldKind::Flag:
            n = WholeInteger<qint32>(value);
            break;
        }
        if (!n)
            return fail(QStringLiteral("%1 is not a number that fits: \"%2\"")
                            .arg(QLatin1String(f.name), QString::fromLatin1(value)));
        if (f.kind == FieldKind::Flag)
            out << QByteArray(*n != 0 ? "1" : "0");
        else
            out << QByteArray::number(*n);
    }
    const int doid = out.first().toInt();
    if (doid < 1 || doid > 255)
        return fail(QStringLiteral("terminal id %1 outside 1..255").arg(doid));
    return out.join(' ');
}

bool SimConfig::ReadTableFile(const QString &path, QByteArrayList &lines, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    lines.clear();
    int number = 0;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        ++number;
        if (raw.trimmed().isEmpty())
            continue;
        QString why;
        const std::optional<QByteArray> entry = NormalisedEntry(raw, &why);
        if (!entry) {
            error = QStringLiteral("%1, line %2: %3").arg(path).arg(number).arg(why);
            return false;
        }
        lines << *entry;
    }
    return true;
}

void SimConfig::setTable(const QByteArrayList &lines)
{
    // Kept as given: a test may hand the unit lines no real unit lists (too
    // few fields, id 0) to see the terminal pass over them. Files are checked
    // when they are read.
    m_table.clear();
    for (const QByteArray &line : lines)
        m_table.push_back({WholeInteger<int>(line.simplified().split(' ').first()).value_or(-1), line});
}

QByteArrayList SimConfig::tableLines() const
{
    QByteArrayList lines;
    for (const Entry &e : m_table)
        lines << e.line;
    return lines;
}

QByteArrayList SimConfig::listing() const
{
    // "<SL>", then the three characters the terminal skips (a line end and
    // the first separator), then each device as "<dd>" + config line + "|",
    // the last separator being the one character skipped before "<EOL>".
    QByteArrayList pieces{"<SL>\r\n|"};
    QByteArray piece;
    int inPiece = 0;
    for (const Entry &e : m_table) {
        piece += "<dd>" + e.line + '|';
        if (++inPiece == DevicesPerPiece) {
            pieces << piece;
            piece.clear();
            inPiece = 0;
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    pieces << (m_listingEol ? QByteArray("<EOL>\r\n") : QByteArray("\r\n"));
    return pieces;
}

SimConfig::Reply SimConfig::answer(const QByteArray &line)
{
    const auto [word, args] = SplitCommandLine(line);
    if (word == "at+whovraconfig")
        return {{ActiveReply()}};
    if (word == "gfd")
        return {{framed("<ddfd>")}};
    if (word == "gadd")
        return {listing()};
    if (word == "gtlevel")
        return {{framed(m_level == Level::Owner ? "<ddlevel OWNER>" : "<ddlevel USER>")}};
    if (word == "trypwd") {
        // Everything after the first blank, blanks included: the password as typed.
        qsizetype start = 0;
        while (start < line.size() && (line.at(start) == ' ' || line.at(start) == '\t'))
            ++start;
        const qsizetype blank = line.indexOf(' ', start);
        const QByteArray password = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (password != m_ownerPassword)
            return {{framed("<ddpwdbad>")}};
        m_level = Level::Owner;
        return {{framed("PWDOK")}};
    }
    if (word == "usermode") {
        m_level = Level::User;
        return {};
    }
    if (word == "quit")
        return {{}, Then::Leave};
    if (word == "at+whovrareset")
        return {{}, Then::Restart};
    if (word == "lckd") {
        const std::optional<int> id = WholeInteger<int>(args);
        if (!id)
            return {{Failed}};
        m_lockedId = *id;
        return {{framed("<DD>")}};
    }
    if (word == "tsths" || word == "tstdistress" || word == "tstdistoff") {
        m_handsetTests << line.trimmed();
        return {};
    }
    if (word == "ladd" || word == "cadd" || word == "padd" || word == "badd" || word == "updd" ||
        word == "upta" || word == "uphs" || word == "rmdd")
        return write(word, args);
    if (SimPhoneBook::IsCommand(line)) {
        const QByteArray reply = m_book.answer(line);
        return {reply.isEmpty() ? QByteArrayList() : QByteArrayList{reply}};
    }
    return {{framed("ERROR")}};
}

SimConfig::Reply SimConfig::write(const QByteArray &word, const QByteArray &args)
{
    if (m_failWritesLeft > 0) {
        --m_failWritesLeft;
        return {{Failed}};
    }
    if (m_level != Level::Owner)
        return {{Failed}};
    if (word == "ladd") {
        m_bulkOpen = true;
        m_bulkWrites = 0;
    } else if (word == "badd")
        m_bulkOpen = false;
    else if (word == "cadd" || word == "padd") {
        if (!m_bulkOpen)
            return {{Failed}};
        setTable(word == "padd" ? FactoryTable() : QByteArrayList());
    } else if (word == "rmdd") {
        const std::optional<int> id = WholeInteger<int>(args);
        const auto it =
            std::find_if(m_table.begin(), m_table.end(), [&](const Entry &e) { return id && e.doid == *id; });
        if (it == m_table.end())
            return {{Failed}};
        m_table.erase(it);
    } else if (m_bulkOpen && ++m_bulkWrites == m_loadDropsDevice && WriteProblem(word, args).isEmpty()) {
        return {{Done}}; // acknowledged, and lost
    } else {
        return writeEntry(word, args);
    }
    return {{Done}};
}

QString SimConfig::WriteProblem(const QByteArray &word, QByteArrayView args)
{
    QString why;
    const std::optional<QByteArray> entry = NormalisedEntry(args, &why);
    if (!entry)
        return why;
    // The codes this unit knows: services 0..9 and 15 ("None"); interfaces
    // ISDN, USB, the two RS232 ports and "None".
    const int service = numberField(*entry, ServiceField);
    if (!((service >= 0 && service <= 9) || service == 15))
        return QStringLiteral("unknown service %1").arg(service);
    const int interface = numberField(*entry, InterfaceField);
    if (!(interface == 0 || (interface >= 2 && interface <= 5)))
        return QStringLiteral("unknown interface %1").arg(interface);
    const int taPort = numberField(*entry, TaPortField);
    if (taPort != 255 && (taPort < 0 || taPort > 3))
        return QStringLiteral("no analog port %1").arg(taPort);
    if (word == "upta" && taPort == 255)
        return QStringLiteral("upta without an analog port");
    const int hsInstance = numberField(*entry, HsInstanceField);
    if (hsInstance < 1 || hsInstance > 255)
        return QStringLiteral("handset instance %1 outside 1..255").arg(hsInstance);
    if (word == "uphs" && hsInstance == 255)
        return QStringLiteral("uphs without a handset instance");
    return {};
}

SimConfig::Reply SimConfig::writeEntry(const QByteArray &word, const QByteArray &args)
{
    if (!WriteProblem(word, args).isEmpty())
        return {{Failed}};
    const std::optional<QByteArray> entry = NormalisedEntry(args);
    const int doid = numberField(*entry, 0);
    if (word == "upta") {
        // One entry per analog port: a port written with a new id (its
        // service changed) takes the place of the port's entry, and another
        // entry that held the id before is overwritten by it.
        const int taPort = numberField(*entry, TaPortField);
        const auto onPort = [taPort](const Entry &e) { return numberField(e.line, TaPortField) == taPort; };
        if (std::any_of(m_table.begin(), m_table.end(), onPort)) {
            std::erase_if(m_table, [&](const Entry &e) { return e.doid == doid && !onPort(e); });
            const auto port = std::find_if(m_table.begin(), m_table.end(), onPort);
            port->doid = doid;
            port->line = *entry;
            return {{Done}};
        }
    }
    const auto it =
        std::find_if(m_table.begin(), m_table.end(), [doid](const Entry &e) { return e.doid == doid; });
    if (it != m_table.end())
        it->line = *entry;
    else
        m_table.push_back({doid, *entry});
    return {{Done}};
}

} // namespace orvel::modemsim
