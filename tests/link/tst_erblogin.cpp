// The ERB login against the simulated front end before four units, over
// loopback TCP and over a pseudo-terminal: each unit reached, a refused
// password asked again and stored sealed, an absent unit, a unit already in
// use, and the time rules of both drivers when the front end says nothing.

#include "common/RunProgram.h"
#include "link/LinkChannel.h"
#include "link/ModemDetector.h"
#include "modemsim/ModemSim.h"
#include "settings/SecretBox.h"
#include "settings/Settings.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace orvel;
using orvel::modemsim::ModemSim;
using orvel::modemsim::SimOptions;

namespace {

SimOptions frontOptions()
{
    SimOptions o;
    o.frontRetrySeconds = 0.3;
    return o;
}

// A front end on a TCP port of its own, with the settings that reach it.
struct LanFront
{
    explicit LanFront(const SimOptions &options = frontOptions()) : sim(options), settings(dir.path())
    {
        if (!sim.listenFrontTcp(0))
            qFatal("cannot listen");
        settings.setLan(true);
        settings.setLanAddress(QStringLiteral("127.0.0.1"));
        settings.setErbAccess(true);
        settings.WriteSetting(QStringLiteral("config"), QStringLiteral("erbport"),
                              QString::number(sim.frontTcp()->port()));
        if (!settings.setPassword(QStringLiteral("hovra-erb")))
            qFatal("cannot store the password");
    }
    QTemporaryDir dir;
    ModemSim sim;
    Settings settings;
};

// The front end on the pseudo-terminal.
struct SerialFront
{
    explicit SerialFront(SimOptions options = frontOptions())
        : sim((options.frontOnPty = true, options)), settings(dir.path())
    {
        if (!sim.openPty(dir.filePath(QStringLiteral("modem-pty"))))
            qFatal("cannot open a pseudo-terminal");
        settings.setPortDevice(sim.pty()->path());
        settings.setErbAccess(true);
        if (!settings.setPassword(QStringLiteral("hovra-erb")))
            qFatal("cannot store the password");
    }
    QTemporaryDir dir;
    ModemSim sim;
    Settings settings;
};

bool storedSealed(const Settings &settings)
{
    return SecretBox::isSealed(
        settings.ReadSetting(QStringLiteral("config"), QStringLiteral("password"), QString()).toLatin1());
}

} // namespace

class TestErbLogin : public QObject
{
    Q_OBJECT

private slots:
    void lanReachesEachUnit_data();
    void lanReachesEachUnit();
    void serialReachesTheUnit();
    void refusedPasswordIsAskedAndSealed();
    void plainPasswordIsSealedAtFirstUse();
    void absentUnitFails();
    void unitInUseIsFreedForTheNextAttempt();
    void silentLanFrontIsLeftAfterFiveSeconds();
    void silentSerialLineIsClosedAfterEightSeconds();
    void probeThroughTheFrontEnd_data();
    void probeThroughTheFrontEnd();
};

void TestErbLogin::lanReachesEachUnit_data()
{
    QTest::addColumn<int>("mub");
    for (int n = 0; n < 4; ++n)
        QTest::addRow("modem %d", n) << n;
}

void TestErbLogin::lanReachesEachUnit()
{
    QFETCH(int, mub);
    LanFront f;
    f.settings.setMubSelect(QString::number(mub));
    LinkChannel link(f.settings);
    QVERIFY(link.LinkOpen());
    QVERIFY(link.TelnetLoggedIn());
    QVERIFY(f.sim.frontUnits()->holder(mub) != nullptr);
    ModemDetector detector(link, f.settings);
    QCOMPARE(detector.DetectModem(), QStringLiteral("ok"));
    QVERIFY(f.sim.unit(mub)->received().toLower().contains("at+gmm"));
    for (int other = 0; other < 4; ++other) {
        if (other != mub)
            QVERIFY(f.sim.unit(other)->received().isEmpty());
    }
    // Leaving hands the unit back to the front end.
    link.LinkClose();
    QTRY_VERIFY(f.sim.frontUnits()->holder(mub) == nullptr);
}

void TestErbLogin::serialReachesTheUnit()
{
    SerialFront f;
    f.settings.setMubSelect(QStringLiteral("3"));
    LinkChannel link(f.settings);
    QVERIFY(link.LinkOpen());
    QVERIFY(link.TelnetLoggedIn());
    ModemDetector detector(link, f.settings);
    QCOMPARE(detector.DetectModem(), QStringLiteral("ok"));
    QVERIFY(f.sim.unit(3)->received().toLower().contains("at+gmm"));
    QVERIFY(f.sim.unit(0)->received().isEmpty());
}

void TestErbLogin::refusedPasswordIsAskedAndSealed()
{
    LanFront f;
    QVERIFY(f.settings.setPassword(QStringLiteral("wrong")));
    LinkChannel link(f.settings);
    QStringList asked;
    link.loginPasswordPrompt = [&](const QString &title, const QString &text) -> std::optional<QString> {
        asked << title + QLatin1Char('|') + text;
        return QStringLiteral("hovra-erb");
    };
    QVERIFY(link.LinkOpen());
    QCOMPARE(asked, QStringList{QStringLiteral("Telnet login Mub 0|Enter password for root")});
    QVERIFY(storedSealed(f.settings));
    QCOMPARE(f.settings.password(), QStringLiteral("hovra-erb"));
    // Nowhere in the file in clear.
    QFile ini(f.settings.filePath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!ini.readAll().contains("hovra-erb"));
}

void TestErbLogin::plainPasswordIsSealedAtFirstUse()
{
    SerialFront f;
    f.settings.WriteSetting(QStringLiteral("config"), QStringLiteral("password"),
                            QStringLiteral("hovra-erb"));
    QVERIFY(!storedSealed(f.settings));
    LinkChannel link(f.settings);
    QVERIFY(link.LinkOpen());
    QVERIFY(storedSealed(f.settings));
    QCOMPARE(f.settings.password(), QStringLiteral("hovra-erb"));
}

void TestErbLogin::absentUnitFails()
{
    SimOptions o = frontOptions();
    o.frontUnits = {true, true, false, true};
    LanFront f(o);
    f.settings.setMubSelect(QStringLiteral("2"));
    LinkChannel link(f.settings);
    QVERIFY(!link.LinkOpen());
    QVERIFY(link.login().TelnetFailed());
}

void TestErbLogin::unitInUseIsFreedForTheNextAttempt()
{
    LanFront f;
    LinkChannel first(f.settings);
    QVERIFY(first.LinkOpen());
    LinkChannel second(f.settings);
    // The unit is held: this attempt fails and tells the front end to free it.
    QVERIFY(!second.LinkOpen());
    QVERIFY(second.login().TelnetFailed());
    // The next attempt gets it.
    QVERIFY(second.LinkOpen());
    QVERIFY(second.TelnetLoggedIn());
}

void TestErbLogin::silentLanFrontIsLeftAfterFiveSeconds()
{
    QTemporaryDir dir;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> clients;
    connect(&server, &QTcpServer::newConnection, &server, [&] { clients << server.nextPendingConnection(); });
    Settings settings(dir.path());
    settings.setLan(true);
    settings.setLanAddress(QStringLiteral("127.0.0.1"));
    settings.setErbAccess(true);
    settings.WriteSetting(QStringLiteral("config"), QStringLiteral("erbport"),
                          QString::number(server.serverPort()));
    LinkChannel link(settings);
    QVERIFY(!link.LinkOpen());
    // The link was closed and the login begun again from scratch.
    QCOMPARE(link.socketState(), LinkChannel::SocketClosed);
    QCOMPARE(link.login().state(), LoginState::Idle);
    QCOMPARE(clients.size(), 1);
    QTRY_COMPARE(clients.first()->state(), QAbstractSocket::UnconnectedState);
}

void TestErbLogin::silentSerialLineIsClosedAfterEightSeconds()
{
    SimOptions o;
    o.silent = true; // a unit without a front end, and it says nothing
    QTemporaryDir dir;
    ModemSim sim(o);
    QVERIFY(sim.openPty(dir.filePath(QStringLiteral("modem-pty"))));
    Settings settings(dir.path());
    settings.setPortDevice(sim.pty()->path());
    settings.setErbAccess(true);
    LinkChannel link(settings);
    QVERIFY(!link.LinkOpen());
    QVERIFY(!link.serialOpen());
    QCOMPARE(link.login().state(), LoginState::Idle);
    QVERIFY(sim.serialUnit()->received().contains("AT+ERB_TRANSPARENT_MODE\r\n"));
}

void TestErbLogin::probeThroughTheFrontEnd_data()
{
    QTest::addColumn<bool>("lan");
    QTest::addColumn<int>("runs");
    QTest::newRow("LAN") << true << 1;
    QTest::newRow("serial") << false << 1;
    // The line outlives the first program: it must leave the unit, or the
    // front end would not answer the second one's login.
    QTest::newRow("serial, twice") << false << 2;
}

void TestErbLogin::probeThroughTheFrontEnd()
{
    QFETCH(bool, lan);
    QFETCH(int, runs);
    std::unique_ptr<LanFront> lanFront;
    std::unique_ptr<SerialFront> serialFront;
    Settings *settings = nullptr;
    QString folder;
    if (lan) {
        lanFront = std::make_unique<LanFront>();
        settings = &lanFront->settings;
        folder = lanFront->dir.path();
    } else {
        serialFront = std::make_unique<SerialFront>();
        settings = &serialFront->settings;
        folder = serialFront->dir.path();
    }
    settings->setMubSelect(QStringLiteral("1"));
    ModemSim &sim = lan ? lanFront->sim : serialFront->sim;
    for (int run = 1; run <= runs; ++run) {
        sim.unit(1)->clearReceived();
        const RunResult r = runProgram({QStringLiteral("--probe"), QStringLiteral("--folder"), folder});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QLatin1String("detection: ok")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QLatin1String("session: started")), qPrintable(r.out));
        QVERIFY(sim.unit(1)->received().toLower().contains("at+gmm"));
        // Left at the end: the unit is free for anyone.
        QTRY_VERIFY2(sim.frontUnits()->holder(1) == nullptr, qPrintable(r.out + r.err));
    }
}

QTEST_GUILESS_MAIN(TestErbLogin)
#include "tst_erblogin.moc"
