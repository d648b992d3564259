// The ERB login against the simulated front end before four units, over
// loopback TCP and over a pseudo-terminal: each unit reached, a refused
// password asked again and stored sealed, a refused key file told, an absent
// unit, a unit already in use (taken over only when that was allowed), and
// the time rules of both drivers when the front end says nothing.

#include "common/RunProgram.h"
#include "common/SimFixture.h"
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
    void unitInUseIsTakenOverOnlyWhenAllowed_data();
    void unitInUseIsTakenOverOnlyWhenAllowed();
    void secondProgramTakesOverOnlyWhenTold_data();
    void secondProgramTakesOverOnlyWhenTold();
    void refusedKeyFileIsNamedOnStandardError();
    void silentLanFrontIsLeftAfterFiveSeconds();
    void silentSerialLineIsClosedAfterEightSeconds();
    void loginClosingTheLineIsNoBusyPort();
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
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    QVERIFY(link.TelnetLoggedIn());
    QVERIFY(f.sim.frontUnits()->holder(mub) != nullptr);
    ModemDetector detector(link, f.settings);
    QCOMPARE(QCoro::waitFor(detector.DetectModem()), QStringLiteral("ok"));
    QVERIFY(f.sim.unit(mub)->received().toLower().contains("at+gmm"));
    for (int other = 0; other < 4; ++other) {
        if (other != mub)
            QVERIFY(f.sim.unit(other)->received().isEmpty());
    }
    // Leaving hands the unit back to the front end.
    QCoro::waitFor(link.LinkClose());
    QTRY_VERIFY(f.sim.frontUnits()->holder(mub) == nullptr);
}

void TestErbLogin::serialReachesTheUnit()
{
    SerialFront f;
    f.settings.setMubSelect(QStringLiteral("3"));
    LinkChannel link(f.settings);
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    QVERIFY(link.TelnetLoggedIn());
    ModemDetector detector(link, f.settings);
    QCOMPARE(QCoro::waitFor(detector.DetectModem()), QStringLiteral("ok"));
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
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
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
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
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
    QVERIFY(!QCoro::waitFor(link.LinkOpen()));
    QVERIFY(link.login().TelnetFailed());
}

void TestErbLogin::unitInUseIsTakenOverOnlyWhenAllowed_data()
{
    QTest::addColumn<bool>("takeOver");
    QTest::newRow("left to the holder") << false;
    QTest::newRow("taken over") << true;
}

// A second link meets the unit in use. Only when its decision says so is the
// front end told to end the holder's connection; the second link then gets
// the unit in the same open.
void TestErbLogin::unitInUseIsTakenOverOnlyWhenAllowed()
{
    QFETCH(bool, takeOver);
    LanFront f;
    LinkChannel holder(f.settings);
    QVERIFY(QCoro::waitFor(holder.LinkOpen()));
    orvel::modemsim::SimFrontEnd *held = f.sim.frontUnits()->holder(0);
    QVERIFY(held != nullptr);

    LinkChannel second(f.settings);
    QStringList asked;
    second.takeOverPrompt = [&](const QString &mub, const QByteArray &said) {
        asked << mub + QLatin1Char('|') + QString::fromLatin1(said);
        return takeOver;
    };
    QCOMPARE(QCoro::waitFor(second.LinkOpen()), takeOver);
    QCOMPARE(asked, QStringList{QStringLiteral("0|MODEM 0 ALREADY IN USE")});
    QCOMPARE(f.sim.frontUnits()->killRequests(), takeOver ? 1 : 0);
    if (takeOver) {
        QVERIFY(second.TelnetLoggedIn());
        QVERIFY(f.sim.frontUnits()->holder(0) != held);
        QTRY_COMPARE(holder.socketState(), LinkChannel::SocketClosed);
        ModemDetector detector(second, f.settings);
        QCOMPARE(QCoro::waitFor(detector.DetectModem()), QStringLiteral("ok"));
    } else {
        QVERIFY(second.login().unitInUse());
        // The holder still has the unit, and the unit still answers it.
        QCOMPARE(f.sim.frontUnits()->holder(0), held);
        QVERIFY(holder.TelnetLoggedIn());
        ModemDetector detector(holder, f.settings);
        QCOMPARE(QCoro::waitFor(detector.DetectModem()), QStringLiteral("ok"));
    }
}

void TestErbLogin::secondProgramTakesOverOnlyWhenTold_data()
{
    QTest::addColumn<bool>("lan");
    QTest::addColumn<bool>("takeOver");
    QTest::newRow("LAN, refused") << true << false;
    QTest::newRow("LAN, --take-over") << true << true;
    QTest::newRow("serial, refused") << false << false;
    QTest::newRow("serial, --take-over") << false << true;
}

// A program holds unit 0 through the front end (here a link of the test,
// as a configuration load would); a second program is started for the same
// unit. Without --take-over it fails, says why and what the option does, and
// sends nothing that ends the holder's connection; with it, the holder loses
// the unit and the second program gets it.
void TestErbLogin::secondProgramTakesOverOnlyWhenTold()
{
    QFETCH(bool, lan);
    QFETCH(bool, takeOver);
    std::unique_ptr<LanFront> lanFront;
    std::unique_ptr<SerialFront> serialFront;
    if (lan)
        lanFront = std::make_unique<LanFront>();
    else
        serialFront = std::make_unique<SerialFront>();
    ModemSim &sim = lan ? lanFront->sim : serialFront->sim;
    const QString folder = lan ? lanFront->dir.path() : serialFront->dir.path();

    // The holder reaches the front end over the LAN, with settings of its own.
    QTemporaryDir holderDir;
    if (!sim.frontTcp())
        QVERIFY(sim.listenFrontTcp(0));
    Settings holderSettings(holderDir.path());
    holderSettings.setLan(true);
    holderSettings.setLanAddress(QStringLiteral("127.0.0.1"));
    holderSettings.setErbAccess(true);
    holderSettings.WriteSetting(QStringLiteral("config"), QStringLiteral("erbport"),
                                QString::number(sim.frontTcp()->port()));
    QVERIFY(holderSettings.setPassword(QStringLiteral("hovra-erb")));
    LinkChannel holder(holderSettings);
    QVERIFY(QCoro::waitFor(holder.LinkOpen()));
    orvel::modemsim::SimFrontEnd *held = sim.frontUnits()->holder(0);
    QVERIFY(held != nullptr);
    sim.unit(0)->clearReceived();

    QStringList args{QStringLiteral("--probe"), QStringLiteral("--folder"), folder};
    if (takeOver)
        args << QStringLiteral("--take-over");
    const RunResult r = runProgram(args);
    QVERIFY2(r.err.contains(QLatin1String("Modem 0 at the front end is in use by another program")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QLatin1String("MODEM 0 ALREADY IN USE")), qPrintable(r.err));
    // Said once, though closing the session meets the unit in use again.
    QCOMPARE(r.err.count(QLatin1String("in use by another program (")), 1);
    if (takeOver) {
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QLatin1String("session: started")), qPrintable(r.out));
        QCOMPARE(sim.frontUnits()->killRequests(), 1);
        QTRY_COMPARE(holder.socketState(), LinkChannel::SocketClosed);
        QVERIFY(sim.unit(0)->received().toLower().contains("at+gmm"));
    } else {
        QVERIFY2(r.exitCode != 0, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(QLatin1String("--take-over")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String("No response")), qPrintable(r.err));
        QCOMPARE(sim.frontUnits()->killRequests(), 0);
        QCOMPARE(sim.frontUnits()->holder(0), held);
        QVERIFY(sim.unit(0)->received().isEmpty());
        QCOMPARE(holder.socketState(), LinkChannel::SocketConnected);
        ModemDetector detector(holder, holderSettings);
        QCOMPARE(QCoro::waitFor(detector.DetectModem()), QStringLiteral("ok"));
    }
}

// The key file that seals the stored password is refused: the command-line
// mode names it and says what is wrong, on standard error.
void TestErbLogin::refusedKeyFileIsNamedOnStandardError()
{
    LanFront f;
    const QString keyPath = f.dir.filePath(QLatin1String(Settings::KeyFileName));
    QVERIFY(QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther));
    // The login then asks for the password; the input ends without one.
    const RunResult r = runProgram({QStringLiteral("--probe"), QStringLiteral("--folder"), f.dir.path()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(keyPath) && r.err.contains(QLatin1String("(mode 644)")), qPrintable(r.err));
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
    QVERIFY(!QCoro::waitFor(link.LinkOpen()));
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
    SimFixture f(o);
    f.settings.setErbAccess(true);
    LinkChannel link(f.settings);
    QVERIFY(!QCoro::waitFor(link.LinkOpen()));
    QVERIFY(!link.serialOpen());
    QCOMPARE(link.login().state(), LoginState::Idle);
    QVERIFY(f.unit().received().contains("AT+ERB_TRANSPARENT_MODE\r\n"));
}

// The login's time limit closed the serial line: detection finds no unit,
// and does not say that the port (which opened) is busy.
void TestErbLogin::loginClosingTheLineIsNoBusyPort()
{
    SimOptions o;
    o.silent = true;
    SimFixture f(o);
    f.settings.setErbAccess(true);
    LinkChannel link(f.settings);
    ModemDetector detector(link, f.settings);
    QCOMPARE(QCoro::waitFor(detector.DetectModem()), QStringLiteral("none"));
    QVERIFY(!link.serialOpen());
    QCOMPARE(link.openFailure().kind, PortOpenFailure::Kind::None);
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
        // The port the connection went to: the front end's, not the LAN port.
        if (lan) {
            const QString place = QStringLiteral("link: LAN 127.0.0.1:%1\n").arg(sim.frontTcp()->port());
            QVERIFY2(r.out.contains(place), qPrintable(r.out));
        }
        QVERIFY(sim.unit(1)->received().toLower().contains("at+gmm"));
        // Left at the end: the unit is free for anyone.
        QTRY_VERIFY2(sim.frontUnits()->holder(1) == nullptr, qPrintable(r.out + r.err));
    }
}

QTEST_GUILESS_MAIN(TestErbLogin)
#include "tst_erblogin.moc"
