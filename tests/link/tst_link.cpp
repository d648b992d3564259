/*
 * Exercises the link layer against a simulated unit, reached through a pseudo-terminal or a local
 * TCP socket. Most tests build a fresh SimFixture, open a LinkChannel on its settings, let the
 * unit or the link send, and then check the receive buffer, the open state and the signals. Tests
 * that care how arriving data is handed on use Rig, which attaches a TestHost that counts and
 * collects what the link reports. Link operations are coroutines: QCoro::waitFor runs the event
 * loop until they finish, and the QTRY macros keep it running for effects that arrive later.
 */
#include "common/PortHolder.h"
#include "common/SimFixture.h"
#include "link/Await.h"
#include "link/LinkChannel.h"
#include "link/SerialPorts.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace orvel;

namespace {

// Stands in for the terminal session: it decides whether serial data is read
// and whether arriving data is routed at once.
class TestHost : public LinkHost
{
public:
    bool readsSerialData() const override { return reads; }
    void setDataSeen() override { ++dataSeen; }
    bool routesInbound() const override { return routes; }
    void InboundDispatch() override
    {
        // Counts the dispatches on the stack at this moment. A second call made while the first
        // still waits in onDispatch would raise maxDepth to 2, which is how reentrancy shows.
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // The buffer is emptied before the hook runs, so bytes that arrive while the hook waits
        // form a new batch and cannot be taken twice.
        dispatched += link->RxTake();
        if (onDispatch)
            onDispatch();
        --depth;
    }

    LinkChannel *link = nullptr;
    bool reads = true;
    bool routes = false;
    // Counts reports of arriving data. It rises even while reads is false, so tests use it to know
    // that bytes have reached the port without taking them.
    int dataSeen = 0;
    int depth = 0;
    int maxDepth = 0;
    QByteArray dispatched;
    // Optional hook run inside the dispatch, after the bytes are taken. Left empty, the dispatch
    // only collects.
    std::function<void()> onDispatch;
};

// A link on the fixture's settings with a test host that routes arriving data or not.
struct Rig
{
    // The host needs the link to take bytes from it and the link needs the host to report to, so
    // both directions are joined here, before a test opens the port.
    explicit Rig(SimFixture &f, bool routes = false) : link(f.settings)
    {
        host.link = &link;
        host.routes = routes;
        link.setHost(&host);
    }
    // Detaches the host first, so the link has no host to call while its own destructor runs.
    // Members go in reverse order, the link before the host.
    ~Rig() { link.setHost(nullptr); }
    TestHost host;
    LinkChannel link;
};

} // namespace

class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void serialSettingsText_data();
    void serialSettingsText();
    void rxBufferOperations();
    void rxReadByteWaitsForData();
    void sendReachesUnitAndAnswerLandsInBuffer();
    void dispatchOnlyWhileRouting_data();
    void dispatchOnlyWhileRouting();
    void nestedArrivalIsNeitherLostNorReentrant();
    void unreadWhileHostReadsNothing();
    void sendWithoutCarrierDoesNothing();
    void unpluggedPortClosesOnce();
    void busyPortStaysClosed();
    void lanConnectAndTransparentMode();
    void lanConnectRefusedGivesUp();
    void lanCloseWithSocketClosedClosesSerial();
    void unusableSettingIsTold_data();
    void unusableSettingIsTold();
};

// Rows with accepted false carry 0 for speed and data bits as mere fillers; the test does not
// compare them with the parsed values.
void TestLink::serialSettingsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint32>("speed");
    QTest::addColumn<int>("dataBits");

    QTest::newRow("default") << QStringLiteral("115200,n,8,1") << true << 115200 << 8;
    // The speed spinner writes the speed with the blank of a non-negative number.
    QTest::newRow("speed with leading blank") << QStringLiteral(" 9600,e,7,2") << true << 9600 << 7;
    // Covers three things at once: blanks on both sides of a field, the parity letter in upper
    // case, and a stop bits value that is not a whole number.
    QTest::newRow("blanks around fields") << QStringLiteral(" 4800 , O , 5 , 1.5 ") << true << 4800 << 5;
    QTest::newRow("speed with fraction") << QStringLiteral("9600.5,n,8,1") << false << 0 << 0;
    // Read as a floating-point number this would be 10000, so the row proves that only plain
    // digits count as a speed.
    QTest::newRow("speed with exponent") << QStringLiteral("1e4,n,8,1") << false << 0 << 0;
    QTest::newRow("speed with text") << QStringLiteral("96k,n,8,1") << false << 0 << 0;
    QTest::newRow("speed zero") << QStringLiteral("0,n,8,1") << false << 0 << 0;
    // This is 2^32 + 1. Cut down to 32 bits it would become 1, a positive speed, so the range has
    // to be checked before narrowing.
    QTest::newRow("speed beyond 32 bits") << QStringLiteral("4294967297,n,8,1") << false << 0 << 0;
    QTest::newRow("data bits too many") << QStringLiteral("9600,n,9,1") << false << 0 << 0;
    QTest::newRow("data bits missing") << QStringLiteral("9600,n,,1") << false << 0 << 0;
    QTest::newRow("parity unknown") << QStringLiteral("9600,x,8,1") << false << 0 << 0;
    QTest::newRow("stop bits unknown") << QStringLiteral("9600,n,8,3") << false << 0 << 0;
    QTest::newRow("field missing") << QStringLiteral("9600,n,8") << false << 0 << 0;
}

void TestLink::serialSettingsText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(qint32, speed);
    QFETCH(int, dataBits);

    SerialParams params;
    // A start value that no accepted row uses and that differs from the 0 in the refused rows, so
    // an overwritten speed is noticed after a refusal.
    params.speed = 1;
    QCOMPARE(params.parse(text), accepted);
    QCOMPARE(params.speed, accepted ? speed : 1); // a refused text leaves the values alone
    if (accepted)
        QCOMPARE(params.dataBits, dataBits);
}

void TestLink::unusableSettingIsTold_data()
{
    QTest::addColumn<QString>("key"); // [port] settings, [port] device or [config] lanport
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("told");

    const QString speedTold = QStringLiteral("The port uses 115200,n,8,1 instead.");
    QTest::newRow("speed 0") << "settings"
                             << "0,n,8,1" << speedTold;
    QTest::newRow("speed -1") << "settings"
                              << "-1,n,8,1" << speedTold;
    QTest::newRow("speed in letters") << "settings"
                                      << "fast,n,8,1" << speedTold;
    // Twenty digits, more than even a 64-bit integer holds, so the conversion itself fails rather
    // than a later range check.
    QTest::newRow("speed overflowing") << "settings"
                                       << "99999999999999999999,n,8,1" << speedTold;
    QTest::newRow("device is a folder") << "device"
                                        << "folder"
                                        << "is a folder";
    QTest::newRow("device is a regular file") << "device"
                                              << "file"
                                              << "is a regular file";
    QTest::newRow("device is /dev/null") << "device"
                                         << "/dev/null"
                                         << "is not a serial device";
    QTest::newRow("device does not exist") << "device"
                                           << "missing"
                                           << "does not exist";
    const QString portTold = QStringLiteral("The connection uses port 3000 instead.");
    // Cut down to 16 bits, 70000 would become 4464, a usable but wrong port. The row makes sure
    // that the fallback is taken instead.
    QTest::newRow("lan port beyond 16 bits") << "lanport"
                                             << "70000" << portTold;
    QTest::newRow("lan port 0") << "lanport"
                                << "0" << portTold;
    QTest::newRow("lan port negative") << "lanport"
                                       << "-1" << portTold;
}

// A setting the link cannot use is told with the key, the file and what is
// done instead, not quietly replaced.
void TestLink::unusableSettingIsTold()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, told);

    QTemporaryDir dir;
    Settings settings(dir.path());
    QStringList notices;
    settings.setNoticeHandler([&notices](const QString &text) { notices << text; });
    LinkChannel link(settings);
    // The text the notice has to quote: the raw value for settings and lanport, but the full path
    // for a device given as a bare name, such as "missing" inside the temporary folder.
    QString shown = value;
    if (key == QLatin1String("settings")) {
        settings.setPortCom(1);
        settings.setPortSettings(value);
        ApplySerialSettings(link, settings);
        QCOMPARE(link.SerialSettings(), QStringLiteral("115200,n,8,1"));
    } else if (key == QLatin1String("device")) {
        if (value == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(value));
        if (value == QLatin1String("file")) {
            QFile f(dir.filePath(value));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (!value.startsWith(QLatin1Char('/')))
            shown = dir.filePath(value);
        settings.setPortDevice(shown);
        // LinkOpen is expected to yield true here although no port was opened, so its result alone
        // does not tell that the serial port is usable; serialOpen() does.
        QVERIFY(QCoro::waitFor(link.LinkOpen()));
        QVERIFY(!link.serialOpen());
    } else {
        settings.setLan(true);
        settings.WriteSetting(QStringLiteral("config"), QStringLiteral("lanport"), value);
        // No connection is attempted in this branch: the fallback to 3000 and the notice about it
        // come from the settings calls alone.
        QCOMPARE(settings.lanPort(), quint16(3000));
    }
    // Exactly one notice: silence would hide the replaced setting, and a repeat would tell the
    // operator the same thing twice.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(shown) && notices[0].contains(settings.filePath()) &&
                 notices[0].contains(told),
             qPrintable(notices[0]));
    QVERIFY2(notices[0].contains(key), qPrintable(notices[0]));
}

void TestLink::rxBufferOperations()
{
    RxBuffer rx;
    QVERIFY(!rx.RxHasData());
    rx.RxAppend("ABC");
    // The length is given because the first byte is zero; taken as a C string, the array would be
    // empty. The 0xff checks that bytes above 127 survive.
    rx.RxAppendBytes(QByteArray("\x00\xff", 2));
    QVERIFY(rx.RxHasData());
    QCOMPARE(rx.takeFirst(), quint8(65));
    QCOMPARE(rx.RxTake(), QByteArray("BC\x00\xff", 4));
    QVERIFY(!rx.RxHasData());

    // Byte-wise reading of a long buffer keeps every byte in order.
    QByteArray big;
    // The pattern repeats every 251 bytes, which does not line up with power-of-two block sizes,
    // so a lost or repeated block of 256 or 4096 bytes would shift it visibly.
    for (int i = 0; i < 100000; ++i)
        big += char(i % 251);
    rx.RxAppend(big.left(50000));
    QByteArray back;
    // Reads 30000 of the first 50000 bytes, so 20000 are still unread when the second half is
    // appended. The append must go behind them although the front is already consumed.
    for (int i = 0; i < 30000; ++i)
        back += char(rx.takeFirst());
    rx.RxAppend(big.mid(50000));
    while (rx.RxHasData())
        back += char(rx.takeFirst());
    QCOMPARE(back, big);
    rx.RxAppend("x");
    rx.RxDiscard();
    QVERIFY(!rx.RxHasData());
}

void TestLink::rxReadByteWaitsForData()
{
    SimFixture f;
    LinkChannel link(f.settings);
    // Nothing can come on a closed link: no wait, even without a time limit.
    QVERIFY(!QCoro::waitFor(AwaitByte(link, -1)).has_value());
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    QVERIFY(!QCoro::waitFor(AwaitByte(link, 50)).has_value()); // time limit passes without data
    QTimer::singleShot(100, &link, [&] {
        link.rx().RxAppend("AT");
        // The bytes went straight into the buffer, past the port, so the test sends the signal
        // itself to wake the waiting AwaitByte.
        emit link.rxAppended();
    });
    const auto first = QCoro::waitFor(AwaitByte(link, -1));
    QCOMPARE(first.value(), quint8('A'));
    // AwaitByte takes a single byte; the rest of the arrival stays in the buffer for the next
    // reader.
    QCOMPARE(link.RxTake(), QByteArray("T"));
    // The far end hangs up during a wait without a time limit: the wait ends.
    QTimer::singleShot(100, &link, [&] { f.sim.pty()->hangUp(); });
    QVERIFY(!QCoro::waitFor(AwaitByte(link, -1)).has_value());
    QVERIFY(!link.linkIsOpen());
}

void TestLink::sendReachesUnitAndAnswerLandsInBuffer()
{
    SimFixture f;
    Rig rig(f);
    TestHost &host = rig.host;
    LinkChannel &link = rig.link;
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    QVERIFY(link.serialOpen());
    link.LinkSend("ate0\r\n");
    // peek() leaves the bytes in place, so the check can be repeated until the whole answer has
    // come.
    QTRY_VERIFY(link.rx().peek().contains("OK"));
    QVERIFY(host.dataSeen > 0);
    QCOMPARE(f.unit().received(), QByteArray("ate0\r\n"));
    QVERIFY(host.dispatched.isEmpty()); // Connecting: the pollers take it
    QCoro::waitFor(link.LinkClose());
    QVERIFY(!link.serialOpen());
    QCOMPARE(link.Handshaking(), 0);
}

void TestLink::dispatchOnlyWhileRouting_data()
{
    QTest::addColumn<bool>("dispatches");
    QTest::newRow("routing") << true;
    QTest::newRow("left for a poller") << false;
}

void TestLink::dispatchOnlyWhileRouting()
{
    QFETCH(bool, dispatches);
    SimFixture f;
    Rig rig(f, dispatches);
    TestHost &host = rig.host;
    LinkChannel &link = rig.link;
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    f.sim.pty()->write("hello\r\n");
    QTRY_VERIFY(host.dataSeen > 0);
    // Time for a wrong dispatch to show itself: dataSeen may rise before the bytes are handed on,
    // and the other branch has to prove that nothing is.
    QTest::qWait(50);
    if (dispatches) {
        QCOMPARE(host.dispatched, QByteArray("hello\r\n"));
        QVERIFY(!link.RxHasData());
    } else {
        QVERIFY(host.dispatched.isEmpty());
        QCOMPARE(link.RxTake(), QByteArray("hello\r\n"));
    }
}

void TestLink::nestedArrivalIsNeitherLostNorReentrant()
{
    SimFixture f;
    Rig rig(f, true);
    TestHost &host = rig.host;
    LinkChannel &link = rig.link;
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    int round = 0;
    // qWait runs the event loop, so "second" reaches the link while InboundDispatch is still on
    // the stack. The round counter lets only the first dispatch write and wait; otherwise each one
    // would cause another.
    host.onDispatch = [&] {
        // More data arrives while the first dispatch waits.
        if (round++ == 0) {
            f.sim.pty()->write("second");
            QTest::qWait(200);
        }
    };
    f.sim.pty()->write("first,");
    // "second" gets no further arrival to push it along, so the link has to dispatch it by itself
    // after the first call returns. A depth of 1 shows that it did not do so from within.
    QTRY_COMPARE(host.dispatched, QByteArray("first,second"));
    QCOMPARE(host.maxDepth, 1);
}

void TestLink::unreadWhileHostReadsNothing()
{
    SimFixture f;
    // Routing is on, so an empty dispatched below is due to reads being false and not to data left
    // for a poller.
    Rig rig(f, true);
    TestHost &host = rig.host;
    host.reads = false;
    LinkChannel &link = rig.link;
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    f.sim.pty()->write("late");
    QTRY_VERIFY(host.dataSeen > 0);
    QTest::qWait(50);
    QVERIFY(!link.RxHasData());
    QVERIFY(host.dispatched.isEmpty());
    // Unread, not lost: the next arrival after the state changed takes both.
    host.reads = true;
    f.sim.pty()->write("more");
    QTRY_COMPARE(host.dispatched, QByteArray("latemore"));
}

// The link is never opened here. All three ways of sending are tried, but blockWriteRefused comes
// once: only the block write announces its refusal, while the other two stay quiet.
void TestLink::sendWithoutCarrierDoesNothing()
{
    SimFixture f;
    LinkChannel link(f.settings);
    QSignalSpy refused(&link, &LinkChannel::blockWriteRefused);
    link.LinkSend("at\r\n");
    QVERIFY(!link.LinkSendByte(0x41));
    QVERIFY(!QCoro::waitFor(link.LinkSendBlock("block")));
    QCOMPARE(refused.count(), 1);
    QTest::qWait(50);
    QVERIFY(f.unit().received().isEmpty());
}

void TestLink::unpluggedPortClosesOnce()
{
    SimFixture f;
    Rig rig(f, true);
    TestHost &host = rig.host;
    LinkChannel &link = rig.link;
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    QSignalSpy lost(&link, &LinkChannel::serialLost);
    // The port object is a child of the link. It is looked up before the hang-up so that the spy
    // also sees the errors the hang-up itself causes.
    QSerialPort *port = link.findChild<QSerialPort *>();
    QVERIFY(port);
    QSignalSpy errors(port, &QSerialPort::errorOccurred);
    f.sim.pty()->hangUp();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!link.serialOpen());
    // Nothing keeps firing once the port is closed.
    const int seenErrors = int(errors.count());
    const int seenData = host.dataSeen;
    QTest::qWait(500);
    QCOMPARE(int(errors.count()), seenErrors);
    QCOMPARE(host.dataSeen, seenData);
    QCOMPARE(lost.count(), 1);
    // A dead descriptor can keep reporting errors for as long as it is watched. One or two may
    // come before the port is closed, but not a stream of them.
    QVERIFY(seenErrors <= 2);
}

void TestLink::busyPortStaysClosed()
{
    SimFixture f;
    PortHolder holder(f.sim.pty()->devicePath());
    LinkChannel link(f.settings);
    QCoro::waitFor(link.LinkOpen());
    QVERIFY(!link.serialOpen());
    holder.release();
    // The same link object is used again: a refused open must leave nothing behind that blocks a
    // later one.
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    QVERIFY(link.serialOpen());
}

void TestLink::lanConnectAndTransparentMode()
{
    SimFixture f({}, true);
    Rig rig(f);
    LinkChannel &link = rig.link;
    QVERIFY(link.lanAccess());
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    QCOMPARE(link.socketState(), LinkChannel::SocketConnected);
    QVERIFY(link.TelnetLoggedIn());
    QTRY_VERIFY(f.sim.tcp()->currentUnit());
    // The command is compared as the whole of what was received, so nothing else may have been
    // sent to the unit before it.
    QTRY_COMPARE(f.sim.tcp()->currentUnit()->received(), QByteArray("AT+ERB_TRANSPARENT_MODE\r\n"));

    // Logged in, the socket carries the upload's block writes too.
    QVERIFY(QCoro::waitFor(link.LinkSendBlock("ate0\r")));
    QTRY_VERIFY(link.rx().peek().contains("OK"));

    // Taking the link down cancels the unit's screen and leaves transparent mode.
    auto *unit = f.sim.tcp()->currentUnit();
    // The spy has to be in place before LinkClose, since the unit is destroyed when its connection
    // ends. From then on the pointer is dangling and only the spy may be used.
    QSignalSpy gone(unit, &QObject::destroyed);
    QCoro::waitFor(link.LinkClose());
    QCOMPARE(link.socketState(), LinkChannel::SocketClosed);
    QTRY_COMPARE(gone.count(), 1);
}

void TestLink::lanConnectRefusedGivesUp()
{
    SimFixture f({}, true);
    // A port nobody listens on: take one and let it go again.
    quint16 closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The server closes at the end of this block,
        // so the number stays known while nobody listens on it.
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost, 0));
        closedPort = s.serverPort();
    }
    f.settings.WriteSetting(QStringLiteral("config"), QStringLiteral("lanport"), QString::number(closedPort));
    LinkChannel link(f.settings);
    QVERIFY(!QCoro::waitFor(link.LanConnect()));
    QVERIFY(!QCoro::waitFor(link.LinkOpen()));
    QCOMPARE(link.socketState(), LinkChannel::SocketClosed);
}

void TestLink::lanCloseWithSocketClosedClosesSerial()
{
    SimFixture f;
    LinkChannel link(f.settings);
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    // A nonzero value, so that the 0 checked at the end proves that LinkClose resets it.
    link.setHandshaking(2);
    // The setting changes while the serial port is open and no socket was ever connected.
    // LinkClose must go by what is really open, or the port would stay held.
    f.settings.setLan(true);
    QCoro::waitFor(link.LinkClose());
    QVERIFY(!link.serialOpen());
    QCOMPARE(link.Handshaking(), 0);
}

// Runs on a QCoreApplication, so no display is needed, yet there is an event loop for the timers,
// sockets and serial port.
QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
