// The simulated unit's configuration interface: the listing read back the way
// the terminal cuts it up, writes with the terminal's spacing changing the
// table, the access level, bulk changes, the restart and each fault.

#include "modemsim/ConfigUnit.h"
#include "modemsim/ModemSim.h"
#include "modemsim/SimConfig.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <set>

using orvel::modemsim::SimConfig;
using orvel::modemsim::SimOptions;
using orvel::modemsim::SimUnit;

namespace {

const QByteArray Enter = ConfigEnter;
const QByteArray Done = "\r\n<dduo>\r\n";
const QByteArray Failed = "\r\nUF\r\n";

// The configuration lines of a listing, cut up as the terminal does: the
// block starts seven characters after "<SL>" and ends two before "<EOL>";
// its "|" pieces that begin with "<dd>" are devices. Nothing without "<EOL>".
QByteArrayList readListing(const QByteArray &text)
{
    const qsizetype sl = text.indexOf("<SL>");
    if (sl < 0)
        return {};
    const qsizetype start = sl + 7;
    const qsizetype eol = text.indexOf("<EOL>", start);
    if (eol < 0)
        return {};
    QByteArrayList lines;
    for (const QByteArray &piece : text.mid(start, std::max<qsizetype>(0, eol - 1 - start)).split('|')) {
        if (piece.startsWith("<dd>"))
            lines << piece.mid(4).trimmed();
    }
    return lines;
}

using Unit = ConfigUnit;

SimOptions withTable(const QByteArrayList &lines)
{
    SimOptions o;
    o.deviceTable = lines;
    return o;
}

QByteArrayList replaced(QByteArrayList table, const QByteArray &doid, const QByteArray &line)
{
    for (QByteArray &l : table) {
        if (l.startsWith(doid + ' '))
            l = line;
    }
    return table;
}

QByteArrayList removed(QByteArrayList table, const QByteArray &doid)
{
    table.removeIf([&](const QByteArray &l) { return l.startsWith(doid + ' '); });
    return table;
}

int field(const QByteArray &line, int index)
{
    return line.split(' ').value(index).toInt();
}

const QByteArray FaxLine = "17 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0";

} // namespace

class TestSimConfig : public QObject
{
    Q_OBJECT

private slots:
    void enterAndProbe();
    void listingShape_data();
    void listingShape();
    void builtInTables_data();
    void builtInTables();
    void writes_data();
    void writes();
    void userLevelRefusesWrites_data();
    void userLevelRefusesWrites();
    void bulkChanges_data();
    void bulkChanges();
    void password_data();
    void password();
    void levelQueryAndUserMode();
    void startAtOwnerLevel();
    void handsetTestsRecorded();
    void quitLeavesForCommandMode();
    void failWrites();
    void splitReplies_data();
    void splitReplies();
    void splitRepliesKeepTheirOrder();
    void configSilent();
    void listingWithoutEol();
    void restart_data();
    void restart();
    void tableFile_data();
    void tableFile();
    void configOverPty();
    void commandLine();
};

void TestSimConfig::enterAndProbe()
{
    Unit u;
    // Entering: the command line echoes as every AT command does, then the answer.
    QCOMPARE(u.say(Enter), QByteArray("at+whovraconfig\r\r\n<CONFIG ACTIVE>\r\n"));
    QCOMPARE(u.unit.mode(), SimUnit::Mode::Config);
    // The terminal's repeat of the command is answered again, without echo;
    // a bare line end (its other repeat) gets nothing.
    QCOMPARE(u.say("AT+WHOVRACONFIG"), QByteArray("\r\n<CONFIG ACTIVE>\r\n"));
    QCOMPARE(u.say(""), QByteArray());
    QVERIFY(u.say("gfd").startsWith("\r\n<dd"));
    QVERIFY(u.say("GFD").startsWith("\r\n<dd"));
    // Something the interface does not know: neither a reply line nor a failed update.
    const QByteArray unknown = u.say("gxyz").toUpper();
    QVERIFY(!unknown.contains("<DD") && !unknown.contains("UF") && !unknown.isEmpty());
}

void TestSimConfig::listingShape_data()
{
    QTest::addColumn<QByteArrayList>("table");
    QTest::addColumn<QByteArray>("expected"); // the whole listing; empty: only read back

    QTest::newRow("empty") << QByteArrayList{} << QByteArray("<SL>\r\n|<EOL>\r\n");
    QTest::newRow("one device") << QByteArrayList{FaxLine}
                                << QByteArray("<SL>\r\n|<dd>" + FaxLine + "|<EOL>\r\n");
    // Lines a real unit never lists, for the terminal's tests to pass over.
    const QByteArrayList odd = {"0 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0",
                                "18 0 6 41 0 0 1 255 255"};
    QTest::newRow("odd lines, as given")
        << odd << QByteArray("<SL>\r\n|<dd>" + odd.first() + "|<dd>" + odd.last() + "|<EOL>\r\n");
    QTest::newRow("built-in table") << SimConfig::DefaultTable() << QByteArray();
    QTest::newRow("factory table") << SimConfig::FactoryTable() << QByteArray();
}

void TestSimConfig::listingShape()
{
    QFETCH(QByteArrayList, table);
    QFETCH(QByteArray, expected);
    Unit u(withTable(table));
    QVERIFY(u.enter());
    // Nothing may come before "<SL>": the terminal waits for text that begins with it.
    const QByteArray listing = u.say("gadd");
    if (!expected.isEmpty())
        QCOMPARE(listing, expected);
    QVERIFY(listing.startsWith("<SL>\r\n|"));
    QVERIFY(listing.endsWith("|<EOL>\r\n"));
    QCOMPARE(readListing(listing), table);
    QCOMPARE(u.unit.config().tableLines(), table);
    // A long listing comes in several pieces, as over a serial line.
    if (table.size() > 4)
        QVERIFY(u.pieces.size() > 2);
}

void TestSimConfig::builtInTables_data()
{
    QTest::addColumn<QByteArrayList>("table");
    QTest::addColumn<int>("isdnDevices");
    QTest::addColumn<int>("handsetMsns");
    QTest::addColumn<QList<int>>("services"); // of the ISDN devices
    // Each kind of unit lists the ISDN services its Device Manager has a
    // place for, and no more.
    QTest::newRow("built-in (Wenta)") << SimConfig::DefaultTable() << 3 << 4 << QList<int>{0, 6};
    QTest::newRow("Korro") << SimConfig::DefaultTable("505120-01A") << 7 << 4 << QList<int>{0, 1, 2, 4, 6, 8};
    QTest::newRow("Tulva") << SimConfig::DefaultTable("505340-01B") << 6 << 4 << QList<int>{0, 1, 2, 4, 6};
    QTest::newRow("Gabrio") << SimConfig::DefaultTable("7420318-C") << 5 << 4 << QList<int>{0, 1, 2, 4};
    QTest::newRow("Rovena") << SimConfig::DefaultTable("505450-02A") << 5 << 4 << QList<int>{0, 1, 2, 4};
    QTest::newRow("factory") << SimConfig::FactoryTable() << 1 << 0 << QList<int>{0};
}

// The tables are what the terminal's tests of the device views rely on: each
// kind of entry present, ids and MSNs where a new device of the same service
// would be proposed one, nothing in the way of the terminal's own checks.
void TestSimConfig::builtInTables()
{
    QFETCH(QByteArrayList, table);
    QFETCH(int, isdnDevices);
    QFETCH(int, handsetMsns);
    QFETCH(QList<int>, services);

    // Id range and MSN range of a new device by service.
    const QMap<int, QPair<int, QPair<int, int>>> ranges = {
        {0, {0x01, {20, 29}}}, {1, {0x91, {30, 39}}}, {2, {0x61, {40, 49}}},
        {4, {0x51, {60, 64}}}, {6, {0x11, {40, 49}}}, {8, {0x86, {65, 69}}},
    };
    std::set<int> ids;
    std::set<QByteArray> msns;
    std::set<int> analogPorts;
    std::set<int> dataPorts;
    std::set<int> isdnServices;
    QMap<int, QByteArrayList> handsets; // instance -> names of its MSNs
    int isdn = 0;
    int distress = 0;
    for (const QByteArray &line : table) {
        QCOMPARE(SimConfig::NormalisedEntry(line).value_or(QByteArray()), line);
        const int doid = field(line, 0);
        const int interface = field(line, 1);
        const int service = field(line, 2);
        const QByteArray msn = line.split(' ').at(3);
        const int taPort = field(line, 7);
        const int hsInstance = field(line, 8);
        QVERIFY2(ids.insert(doid).second, line.constData());
        QVERIFY2(msns.insert(msn).second, line.constData());
        if (taPort != 255) {
            QVERIFY(analogPorts.insert(taPort).second);
            QVERIFY2(msn.size() == 2 && msn.toInt() >= 1 && msn.toInt() <= 4, line.constData());
            continue;
        }
        if (hsInstance != 255) {
            handsets[hsInstance] << line.split(' ').at(14);
            distress += field(line, 10);
            QCOMPARE(service, 0);
        } else if (interface >= 2 && interface <= 4) {
            QVERIFY(dataPorts.insert(interface).second);
            QVERIFY2(doid >= 1 && doid <= 254, line.constData());
            continue;
        } else {
            ++isdn;
            isdnServices.insert(service);
        }
        QVERIFY2(ranges.contains(service), line.constData());
        const auto range = ranges.value(service);
        QVERIFY2(doid >= range.first && doid <= range.first + 15, line.constData());
        QVERIFY2(msn.toInt() >= range.second.first && msn.toInt() <= range.second.second, line.constData());
    }
    QCOMPARE(analogPorts, (std::set<int>{0, 1, 2, 3}));
    QCOMPARE(dataPorts, (std::set<int>{2, 3, 4}));
    QCOMPARE(isdn, isdnDevices);
    int msnsOfHandsets = 0;
    for (const QByteArrayList &names : handsets) {
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.first(), names.last());
        msnsOfHandsets += 2;
    }
    QCOMPARE(msnsOfHandsets, handsetMsns);
    QCOMPARE(isdnServices, std::set<int>(services.begin(), services.end()));
    if (handsetMsns > 0) {
        QVERIFY(handsets.contains(254)); // one handset missing
        QVERIFY(distress > 0);
    }
}

void TestSimConfig::writes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArrayList>("table");

    const QByteArrayList start = SimConfig::DefaultTable();
    QTest::newRow("updd replaces the entry of its id in place")
        << QByteArray("updd  17  0  6 44  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 1 0 0 ") << Done
        << replaced(start, "17", "17 0 6 44 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 1");
    QTest::newRow("updd of a new id appends")
        << QByteArray("updd  33  0  0 26  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ") << Done
        << start + QByteArrayList{"33 0 0 26 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0"};
    QTest::newRow("negative numbers keep their sign")
        << QByteArray("updd  1  5  15 -1  0 0 1  255  255 -1 0 0 1 ffffff unset 0 0 0 ") << Done
        << replaced(start, "1", "1 5 15 -1 0 0 1 255 255 -1 0 0 1 ffffff unset 0");
    QTest::newRow("upta: an analog port")
        << QByteArray("upta  7  0  6 03  0 0 1  2  255  0 0 0 1 FFFFFFFF EDITED 0") << Done
        << replaced(start, "7", "7 0 6 03 0 0 1 2 255 0 0 0 1 FFFFFFFF EDITED 0");
    // A port's service changed gets a new id: the port keeps one entry.
    QTest::newRow("upta with a new id replaces the port's entry")
        << QByteArray("upta  19  0  6 02  0 0 1  1  255  0 0 0 1 FFFFFFFF EDITED 0") << Done
        << replaced(start, "6", "19 0 6 02 0 0 1 1 255 0 0 0 1 FFFFFFFF EDITED 0");
    QTest::newRow("upta with the id of another entry overwrites it")
        << QByteArray("upta  17  0  6 02  0 0 1  1  255  0 0 0 1 FFFFFFFF EDITED 0") << Done
        << replaced(removed(start, "17"), "6", "17 0 6 02 0 0 1 1 255 0 0 0 1 FFFFFFFF EDITED 0");
    QTest::newRow("uphs: a handset MSN")
        << QByteArray("uphs  10  0  0 29  0 0 1  255  1  255 1 1 1 ffffff CHART-ROOM 0") << Done
        << replaced(start, "10", "10 0 0 29 0 0 1 255 1 255 1 1 1 ffffff CHART-ROOM 0");
    QTest::newRow("keyword in capitals") << QByteArray("RMDD  17") << Done << removed(start, "17");
    QTest::newRow("rmdd removes") << QByteArray("rmdd  2") << Done << removed(start, "2");
    QTest::newRow("rmdd of an unknown id") << QByteArray("rmdd  200") << Failed << start;
    QTest::newRow("rmdd without a number") << QByteArray("rmdd x") << Failed << start;
    QTest::newRow("lock changes nothing") << QByteArray("lckd  17") << QByteArray("\r\n<DD>\r\n") << start;

    const auto refused = [&](const char *name, const char *line) {
        QTest::newRow(name) << QByteArray(line) << Failed << start;
    };
    refused("fifteen fields", "updd  17  0  6 44  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED");
    refused("a word for a number", "updd  17  0  fax 44  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ");
    refused("a flag that is no number",
            "updd  17  0  6 44  0 on 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ");
    refused("an analog port too wide", "upta  7  0  6 03  0 0 1  70000  255  0 0 0 1 FFFFFFFF EDITED 0");
    refused("the terminal's record of an unreadable line",
            "updd -1  15  15 -1  0 0 1  255  255  255 0 0 1 ffffff unset 0 0 0 ");
    refused("id above 255", "updd  256  0  6 44  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ");
    refused("upta of no analog port", "upta  17  0  6 40  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0");
    refused("uphs of no handset", "uphs  17  0  6 40  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0");
    // Codes outside the unit's tables.
    refused("service 99", "updd  17  0  99 44  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ");
    refused("interface 77", "updd  17  77  6 44  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ");
    refused("interface 15", "updd  17  15  6 44  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ");
    refused("analog port 7 on updd", "updd  17  0  6 44  0 0 1  7  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ");
    refused("handset instance 0", "updd  17  0  6 44  0 0 1  255  0  0 0 0 1 FFFFFFFF EDITED 0 0 0 ");
}

void TestSimConfig::writes()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArrayList, table);
    Unit u;
    QVERIFY(u.enterAsOwner());
    QCOMPARE(u.say(line), reply);
    QCOMPARE(u.unit.config().tableLines(), table);
    QCOMPARE(readListing(u.say("gadd")), table);
}

void TestSimConfig::userLevelRefusesWrites_data()
{
    QTest::addColumn<QByteArray>("line");
    for (const char *line : {"ladd", "cadd", "padd", "badd",
                             "updd  33  0  0 26  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ",
                             "upta  7  0  6 03  0 0 1  2  255  0 0 0 1 FFFFFFFF EDITED 0",
                             "uphs  10  0  0 29  0 0 1  255  1  255 1 1 1 ffffff CHART-ROOM 0", "rmdd  17"})
        QTest::newRow(line) << QByteArray(line);
}

void TestSimConfig::userLevelRefusesWrites()
{
    QFETCH(QByteArray, line);
    Unit u;
    QVERIFY(u.enter());
    QCOMPARE(u.say(line), Failed);
    QCOMPARE(u.unit.config().tableLines(), SimConfig::DefaultTable());
    QVERIFY(!u.unit.config().bulkOpen());
    // A wrong password opens nothing either.
    u.say("trypwd guess");
    QCOMPARE(u.say(line), Failed);
    QCOMPARE(u.unit.config().tableLines(), SimConfig::DefaultTable());
}

void TestSimConfig::bulkChanges_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QByteArrayList>("table");

    const QByteArray a = "updd  17  0  6 40  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ";
    const QByteArray b = "updd  5  0  0 01  0 0 1  0  255  255 0 0 1 ffffff unset 0 0 0 ";
    const QByteArray d = Done;
    QTest::newRow("a file of two lines")
        << QByteArrayList{"ladd", "cadd", a, b, "badd"} << QByteArrayList{d, d, d, d, d}
        << QByteArrayList{FaxLine, "5 0 0 01 0 0 1 0 255 255 0 0 1 ffffff unset 0"};
    QTest::newRow("an empty file") << QByteArrayList{"ladd", "cadd", "badd"} << QByteArrayList{d, d, d}
                                   << QByteArrayList{};
    QTest::newRow("factory default") << QByteArrayList{"ladd", "padd", "badd"} << QByteArrayList{d, d, d}
                                     << SimConfig::FactoryTable();
    QTest::newRow("a repeated lock or close is harmless")
        << QByteArrayList{"ladd", "ladd", "cadd", "badd", "badd"} << QByteArrayList{d, d, d, d, d}
        << QByteArrayList{};
    QTest::newRow("clearing outside a bulk change")
        << QByteArrayList{"cadd"} << QByteArrayList{Failed} << SimConfig::DefaultTable();
    QTest::newRow("factory table after the change was closed")
        << QByteArrayList{"ladd", "badd", "padd"} << QByteArrayList{d, d, Failed}
        << SimConfig::DefaultTable();
}

void TestSimConfig::bulkChanges()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArrayList, replies);
    QFETCH(QByteArrayList, table);
    Unit u;
    QVERIFY(u.enterAsOwner());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(u.say(lines.at(i)), replies.at(i));
    QVERIFY(!u.unit.config().bulkOpen());
    QCOMPARE(readListing(u.say("gadd")), table);
}

void TestSimConfig::password_data()
{
    QTest::addColumn<QByteArray>("owner"); // empty: the default
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("default password") << QByteArray() << QByteArray("trypwd hovra") << true;
    QTest::newRow("keyword in capitals") << QByteArray() << QByteArray("TRYPWD hovra") << true;
    QTest::newRow("wrong") << QByteArray() << QByteArray("trypwd hovr") << false;
    QTest::newRow("longer") << QByteArray() << QByteArray("trypwd hovra2") << false;
    QTest::newRow("other case") << QByteArray() << QByteArray("trypwd HOVRA") << false;
    QTest::newRow("empty") << QByteArray() << QByteArray("trypwd ") << false;
    QTest::newRow("no blank at all") << QByteArray() << QByteArray("trypwd") << false;
    QTest::newRow("given password") << QByteArray("K3y-7") << QByteArray("trypwd K3y-7") << true;
    QTest::newRow("default refused when another is given")
        << QByteArray("K3y-7") << QByteArray("trypwd hovra") << false;
    QTest::newRow("blanks belong to the password")
        << QByteArray("two words ") << QByteArray("trypwd two words ") << true;
    QTest::newRow("a leading blank is part of it") << QByteArray() << QByteArray("trypwd  hovra") << false;
}

void TestSimConfig::password()
{
    QFETCH(QByteArray, owner);
    QFETCH(QByteArray, line);
    QFETCH(bool, accepted);
    SimOptions o;
    if (!owner.isEmpty())
        o.ownerPassword = owner;
    Unit u(o);
    QVERIFY(u.enter());
    const QByteArray reply = u.say(line).toUpper();
    QVERIFY(!reply.isEmpty());
    QCOMPARE(reply.contains("PWDOK"), accepted);
    QCOMPARE(u.unit.config().level(), accepted ? SimConfig::Level::Owner : SimConfig::Level::User);
    // The level decides whether a write is taken.
    QCOMPARE(u.say("ladd"), accepted ? Done : Failed);
}

void TestSimConfig::levelQueryAndUserMode()
{
    Unit u;
    QVERIFY(u.enter());
    const auto level = [&u] { return u.say("gtlevel").toUpper(); };
    QByteArray reply = level();
    QVERIFY2(reply.contains("USER") && !reply.contains("OWNER"), reply.constData());
    QVERIFY(u.say("trypwd hovra").contains("PWDOK"));
    reply = u.say("GtLevel");
    // The terminal takes the owner level only from the word in capitals.
    QVERIFY2(reply.contains("OWNER") && !reply.toUpper().contains("USER"), reply.constData());
    // A wrong password later does not take the owner level away.
    QVERIFY(!u.say("trypwd wrong").contains("PWDOK"));
    QVERIFY(level().contains("OWNER"));
    QCOMPARE(u.say("usermode"), QByteArray());
    reply = level();
    QVERIFY2(reply.contains("USER") && !reply.contains("OWNER"), reply.constData());
    QCOMPARE(u.say("updd  33  0  0 26  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 "), Failed);
}

void TestSimConfig::startAtOwnerLevel()
{
    SimOptions o;
    o.startOwner = true;
    o.restartSeconds = 0.05;
    Unit u(o);
    QVERIFY(u.enter());
    QVERIFY(u.say("gtlevel").contains("OWNER"));
    QCOMPARE(u.say("rmdd  17"), Done);
    u.say("usermode");
    QVERIFY(u.say("gtlevel").contains("USER"));
    // Restarted, it is at owner level again.
    QSignalSpy back(&u.unit, &SimUnit::restarted);
    u.say("at+whovrareset");
    QVERIFY(back.wait());
    QVERIFY(u.enter());
    QVERIFY(u.say("gtlevel").contains("OWNER"));
}

void TestSimConfig::handsetTestsRecorded()
{
    Unit u;
    QVERIFY(u.enter());
    // No reply is awaited and none is sent, at either level.
    QCOMPARE(u.say("tsths  9"), QByteArray());
    QCOMPARE(u.say("tstDistress  9"), QByteArray());
    QCOMPARE(u.say("tstDistOff  9"), QByteArray());
    QCOMPARE(u.say("TSTDISTOFF  0"), QByteArray());
    QCOMPARE(u.unit.config().handsetTests(),
             (QByteArrayList{"tsths  9", "tstDistress  9", "tstDistOff  9", "TSTDISTOFF  0"}));
}

void TestSimConfig::quitLeavesForCommandMode()
{
    Unit u;
    QVERIFY(u.enter());
    QCOMPARE(u.say("quit"), QByteArray());
    QCOMPARE(u.unit.mode(), SimUnit::Mode::Command);
    // AT commands again, echoed; configuration commands are unknown there.
    QCOMPARE(u.say("at"), QByteArray("at\r\r\nOK\r\n"));
    QCOMPARE(u.say("gadd"), QByteArray("gadd\r\r\nERROR\r\n"));
    QVERIFY(u.enter());
}

void TestSimConfig::failWrites()
{
    SimOptions o;
    o.failWrites = 2;
    Unit u(o);
    QVERIFY(u.enterAsOwner());
    const QByteArray write = "updd  33  0  0 26  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ";
    QCOMPARE(u.say("ladd"), Failed);
    QCOMPARE(u.say(write), Failed);
    QVERIFY(!u.unit.config().bulkOpen());
    QCOMPARE(u.unit.config().tableLines(), SimConfig::DefaultTable());
    // Reading and locking are no writes and were never refused.
    QVERIFY(u.say("lckd  17").contains("<DD>"));
    QCOMPARE(u.say(write), Done);
    QCOMPARE(u.unit.config().tableLines().last(),
             QByteArray("33 0 0 26 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0"));
}

void TestSimConfig::splitReplies_data()
{
    QTest::addColumn<bool>("owner");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("tag"); // what the terminal waits for

    QTest::newRow("entering") << false << QByteArray("at+whovraconfig") << QByteArray("<CONFIG ACTIVE>");
    QTest::newRow("probe") << false << QByteArray("gfd") << QByteArray("<ddfd>");
    QTest::newRow("level") << true << QByteArray("gtlevel") << QByteArray("OWNER");
    QTest::newRow("password") << false << QByteArray("trypwd hovra") << QByteArray("PWDOK");
    QTest::newRow("refused write") << false << QByteArray("ladd") << QByteArray("UF");
    QTest::newRow("write") << true << QByteArray("ladd") << QByteArray("<dduo>");
    QTest::newRow("lock") << true << QByteArray("lckd  17") << QByteArray("<DD>");
    QTest::newRow("listing") << false << QByteArray("gadd") << QByteArray("<EOL>");
    QTest::newRow("phone book entry") << false << QByteArray("gfbook") << QByteArray("</BK>");
}

void TestSimConfig::splitReplies()
{
    QFETCH(bool, owner);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, tag);
    SimOptions o;
    o.startOwner = owner;
    Unit whole(o);
    o.splitReplies = true;
    Unit split(o);
    QVERIFY(whole.enter());
    split.say(Enter);
    QVERIFY(!split.out.contains("<CONFIG ACTIVE>"));
    QVERIFY(split.waitFor("<CONFIG ACTIVE>\r\n"));
    QCOMPARE(split.unit.mode(), SimUnit::Mode::Config);

    const QByteArray expected = whole.say(line);
    QVERIFY(expected.contains(tag));
    // The first piece stops inside the tag; the rest follows by itself.
    const QByteArray first = split.say(line);
    QVERIFY2(!first.isEmpty() && !first.contains(tag), first.constData());
    QVERIFY(split.waitFor(tag));
    QTRY_COMPARE(split.out, expected);
    QCOMPARE(split.pieces.size(), 2);
}

void TestSimConfig::splitRepliesKeepTheirOrder()
{
    SimOptions o;
    o.startOwner = true;
    Unit whole(o);
    o.splitReplies = true;
    Unit split(o);
    // Several commands in one arrival: every reply in two pieces, none overtaking another.
    const QByteArray lines = Enter + "gfd\r\ngtlevel\r\nlckd  17\r\nrmdd  17\r\nquit\r\nat";
    const QByteArray expected = whole.say(lines);
    split.say(lines);
    QVERIFY(split.waitFor("OK\r\n"));
    QCOMPARE(split.out, expected);
}

void TestSimConfig::configSilent()
{
    SimOptions o;
    o.configSilent = true;
    Unit u(o);
    // Only the echo of the command mode: no answer, and the interface is not entered.
    QCOMPARE(u.say("at+whovraconfig"), QByteArray("at+whovraconfig\r"));
    QCOMPARE(u.unit.mode(), SimUnit::Mode::Command);
    for (const QByteArray line : {"gfd", "gadd", "gtlevel", "trypwd hovra", "ladd", "quit"})
        QCOMPARE(u.say(line), line + '\r');
    u.out.clear();
    QVERIFY(!QTest::qWaitFor([&] { return !u.out.isEmpty(); }, 200));
    // The rest of the unit answers as before.
    QCOMPARE(u.say("at"), QByteArray("at\r\r\nOK\r\n"));
}

void TestSimConfig::listingWithoutEol()
{
    SimOptions o;
    o.listingWithoutEol = true;
    Unit u(o);
    QVERIFY(u.enter());
    const QByteArray listing = u.say("gadd");
    QVERIFY(listing.startsWith("<SL>\r\n|<dd>"));
    QVERIFY(!listing.contains("<EOL>"));
    QVERIFY(listing.contains(SimConfig::DefaultTable().last()));
    QVERIFY(readListing(listing).isEmpty());
    // The terminal's repeat (a bare line end, then the request) gets the same.
    QCOMPARE(u.say(""), QByteArray());
    QCOMPARE(u.say("gadd"), listing);
}

void TestSimConfig::restart_data()
{
    QTest::addColumn<bool>("fromConfig");
    QTest::newRow("from the configuration interface") << true;
    QTest::newRow("from command mode") << false;
}

void TestSimConfig::restart()
{
    QFETCH(bool, fromConfig);
    SimOptions o;
    o.restartSeconds = 0.2;
    Unit u(o);
    u.say("ATE0");
    QVERIFY(u.enterAsOwner());
    QCOMPARE(u.say("rmdd  17"), Done);
    const QByteArrayList changed = u.unit.config().tableLines();
    if (!fromConfig)
        u.say("quit");
    QSignalSpy back(&u.unit, &SimUnit::restarted);
    u.say("at+whovrareset");
    QVERIFY(u.unit.isRestarting());
    QCOMPARE(u.unit.mode(), SimUnit::Mode::Command);
    // Silent: no echo, no answer, and what arrives is not taken.
    QCOMPARE(u.say("at"), QByteArray());
    QCOMPARE(u.say("at+whovraconfig"), QByteArray());
    QCOMPARE(back.count(), 0);
    QVERIFY(back.wait());
    QVERIFY(!u.unit.isRestarting());
    QCOMPARE(u.unit.mode(), SimUnit::Mode::Command);
    // As after power-on: echo on, user level; the stored table kept.
    QCOMPARE(u.say("at"), QByteArray("at\r\r\nOK\r\n"));
    QVERIFY(u.enter());
    QVERIFY(u.say("gtlevel").contains("USER"));
    QCOMPARE(readListing(u.say("gadd")), changed);
}

void TestSimConfig::tableFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArrayList>("table"); // empty with an error part: refused
    QTest::addColumn<QString>("error");

    const QByteArray line2 = "9 0 0 22 0 0 1 255 1 255 1 0 1 ffffff BRIDGE 0";
    QTest::newRow("as the terminal saves it")
        << QByteArray(FaxLine + "\r\n" + line2 + "\r\n") << QByteArrayList{FaxLine, line2} << QString();
    QTest::newRow("line feeds, blank lines, wide spacing")
        << QByteArray("\n17  0  6 40  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0\n\n" + line2)
        << QByteArrayList{FaxLine, line2} << QString();
    QTest::newRow("empty") << QByteArray() << QByteArrayList{} << QString();
    QTest::newRow("fifteen fields") << QByteArray(FaxLine +
                                                  "\r\n9 0 0 22 0 0 1 255 1 255 1 0 1 ffffff BRIDGE\r\n")
                                    << QByteArrayList{} << QStringLiteral("line 2: 15 fields");
    QTest::newRow("a word for a number")
        << QByteArray("17 0 fax 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0\r\n") << QByteArrayList{}
        << QStringLiteral("line 1: Service");
    QTest::newRow("id 0") << QByteArray("0 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0\r\n")
                          << QByteArrayList{} << QStringLiteral("line 1: terminal id 0");
}

void TestSimConfig::tableFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, table);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QByteArrayList lines{"left over"};
    QString why;
    const bool ok = SimConfig::ReadTableFile(path, lines, why);
    QCOMPARE(ok, error.isEmpty());
    if (!ok) {
        QVERIFY2(why.contains(error), qPrintable(why));
        return;
    }
    QCOMPARE(lines, table);
    Unit u(withTable(lines));
    QVERIFY(u.enter());
    QCOMPARE(readListing(u.say("gadd")), table);
}

// The terminal's whole dialogue over a real pseudo-terminal: in, owner login,
// a device written, the listing read, out.
void TestSimConfig::configOverPty()
{
    SimOptions o;
    o.splitReplies = true;
    orvel::modemsim::ModemSim sim(o);
    QVERIFY2(sim.openPty(), qPrintable(sim.errorString()));
    QSerialPort port(sim.pty()->path());
    QVERIFY(port.open(QIODevice::ReadWrite));
    QByteArray in;
    connect(&port, &QSerialPort::readyRead, this, [&] { in += port.readAll(); });
    const auto exchange = [&](const QByteArray &line, const QByteArray &until) {
        in.clear();
        port.write(line + "\r\n");
        return QTest::qWaitFor([&] { return in.contains(until); }, 5000);
    };

    QVERIFY(exchange("at+whovraconfig\r\n", "<CONFIG ACTIVE>"));
    QVERIFY(exchange("gtlevel", "USER"));
    QVERIFY(exchange("trypwd hovra", "PWDOK"));
    QVERIFY(exchange("lckd  33", "<DD>"));
    QVERIFY(exchange("updd  33  0  0 26  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 ", "<dduo>"));
    QVERIFY(exchange("gadd", "<EOL>"));
    QVERIFY(in.startsWith("<SL>"));
    QCOMPARE(readListing(in), sim.serialUnit()->config().tableLines());
    QCOMPARE(readListing(in).last(), QByteArray("33 0 0 26 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0"));
    QVERIFY(exchange("usermode\r\nquit\r\nat", "OK"));
    QCOMPARE(sim.serialUnit()->mode(), SimUnit::Mode::Command);
    QCOMPARE(sim.serialUnit()->config().level(), SimConfig::Level::User);
}

// The command line: a bad table file stops the start with the reason; a good
// one is what the unit lists, here over its TCP port.
void TestSimConfig::commandLine()
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.cfg"));
    const QString good = dir.filePath(QStringLiteral("good.cfg"));
    for (const auto &[path, content] : {std::pair{bad, QByteArray(FaxLine + "\r\n17 0 6\r\n")},
                                        std::pair{good, QByteArray(FaxLine + "\r\n")}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QString program = QStringLiteral(ORVEL_BIN_DIR "/modemsim");

    QProcess refused;
    refused.start(program,
                  {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--device-table"), bad});
    QVERIFY(refused.waitForFinished(10000));
    QCOMPARE(refused.exitCode(), 2);
    const QByteArray message = refused.readAllStandardError();
    QVERIFY2(message.contains("line 2") && message.contains("3 fields"), message.constData());

    QProcess sim;
    sim.start(program, {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--device-table"), good,
                        QStringLiteral("--owner"), QStringLiteral("--owner-password"), QStringLiteral("x")});
    QVERIFY(sim.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 10000));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^tcp: 127.0.0.1:(\\d+)"))
                                          .match(QString::fromLatin1(sim.readLine()));
    QVERIFY(m.hasMatch());
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m.captured(1).toUShort());
    QVERIFY(socket.waitForConnected(5000));
    QByteArray in;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { in += socket.readAll(); });
    socket.write(Enter + "gtlevel\r\ngadd\r\n");
    QVERIFY(QTest::qWaitFor([&] { return in.contains("<EOL>"); }, 5000));
    QVERIFY(in.contains("OWNER"));
    QCOMPARE(readListing(in), QByteArrayList{FaxLine});
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(TestSimConfig)
#include "tst_simconfig.moc"
