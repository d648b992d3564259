// The configuration commands against the simulated unit over a real
// pseudo-terminal: what goes on the wire, what the unit then holds, and how
// the waits meet the unit's faults.

#include "common/SimFixture.h"
#include "devconf/ConfigJobs.h"
#include "devconf/DeviceConfig.h"
#include "link/LinkChannel.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace orvel;

namespace {

class RecordingFront : public ConfigFront
{
public:
    void message(const QString &text, const QString &title = QString()) override
    {
        messages << (title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    }
    void status(const QString &text) override { statuses << text; }
    void showAccessLevel(const QString &caption) override { captions << caption; }
    QCoro::Task<std::optional<QString>> askOwnerPassword() override
    {
        ++asked;
        co_return password;
    }
    void closeManager() override { closed = true; }

    QStringList messages;
    QStringList statuses;
    QStringList captions;
    std::optional<QString> password;
    int asked = 0;
    bool closed = false;
};

// A link to the simulated unit, in its configuration interface.
struct Rig
{
    explicit Rig(const orvel::modemsim::SimOptions &options = {}) : fixture(options), link(fixture.settings)
    {
        link.LinkOpen();
    }
    QStringList table() const
    {
        QStringList lines;
        for (const QByteArray &line : const_cast<Rig *>(this)->fixture.unit().config().tableLines())
            lines << QString::fromLatin1(line);
        return lines;
    }
    int sent(const QByteArray &text) { return int(fixture.unit().received().count(text)); }

    SimFixture fixture;
    LinkChannel link;
    RecordingFront front;
    DeviceConfig config{link, front};
};

orvel::modemsim::SimOptions ownerUnit()
{
    orvel::modemsim::SimOptions o;
    o.startOwner = true;
    return o;
}

} // namespace

class TestDeviceConfig : public QObject
{
    Q_OBJECT

private slots:
    void readsTheUnitsTable();
    void writesChangeTheUnit();
    void bulkLoadReplacesTheTable();
    void unitLostMidLoad_data();
    void unitLostMidLoad();
    void factoryDefault();
    void splitRepliesAreJoined();
    void updateFailedIsTold();
    void silentInterfaceGivesUpAfterOneResend();
    void listingWithoutEndReadsNothing();
    void slowLineListingComesWhole();
    void ownerPassword();
    void refusedRecordSendsNothing();
    void cancelLeavesTheInterface_data();
    void cancelLeavesTheInterface();
    void loadJobListsWhatTheUnitLost();
};

void TestDeviceConfig::readsTheUnitsTable()
{
    Rig rig;
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    QVERIFY(QCoro::waitFor(rig.config.ReadConfig()));
    QCOMPARE(rig.config.ConfigLines(), rig.table());
    QVERIFY(rig.config.ConfigLines().size() > 10);
    QVERIFY(!QCoro::waitFor(rig.config.QueryAccessLevel()));
    QCOMPARE(rig.front.captions.last(), QStringLiteral("Device Manager (User level access)"));
    QVERIFY(rig.front.messages.isEmpty());
}

void TestDeviceConfig::writesChangeTheUnit()
{
    Rig rig(ownerUnit());
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    QVERIFY(QCoro::waitFor(rig.config.QueryAccessLevel()));
    DeviceRecord fax = ParseConfigLine(QStringLiteral("23 0 6 47 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0"));
    QVERIFY(QCoro::waitFor(rig.config.WriteDevice(fax)));
    QCOMPARE(rig.sent("lckd  23\r\n"), 1);
    QCOMPARE(rig.sent("updd  23  0  6 47  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 \r\n"), 1);
    QVERIFY(rig.table().contains(ConfigLineOf(fax)));

    QCoro::waitFor(rig.config.RemoveDevice(23));
    QCOMPARE(rig.sent("lckd  23\r\n"), 2);
    QCOMPARE(rig.sent("rmdd  23\r\n"), 1);
    QVERIFY(!rig.table().contains(ConfigLineOf(fax)));

    rig.config.TestHandset(3);
    rig.config.StartDistressTest(3);
    rig.config.EndDistressTest(3);
    QTRY_COMPARE(rig.fixture.unit().config().handsetTests().size(), 3);
    rig.config.SendClosingLines(false);
    QTRY_VERIFY(rig.fixture.unit().received().endsWith("usermode\r\nquit\r\n"));
    QVERIFY(rig.front.messages.isEmpty());
}

void TestDeviceConfig::bulkLoadReplacesTheTable()
{
    Rig rig(ownerUnit());
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    const QStringList lines{QStringLiteral("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0"), QString(),
                            QStringLiteral("17 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0")};
    rig.config.ConfigLines() = lines;
    const BulkLoadResult load = QCoro::waitFor(rig.config.ApplyConfigLines());
    QVERIFY2(load.ok, qPrintable(load.message));
    QCOMPARE(load.acknowledged, 2);
    QCOMPARE(rig.table(), (QStringList{lines[0], lines[2]}));
    // No lock per line in a bulk change.
    QCOMPARE(rig.sent("lckd"), 0);

    // A set without devices would only wipe the unit: refused, nothing sent.
    rig.config.ConfigLines() = QStringList{QString()};
    const QByteArray before = rig.fixture.unit().received();
    QVERIFY(!QCoro::waitFor(rig.config.ApplyConfigLines()).ok);
    QTest::qWait(200);
    QCOMPARE(rig.fixture.unit().received(), before);
    QCOMPARE(rig.table(), (QStringList{lines[0], lines[2]}));
}

void TestDeviceConfig::unitLostMidLoad_data()
{
    QTest::addColumn<bool>("drop"); // the link drops; otherwise the unit falls silent
    QTest::newRow("unit falls silent") << false;
    QTest::newRow("link drops") << true;
}

// A unit that stops answering after three devices: the load stops at the
// fourth (no further line waits its full time for nothing, no "badd"), and
// says what the unit holds.
void TestDeviceConfig::unitLostMidLoad()
{
    QFETCH(bool, drop);
    orvel::modemsim::SimOptions o = ownerUnit();
    (drop ? o.dropAfterWrites : o.silentAfterWrites) = 3;
    Rig rig(o);
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    QStringList lines;
    for (int id = 1; id <= 6; ++id)
        lines << QStringLiteral("%1 0 0 2%1 0 0 1 255 255 0 0 0 1 ffffff unset 0").arg(id);
    rig.config.ConfigLines() = lines;
    const BulkLoadResult load = QCoro::waitFor(rig.config.ApplyConfigLines());
    QVERIFY(!load.ok);
    QVERIFY(!load.answering);
    QVERIFY(load.cleared);
    // A dropped link may take the last answer with it; a silent unit has
    // answered exactly three.
    QVERIFY(drop ? load.acknowledged == 2 || load.acknowledged == 3 : load.acknowledged == 3);
    const int stoppedAt = load.acknowledged + 1;
    QVERIFY2(load.message.contains(QStringLiteral("stopped answering at line %1").arg(stoppedAt)),
             qPrintable(load.message));
    QVERIFY2(load.message.contains(QStringLiteral("%1 of 6 devices").arg(load.acknowledged)),
             qPrintable(load.message));
    // What the unit holds is what the message says: the acknowledged lines,
    // and perhaps the one it did not answer.
    const QStringList table = rig.table();
    QVERIFY(table.size() == load.acknowledged || table.size() == stoppedAt);
    QCOMPARE(table.mid(0, load.acknowledged), lines.mid(0, load.acknowledged));
    if (!drop) {
        // A silent unit still hears: exactly four lines and one bare line
        // end (the resend) went out, and nothing after them.
        QCOMPARE(rig.sent("updd"), 4);
        QVERIFY(rig.fixture.unit().received().endsWith("\r\n\r\n"));
        QCOMPARE(rig.sent("badd"), 0);
    }
}

void TestDeviceConfig::factoryDefault()
{
    Rig rig(ownerUnit());
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    QVERIFY(QCoro::waitFor(rig.config.RestoreFactoryDefault()));
    QStringList factory;
    for (const QByteArray &line : orvel::modemsim::SimConfig::FactoryTable())
        factory << QString::fromLatin1(line);
    QCOMPARE(rig.table(), factory);
    QCoro::waitFor(rig.config.RestartTerminal());
    QCOMPARE(rig.front.statuses.first(), QStringLiteral("Restarting in 5 seconds"));
    QCOMPARE(rig.front.statuses.last(), QStringLiteral("Restarting terminal..."));
    QVERIFY(rig.fixture.unit().received().endsWith("quit\r\nat+whovrareset\r\n"));
}

void TestDeviceConfig::splitRepliesAreJoined()
{
    orvel::modemsim::SimOptions o = ownerUnit();
    o.splitReplies = true;
    Rig rig(o);
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    QVERIFY(QCoro::waitFor(rig.config.ReadConfig()));
    QCOMPARE(rig.config.ConfigLines(), rig.table());
    QVERIFY(QCoro::waitFor(
        rig.config.WriteDevice(ParseConfigLine(QStringLiteral("24 0 6 48 0 0 1 255 255 0 0 0 1 ff x 0")))));
    QVERIFY(rig.front.messages.isEmpty());
}

void TestDeviceConfig::updateFailedIsTold()
{
    orvel::modemsim::SimOptions o = ownerUnit();
    o.failWrites = 1;
    Rig rig(o);
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    const QStringList before = rig.table();
    rig.config.ConfigLines() = QStringList{QStringLiteral("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0")};
    QVERIFY(!QCoro::waitFor(rig.config.ApplyConfigLines()).ok);
    QCOMPARE(rig.front.messages,
             (QStringList{QStringLiteral("Update failed"), QStringLiteral("Unable to lock config")}));
    QCOMPARE(rig.sent("cadd"), 0); // nothing further after a refused lock
    QCOMPARE(rig.table(), before);
}

void TestDeviceConfig::silentInterfaceGivesUpAfterOneResend()
{
    orvel::modemsim::SimOptions o;
    o.configSilent = true;
    Rig rig(o);
    QVERIFY(!QCoro::waitFor(rig.config.EnterConfigMode()));
    // Sent once with two line ends, once more after five polls, then given up
    // showing what arrived: only the unit's echo of the command, in capitals.
    QCOMPARE(rig.sent("at+whovraconfig\r\n\r\n"), 1);
    QCOMPARE(rig.sent("at+whovraconfig"), 2);
    QCOMPARE(rig.front.messages.size(), 1);
    QVERIFY2(rig.front.messages[0].startsWith(QLatin1String("AT+WHOVRACONFIG")),
             qPrintable(rig.front.messages[0]));

    // The gate of every owner action closes the Device Manager.
    QVERIFY(!QCoro::waitFor(rig.config.RequireOwner()));
    QVERIFY(rig.front.closed);
    QCOMPARE(rig.front.asked, 0);
}

void TestDeviceConfig::listingWithoutEndReadsNothing()
{
    orvel::modemsim::SimOptions o;
    o.listingWithoutEol = true;
    Rig rig(o);
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    QVERIFY(!QCoro::waitFor(rig.config.ReadConfig()));
    QVERIFY(rig.config.ConfigLines().isEmpty());
    // Asked again from the start after twenty polls.
    QCOMPARE(rig.sent("gadd\r\n"), 2);
    QVERIFY(rig.front.messages.isEmpty());
}

// 255 devices at 3000 bytes a second take several seconds to arrive: the
// wait follows the listing instead of asking for it anew half way.
void TestDeviceConfig::slowLineListingComesWhole()
{
    orvel::modemsim::SimOptions o;
    o.lineRate = 3000;
    QByteArrayList table;
    for (int id = 1; id <= 255; ++id)
        table << QByteArray::number(id) + " 0 0 " + QByteArray::number(1000 + id) +
                     " 0 0 1 255 255 255 0 0 1 ffffff unset 0";
    o.deviceTable = table;
    Rig rig(o);
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    QVERIFY(QCoro::waitFor(rig.config.ReadConfig()));
    QCOMPARE(rig.config.ConfigLines(), rig.table());
    QCOMPARE(rig.config.ConfigLines().size(), 255);
    QCOMPARE(rig.sent("gadd\r\n"), 1);
    QVERIFY(rig.front.messages.isEmpty());
}

void TestDeviceConfig::ownerPassword()
{
    Rig rig;
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    // Cancelled: nothing is tried.
    QVERIFY(!QCoro::waitFor(rig.config.RequireOwner()));
    QCOMPARE(rig.front.asked, 1);
    QCOMPARE(rig.sent("trypwd"), 0);

    rig.front.password = QStringLiteral("wrong");
    QVERIFY(!QCoro::waitFor(rig.config.RequireOwner()));
    QCOMPARE(rig.front.messages, QStringList{QStringLiteral("Login: Invalid Password, try again!")});
    QCOMPARE(rig.front.statuses.last(), QStringLiteral("Verifying your identity"));
    QVERIFY(!rig.config.OwnerLevel());

    rig.front.password = QStringLiteral("hovra");
    QVERIFY(QCoro::waitFor(rig.config.RequireOwner()));
    QVERIFY(rig.config.OwnerLevel());
    QCOMPARE(rig.front.captions.last(), QStringLiteral("Device Manager (Owner level access)"));
    // Once granted, the level is the unit's: no more asking.
    QVERIFY(QCoro::waitFor(rig.config.RequireOwner()));
    QCOMPARE(rig.front.asked, 3);
}

void TestDeviceConfig::refusedRecordSendsNothing()
{
    Rig rig(ownerUnit());
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    const QByteArray before = rig.fixture.unit().received();
    DeviceRecord r = ParseConfigLine(QStringLiteral("24 0 6 48 0 0 1 255 255 0 0 0 1 ff x 0"));
    r.DirNo = QStringLiteral("48\r\nrmdd 1");
    QVERIFY(!QCoro::waitFor(rig.config.WriteDevice(r)));
    QVERIFY2(rig.front.messages.value(0).contains(QLatin1String("MSN")),
             qPrintable(rig.front.messages.value(0)));

    rig.config.ConfigLines() =
        QStringList{QStringLiteral("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0"),
                    QStringLiteral("2 0 0 21 0 0 1 255 255 0 0 0 1 ffffff ENGINE ROOM 0")};
    QVERIFY(!QCoro::waitFor(rig.config.ApplyConfigLines()).ok);
    QVERIFY2(rig.front.messages.value(1).startsWith(QLatin1String("Line 2: ")),
             qPrintable(rig.front.messages.value(1)));
    QTest::qWait(200);
    QCOMPARE(rig.fixture.unit().received(), before);
}

void TestDeviceConfig::cancelLeavesTheInterface_data()
{
    QTest::addColumn<bool>("startOwner");
    QTest::addColumn<QByteArray>("ending");
    QTest::newRow("entered at user level") << false << QByteArray("usermode\r\nquit\r\n");
    QTest::newRow("entered at owner level") << true << QByteArray("gadd\r\nquit\r\n");
}

// A listing that never ends, cancelled while it is awaited: the wait ends at
// once, the interface is left its own way, and nothing follows "quit" (the
// listing would have been asked for again two seconds later).
void TestDeviceConfig::cancelLeavesTheInterface()
{
    QFETCH(bool, startOwner);
    QFETCH(QByteArray, ending);
    orvel::modemsim::SimOptions o;
    o.startOwner = startOwner;
    o.listingWithoutEol = true;
    Rig rig(o);
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    QCOMPARE(QCoro::waitFor(rig.config.QueryAccessLevel()), startOwner);
    JobControl control;
    QTimer::singleShot(1000, &control, &JobControl::cancel);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!QCoro::waitFor(rig.config.ReadConfig(&control)));
    QVERIFY2(clock.elapsed() < 1800, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(rig.config.Left());
    QTest::qWait(3000);
    const QByteArray received = rig.fixture.unit().received();
    QVERIFY2(received.endsWith(ending), received.right(40).constData());
    QCOMPARE(received.count("quit"), 1);
    QCOMPARE(rig.sent("gadd"), 1);
    // A later step of the same job sends nothing either.
    QVERIFY(!QCoro::waitFor(rig.config.WriteDevice(
        ParseConfigLine(QStringLiteral("24 0 6 48 0 0 1 255 255 0 0 0 1 ff x 0")), &control)));
    QCOMPARE(rig.fixture.unit().received(), received);
}

// The unit acknowledges every line of a load but keeps one device less: the
// read-back finds it, names the line, and the unit is still restarted.
void TestDeviceConfig::loadJobListsWhatTheUnitLost()
{
    orvel::modemsim::SimOptions o = ownerUnit();
    o.loadDropsDevice = 2;
    Rig rig(o);
    QVERIFY(QCoro::waitFor(rig.config.EnterConfigMode()));
    const QStringList lines{QStringLiteral("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0"),
                            QStringLiteral("2 0 0 21 0 0 1 255 255 0 0 0 1 ffffff unset 0"),
                            QStringLiteral("3 0 0 22 0 0 1 255 255 0 0 0 1 ffffff unset 0")};
    const LoadOutcome load = QCoro::waitFor(LoadConfigJob(rig.config, lines, nullptr));
    QVERIFY(load.ownerGranted);
    QVERIFY2(load.load.ok, qPrintable(load.load.message));
    QVERIFY(load.readBackWhole);
    QVERIFY(!load.result.ok);
    QCOMPARE(load.held, 2);
    QCOMPARE(load.wanted, 3);
    QCOMPARE(load.missing, QStringList{lines[1]});
    QVERIFY(load.notInFile.isEmpty());
    QVERIFY(load.result.details.contains(QStringLiteral("missing: ") + lines[1]));
    QVERIFY(load.restarted);
    QVERIFY(rig.fixture.unit().received().endsWith("quit\r\nat+whovrareset\r\n"));
}

QTEST_GUILESS_MAIN(TestDeviceConfig)
#include "tst_deviceconfig.moc"
