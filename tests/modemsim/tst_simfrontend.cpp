// The front end before the four simulated units, driven with raw bytes over
// a real pseudo-terminal and loopback TCP: the login, picking a unit, the
// unit's own dialogue through it, refusals, taking a unit from another client
// and leaving it again.

#include "modemsim/ModemSim.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using orvel::modemsim::FrontUnitInfo;
using orvel::modemsim::FrontUnits;
using orvel::modemsim::ModemSim;
using orvel::modemsim::SimFrontEnd;
using orvel::modemsim::SimOptions;
using orvel::modemsim::SimUnit;

namespace {

const QByteArray Password = "hovra-erb";
const QByteArray Transparent = "AT+ERB_TRANSPARENT_MODE";
const QByteArray Cancel = "\x18";
const QByteArray StartCommand = "AT+WHOVRASTARTHMLB\r";

enum class Carrier
{
    Pty,
    Tcp
};

// A refused login comes back quickly; no time packets in the sessions.
SimOptions quick()
{
    SimOptions o;
    o.frontRetrySeconds = 0.2;
    o.timeInterval = 0;
    o.messageSeconds = 0;
    return o;
}

int count(const QByteArray &text, const QByteArray &what)
{
    int n = 0;
    for (qsizetype at = text.indexOf(what); at >= 0; at = text.indexOf(what, at + what.size()))
        ++n;
    return n;
}

// One client of the front end: what it has received, and waits on it.
struct Client
{
    // Everything received so far; `in` is what came after the last expect().
    QByteArray transcript;
    QByteArray in;
    std::unique_ptr<QIODevice> device;

    bool open(ModemSim &sim, Carrier carrier)
    {
        if (carrier == Carrier::Pty) {
            auto port = std::make_unique<QSerialPort>(sim.pty()->path());
            if (!port->open(QIODevice::ReadWrite))
                return false;
            device = std::move(port);
        } else {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QStringLiteral("127.0.0.1"), sim.frontTcp()->port());
            QTcpSocket *s = socket.get();
            device = std::move(socket);
            if (!QTest::qWaitFor([s] { return s->state() == QAbstractSocket::ConnectedState; }, 5000))
                return false;
        }
        QObject::connect(device.get(), &QIODevice::readyRead, device.get(), [this] {
            const QByteArray b = device->readAll();
            in += b;
            transcript += b;
        });
        return true;
    }
    void send(const QByteArray &bytes) { device->write(bytes); }
    // Waits for the text, then drops what came up to its end.
    bool expect(const QByteArray &text)
    {
        if (!QTest::qWaitFor([&] { return in.contains(text); }, 5000)) {
            qWarning("waited for \"%s\", got \"%s\"", text.constData(), in.toHex(' ').constData());
            return false;
        }
        in.remove(0, in.indexOf(text) + text.size());
        return true;
    }
    // The whole login on a carrier the front end already greeted.
    bool login(const QByteArray &user = "root", const QByteArray &password = Password)
    {
        if (!expect(SimFrontEnd::LoginPrompt))
            return false;
        send(user + "\r\n");
        if (!expect(SimFrontEnd::PasswordPrompt))
            return false;
        send(password + "\r\n");
        return expect(SimFrontEnd::CommandPrompt);
    }
    // Logs in from the start, as the terminal does on its carrier, and
    // connects to unit n.
    bool connectTo(Carrier carrier, int n)
    {
        if (carrier == Carrier::Pty)
            send(Transparent + "\r\n");
        if (!login())
            return false;
        send("modem " + QByteArray::number(n) + "\r\n");
        return expect("connected to modem " + QByteArray::number(n) + "\r\n");
    }
};

// A simulator with the front end on both carriers.
struct Front
{
    explicit Front(const SimOptions &options = quick()) : sim(withFront(options))
    {
        if (!sim.openPty() || !sim.listenFrontTcp(0))
            qFatal("cannot open the front end: %s", qPrintable(sim.errorString()));
    }
    static SimOptions withFront(SimOptions o)
    {
        o.frontOnPty = true;
        return o;
    }
    FrontUnits &units() { return *sim.frontUnits(); }
    ModemSim sim;
};

} // namespace

Q_DECLARE_METATYPE(Carrier)

class TestSimFrontEnd : public QObject
{
    Q_OBJECT

private slots:
    void loginToEachUnit_data();
    void loginToEachUnit();
    void refusedLoginThenRight_data();
    void refusedLoginThenRight();
    void promptCommands_data();
    void promptCommands();
    void absentUnit();
    void alreadyInUseAndKillall_data();
    void alreadyInUseAndKillall();
    void splitPrompts_data();
    void splitPrompts();
    void leaveAndLoginAgainOverPty_data();
    void leaveAndLoginAgainOverPty();
    void cancelWithoutLeavingReachesUnit();
    void tcpDisconnectFreesUnit();
    void unitDropsLink_data();
    void unitDropsLink();
    void frontEndOff();
    void commandLine();
};

void TestSimFrontEnd::loginToEachUnit_data()
{
    QTest::addColumn<Carrier>("carrier");
    QTest::addColumn<int>("unit");
    for (int n = 0; n < orvel::modemsim::FrontUnitCount; ++n) {
        QTest::addRow("pty, modem %d", n) << Carrier::Pty << n;
        QTest::addRow("tcp, modem %d", n) << Carrier::Tcp << n;
    }
}

// Through the login to unit n, whose own dialogue (the model query, the
// session start) then answers; the others hear nothing.
void TestSimFrontEnd::loginToEachUnit()
{
    QFETCH(Carrier, carrier);
    QFETCH(int, unit);
    Front f;
    Client c;
    QVERIFY(c.open(f.sim, carrier));
    QVERIFY(c.connectTo(carrier, unit));
    QCOMPARE(f.units().holder(unit)->unitIndex(), unit);

    c.send("ate1\rat+gmm\r");
    QVERIFY(c.expect("505230-01A\r\n\r\nOK\r\n"));
    c.send(StartCommand);
    // The session names the unit that answers.
    QVERIFY(c.expect("<MUBinfo>" + FrontUnitInfo(unit) + "</hml>"));
    for (int n = 0; n < orvel::modemsim::FrontUnitCount; ++n) {
        SimUnit *u = f.sim.unit(n);
        QVERIFY(u);
        QCOMPARE(u->received(), n == unit ? QByteArray("ate1\rat+gmm\r" + StartCommand) : QByteArray());
    }
    QCOMPARE(f.sim.unit(unit)->mode(), SimUnit::Mode::HmlSession);
    // Nothing of the login reached the unit: the LF of "modem N" CR LF neither.
    QVERIFY(!f.sim.unit(unit)->received().contains('\n'));
}

void TestSimFrontEnd::refusedLoginThenRight_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("wrong password") << QByteArray("root") << QByteArray("hovra");
    QTest::newRow("wrong user") << QByteArray("admin") << Password;
    QTest::newRow("password in another case") << QByteArray("root") << Password.toUpper();
    QTest::newRow("empty password") << QByteArray("root") << QByteArray();
}

// A refused login answers "Login incorrect" after the password prompt, and
// the login prompt comes back once, even when the client wakes it with a
// line end meanwhile (as the terminal does after asking its operator).
void TestSimFrontEnd::refusedLoginThenRight()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    // Long enough that the line end below comes while the login is refused.
    SimOptions o = quick();
    o.frontRetrySeconds = 1;
    Front f(o);
    Client c;
    QVERIFY(c.open(f.sim, Carrier::Tcp));
    QVERIFY(c.expect(SimFrontEnd::LoginPrompt));
    c.send(user + "\r\n");
    QVERIFY(c.expect(SimFrontEnd::PasswordPrompt));
    c.send(password + "\r\n");
    QVERIFY(c.expect("\r\nLogin incorrect\r\n"));
    const qsizetype refusedAt = c.transcript.size();
    // The password was not echoed.
    QVERIFY(password.isEmpty() || !c.transcript.contains(password + "\r\n"));
    c.send("\r\n");
    QVERIFY(c.login());
    QCOMPARE(count(c.transcript.mid(refusedAt), SimFrontEnd::LoginPrompt), 1);
    QCOMPARE(f.sim.frontTcp()->frontEnds().constFirst()->logins(), 1);
}

void TestSimFrontEnd::promptCommands_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply"); // after the echo, before the prompt

    QTest::newRow("empty line") << QByteArray("") << QByteArray("");
    QTest::newRow("unknown command") << QByteArray("ls -l") << QByteArray("ls: unknown command\r\n");
    QTest::newRow("unit out of range") << QByteArray("modem 4") << QByteArray("modem: unknown command\r\n");
    QTest::newRow("unit without a number") << QByteArray("modem") << QByteArray("modem: unknown command\r\n");
    QTest::newRow("commands in upper case are other commands")
        << QByteArray("MODEM 1") << QByteArray("MODEM: unknown command\r\n");
    QTest::newRow("killall with nothing to kill")
        << QByteArray("killall -9 modem") << QByteArray("modem: no process killed\r\n");
}

// What the command prompt answers besides picking a unit; each ends with the
// prompt again and leaves every unit free.
void TestSimFrontEnd::promptCommands()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    Front f;
    Client c;
    QVERIFY(c.open(f.sim, Carrier::Tcp));
    QVERIFY(c.login());
    c.send(line + "\r\n");
    QVERIFY(c.expect(SimFrontEnd::CommandPrompt));
    QCOMPARE(c.transcript.right(line.size() + 2 + reply.size() + SimFrontEnd::CommandPrompt.size()),
             line + "\r\n" + reply + SimFrontEnd::CommandPrompt);
    for (int n = 0; n < orvel::modemsim::FrontUnitCount; ++n)
        QVERIFY(!f.units().holder(n));
    QCOMPARE(f.sim.frontTcp()->frontEnds().constFirst()->state(), SimFrontEnd::State::Prompt);
}

void TestSimFrontEnd::absentUnit()
{
    SimOptions o = quick();
    QVERIFY(orvel::modemsim::ParseFrontUnits(QStringLiteral("0, 2,3"), o.frontUnits));
    Front f(o);
    QVERIFY(!f.sim.unit(1));
    Client c;
    QVERIFY(c.open(f.sim, Carrier::Pty));
    c.send(Transparent + "\r\n");
    QVERIFY(c.login());
    c.send("modem 1\r\n");
    QVERIFY(c.expect("modem 1\r\nserial_open failed\r\n" + SimFrontEnd::CommandPrompt));
    QCOMPARE(f.sim.ptyFront()->state(), SimFrontEnd::State::Prompt);
    // The same prompt gets another unit.
    c.send("modem 2\r\n");
    QVERIFY(c.expect("connected to modem 2\r\n"));
}

void TestSimFrontEnd::alreadyInUseAndKillall_data()
{
    QTest::addColumn<Carrier>("holderCarrier");
    QTest::addColumn<Carrier>("otherCarrier");
    QTest::newRow("serial line holds, LAN client takes") << Carrier::Pty << Carrier::Tcp;
    QTest::newRow("LAN client holds, serial line takes") << Carrier::Tcp << Carrier::Pty;
    QTest::newRow("two LAN clients") << Carrier::Tcp << Carrier::Tcp;
}

// A unit another client holds is refused; "killall -9 modem" takes it from
// that client (the serial line falls back to the command prompt, a LAN
// client is cut off) and the unit is free for the one who asked.
void TestSimFrontEnd::alreadyInUseAndKillall()
{
    QFETCH(Carrier, holderCarrier);
    QFETCH(Carrier, otherCarrier);
    Front f;
    Client holder;
    QVERIFY(holder.open(f.sim, holderCarrier));
    QVERIFY(holder.connectTo(holderCarrier, 1));
    holder.send(StartCommand);
    QTRY_COMPARE(f.sim.unit(1)->mode(), SimUnit::Mode::HmlSession);
    const auto *holdingFront = f.units().holder(1);

    Client other;
    QVERIFY(other.open(f.sim, otherCarrier));
    if (otherCarrier == Carrier::Pty)
        other.send(Transparent + "\r\n");
    QVERIFY(other.login());
    other.send("modem 1\r\n");
    QVERIFY(other.expect("modem 1 ALREADY IN USE\r\n" + SimFrontEnd::CommandPrompt));
    QCOMPARE(f.units().holder(1), holdingFront);

    auto *socket = qobject_cast<QTcpSocket *>(holder.device.get());
    other.send("killall -9 modem\r\n");
    QVERIFY(other.expect(SimFrontEnd::CommandPrompt));
    QVERIFY(!other.transcript.contains("no process killed"));
    QVERIFY(!f.units().holder(1));
    // The session the holder had is over.
    QCOMPARE(f.sim.unit(1)->mode(), SimUnit::Mode::Command);
    if (holderCarrier == Carrier::Pty) {
        QVERIFY(holder.expect("\r\nKilled\r\n" + SimFrontEnd::CommandPrompt));
        QCOMPARE(f.sim.ptyFront()->state(), SimFrontEnd::State::Prompt);
    } else {
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    }

    other.send("modem 1\r\n");
    QVERIFY(other.expect("connected to modem 1\r\n"));
    other.send("at\r");
    QVERIFY(other.expect("at\r\r\nOK\r\n"));
    QVERIFY(f.sim.unit(1)->received().endsWith("at\r"));
}

void TestSimFrontEnd::splitPrompts_data()
{
    QTest::addColumn<bool>("split");
    QTest::newRow("split") << true;
    QTest::newRow("whole") << false;
}

// Split, each prompt goes out in two writes cut inside the text a client
// looks for, and nothing (the echo of a quick answer) overtakes the second
// piece; whole, each prompt is one write.
void TestSimFrontEnd::splitPrompts()
{
    QFETCH(bool, split);
    SimOptions o = quick();
    o.frontSplitPrompts = split;
    FrontUnits units(o);
    SimFrontEnd fe(units, o, SimFrontEnd::Carrier::Tcp);
    QByteArrayList pieces;
    connect(&fe, &SimFrontEnd::transmit, this, [&](const QByteArray &b) { pieces << b; });

    fe.start();
    QCOMPARE(pieces.size(), 1);
    // Typed before the prompt is complete.
    fe.receive("root\r\n");
    QTRY_VERIFY(pieces.join().endsWith(SimFrontEnd::PasswordPrompt));
    fe.receive(Password + "\r\n");
    QTRY_VERIFY(pieces.join().endsWith(SimFrontEnd::CommandPrompt));

    QCOMPARE(pieces.join(), SimFrontEnd::LoginPrompt + "root\r\n" + SimFrontEnd::PasswordPrompt + "\r\n" +
                                SimFrontEnd::CommandPrompt);
    if (!split) {
        QCOMPARE(pieces.first(), SimFrontEnd::LoginPrompt);
        QCOMPARE(pieces.last(), SimFrontEnd::CommandPrompt);
        return;
    }
    QCOMPARE(pieces.size(), 6);
    for (const QByteArray &text : {QByteArray("ERB login"), QByteArray("Password"), QByteArray("ERB>")}) {
        for (const QByteArray &piece : std::as_const(pieces))
            QVERIFY2(!piece.contains(text), piece.constData());
    }
}

void TestSimFrontEnd::leaveAndLoginAgainOverPty_data()
{
    QTest::addColumn<QByteArray>("leave");
    QTest::newRow("without a line end") << Transparent;
    QTest::newRow("with a line end") << Transparent + "\r\n";
    QTest::newRow("in lower case, apart from the cancel") << Transparent.toLower();
}

// The terminal leaves over the serial line with a cancel and the transparent
// mode line: the cancel ends the unit's session, the line stays with the
// front end, the unit is free, and the next login starts from the beginning.
void TestSimFrontEnd::leaveAndLoginAgainOverPty()
{
    QFETCH(QByteArray, leave);
    Front f;
    Client c;
    QVERIFY(c.open(f.sim, Carrier::Pty));
    QVERIFY(c.connectTo(Carrier::Pty, 2));
    c.send(StartCommand);
    QTRY_COMPARE(f.sim.unit(2)->mode(), SimUnit::Mode::HmlSession);

    c.send(Cancel);
    QTRY_COMPARE(f.sim.unit(2)->mode(), SimUnit::Mode::Command);
    c.send(leave);
    QTRY_COMPARE(f.sim.ptyFront()->state(), SimFrontEnd::State::Idle);
    QVERIFY(!f.units().holder(2));
    QCOMPARE(f.sim.unit(2)->received(), StartCommand + Cancel);
    const qsizetype leftAt = c.transcript.size();
    // Nor does a cancel wake it: a terminal sends one on going offline, and a
    // prompt nobody asked for would bring a second user name.
    c.send(Cancel);
    QTest::qWait(100);
    QCOMPARE(f.sim.ptyFront()->state(), SimFrontEnd::State::Idle);

    QVERIFY(c.connectTo(Carrier::Pty, 2));
    // One login prompt: the line end of the leave line woke nothing.
    QCOMPARE(count(c.transcript.mid(leftAt), SimFrontEnd::LoginPrompt), 1);
    QCOMPARE(f.sim.ptyFront()->logins(), 2);
    c.send("at\r");
    QVERIFY(c.expect("at\r\r\nOK\r\n"));
}

// A cancel followed by anything but the leave line stays with the unit: the
// bytes held back while they might have begun it go on, in order.
void TestSimFrontEnd::cancelWithoutLeavingReachesUnit()
{
    Front f;
    Client c;
    QVERIFY(c.open(f.sim, Carrier::Pty));
    QVERIFY(c.connectTo(Carrier::Pty, 0));
    SimUnit *unit = f.sim.unit(0);
    c.send(Cancel + "AT+GMM\r");
    QVERIFY(c.expect("505230-01A\r\n\r\nOK\r\n"));
    c.send(Cancel + "AT+ERB_X\r");
    QVERIFY(c.expect("AT+ERB_X\r\r\nERROR\r\n"));
    // A start that goes no further reaches the unit after a short hold.
    c.send(Cancel + "A");
    QTRY_VERIFY(unit->received().endsWith(Cancel + "A"));
    QCOMPARE(unit->received(), Cancel + "AT+GMM\r" + Cancel + "AT+ERB_X\r" + Cancel + "A");
    QCOMPARE(f.sim.ptyFront()->state(), SimFrontEnd::State::Connected);
}

// A LAN client that goes away frees its unit and ends the session it had;
// the next connection is greeted with the login prompt and gets the unit.
void TestSimFrontEnd::tcpDisconnectFreesUnit()
{
    Front f;
    {
        Client c;
        QVERIFY(c.open(f.sim, Carrier::Tcp));
        QVERIFY(c.connectTo(Carrier::Tcp, 3));
        c.send(StartCommand);
        QTRY_COMPARE(f.sim.unit(3)->mode(), SimUnit::Mode::HmlSession);
        QVERIFY(f.units().holder(3));
    }
    QTRY_VERIFY(!f.units().holder(3));
    QCOMPARE(f.sim.unit(3)->mode(), SimUnit::Mode::Command);
    QTRY_VERIFY(f.sim.frontTcp()->frontEnds().isEmpty());

    Client next;
    QVERIFY(next.open(f.sim, Carrier::Tcp));
    QVERIFY(next.connectTo(Carrier::Tcp, 3));
    QCOMPARE(f.sim.frontTcp()->connectionCount(), 2);
}

void TestSimFrontEnd::unitDropsLink_data()
{
    QTest::addColumn<Carrier>("carrier");
    QTest::newRow("serial line") << Carrier::Pty;
    QTest::newRow("LAN") << Carrier::Tcp;
}

// A unit that drops its connection: the LAN client is cut off as from the
// unit itself; the serial line stays with the front end, back at its prompt.
// Either way the unit is free again.
void TestSimFrontEnd::unitDropsLink()
{
    QFETCH(Carrier, carrier);
    SimOptions o = quick();
    o.dropAfter = 0;
    Front f(o);
    Client c;
    QVERIFY(c.open(f.sim, carrier));
    QVERIFY(c.connectTo(carrier, 1));
    c.send(StartCommand);
    if (carrier == Carrier::Pty) {
        QVERIFY(c.expect("\r\nmodem 1: connection lost\r\n" + SimFrontEnd::CommandPrompt));
        QCOMPARE(f.sim.ptyFront()->state(), SimFrontEnd::State::Prompt);
        c.send("modem 1\r\n");
        QVERIFY(c.expect("connected to modem 1\r\n"));
    } else {
        auto *socket = qobject_cast<QTcpSocket *>(c.device.get());
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        QTRY_VERIFY(!f.units().holder(1));
    }
}

// Without the front end the pseudo-terminal is the unit itself, as before,
// and no front end or front units exist.
void TestSimFrontEnd::frontEndOff()
{
    SimOptions o = quick();
    ModemSim sim(o);
    QVERIFY(sim.openPty());
    QVERIFY(sim.serialUnit());
    QVERIFY(!sim.ptyFront());
    QVERIFY(!sim.frontUnits());
    QVERIFY(!sim.unit(0));
    Client c;
    QVERIFY(c.open(sim, Carrier::Pty));
    c.send(Transparent + "\r\nat\r");
    QVERIFY(c.expect("at\r\r\nOK\r\n"));
    QCOMPARE(sim.serialUnit()->received(), Transparent + "\r\nat\r");
    QVERIFY(!c.transcript.contains("login"));
}

// The command line: the front end on its own TCP port with its options; bad
// option values stop the start.
void TestSimFrontEnd::commandLine()
{
    const QString program = QStringLiteral(ORVEL_BIN_DIR "/modemsim");
    const QList<QStringList> refusedArgs = {
        {QStringLiteral("--erb-units"), QStringLiteral("4")},
        {QStringLiteral("--erb-units"), QStringLiteral("0;1")},
        {QStringLiteral("--erb-retry-time"), QStringLiteral("-1")},
        {QStringLiteral("--erb-tcp"), QStringLiteral("70000")},
    };
    for (const QStringList &args : refusedArgs) {
        QProcess refused;
        QSignalSpy finished(&refused, &QProcess::finished);
        refused.start(program, args);
        QVERIFY(finished.wait(10000));
        QVERIFY2(refused.exitCode() != 0, qPrintable(args.join(QLatin1Char(' '))));
        QVERIFY(!refused.readAllStandardError().isEmpty());
    }

    QProcess sim;
    sim.start(program, {QStringLiteral("--erb-tcp"), QStringLiteral("0"), QStringLiteral("--erb-units"),
                        QStringLiteral("0,2"), QStringLiteral("--erb-user"), QStringLiteral("op"),
                        QStringLiteral("--erb-password"), QStringLiteral("s3cret"),
                        QStringLiteral("--erb-whole-prompts")});
    QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 10000));
    // Only the front end's port: no pseudo-terminal.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^erb: 127.0.0.1:(\\d+)\\n$"))
                                          .match(QString::fromLatin1(sim.readLine()));
    QVERIFY(m.hasMatch());
    QTcpSocket socket;
    QByteArray in;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { in += socket.readAll(); });
    socket.connectToHost(QStringLiteral("127.0.0.1"), m.captured(1).toUShort());
    const QList<std::pair<QByteArray, QByteArray>> exchanges = {
        {"", SimFrontEnd::LoginPrompt},
        {"root\r\n", SimFrontEnd::PasswordPrompt},
        {"hovra-erb\r\n", "Login incorrect\r\n"},
        {"", SimFrontEnd::LoginPrompt},
        {"op\r\n", SimFrontEnd::PasswordPrompt},
        {"s3cret\r\n", SimFrontEnd::CommandPrompt},
        {"modem 1\r\n", "serial_open failed\r\n" + SimFrontEnd::CommandPrompt},
        {"modem 2\r\n", "connected to modem 2\r\n"},
        {"ati\r", "OK\r\n"},
    };
    for (const auto &[sent, answer] : exchanges) {
        socket.write(sent);
        QVERIFY2(QTest::qWaitFor([&] { return in.contains(answer); }, 5000), answer.constData());
        in.remove(0, in.indexOf(answer) + answer.size());
    }
    QVERIFY(sim.readAll().isEmpty());
    sim.terminate();
    QSignalSpy finished(&sim, &QProcess::finished);
    QVERIFY(sim.state() == QProcess::NotRunning || finished.wait(5000));
}

QTEST_GUILESS_MAIN(TestSimFrontEnd)
#include "tst_simfrontend.moc"
