/*
 * Runs ModemDetector against a simulated unit, over a pseudo-terminal or TCP, and checks both its
 * conclusions and the bytes the unit received. A Detection ties the simulator, its settings, the
 * link and the detector together. A test first shapes the unit's behaviour through SimOptions or
 * addCommand, then calls DetectModem or StartHmlSession and waits with QCoro::waitFor, which keeps
 * the event loop running meanwhile. The pattern and title tests call static functions and need no
 * unit.
 */
#include "common/PortHolder.h"
#include "common/SimFixture.h"
#include "link/LinkChannel.h"
#include "link/ModemDetector.h"
#include "link/SerialPorts.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace orvel;

using orvel::modemsim::SimOptions;
using orvel::modemsim::UploadAnswer;

namespace {

// The members are built in the order they are declared: link needs the fixture's settings and
// detector needs link. They are destroyed in reverse, so the settings outlive both.
struct Detection
{
    explicit Detection(const SimOptions &options = {}, bool tcp = false)
        : fixture(options, tcp), link(fixture.settings), detector(link, fixture.settings)
    {
        // The link is closed once the settings are applied, so DetectModem has to open the port
        // itself. resultBusy depends on that, since another holder must get the port first.
        ApplySerialSettings(link, fixture.settings);
        QCoro::waitFor(link.LinkClose());
    }
    SimFixture fixture;
    LinkChannel link;
    ModemDetector detector;
};

// A test names the model, but the unit is given only the part number, so the detector still has to
// work the model out from the answer.
SimOptions withModel(const char *name)
{
    SimOptions o;
    o.partNumber = orvel::modemsim::PartNumberForModel(QLatin1String(name));
    return o;
}

} // namespace

class TestDetect : public QObject
{
    Q_OBJECT

private slots:
    void detectModelPatterns_data();
    void detectModelPatterns();
    void modelTitles_data();
    void modelTitles();
    void detectsSimulatedModels_data();
    void detectsSimulatedModels();
    void uploadQueryAnswers_data();
    void uploadQueryAnswers();
    void resultNone();
    void resultCheckSpeed();
    void resultBusy();
    void secondModelQueryAfterThirdPoll();
    void sessionStartConfirmation_data();
    void sessionStartConfirmation();
    void phaseRewrittenWhenOtherPhaseWorks_data();
    void phaseRewrittenWhenOtherPhaseWorks();
    void detectionOverLan();
};

void TestDetect::detectModelPatterns_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("model");
    // The part number is found in the middle of the echoed command, the line ends and the OK, so
    // the raw answer can be passed without trimming.
    QTest::newRow("korro") << QByteArray("at+gmm\r\r\n505120-01\r\nOK\r\n") << 0;
    QTest::newRow("wenta") << QByteArray("505230 OK") << 1;
    QTest::newRow("tulva") << QByteArray("505340") << 3;
    // 505120 alone gives 0 and stands first in the text, yet the result is 4: the order of the
    // checks decides, not the position in the answer.
    QTest::newRow("gabrio wins over korro") << QByteArray("505120 7420318 OK") << 4;
    // The x on either side shows that the number need not stand alone as a word.
    QTest::newRow("rovena") << QByteArray("x505450x") << 5;
    QTest::newRow("skelda") << QByteArray("505580") << 6;
    QTest::newRow("error answer") << QByteArray("ERROR") << 7;
    QTest::newRow("empty") << QByteArray() << 7;
}

void TestDetect::detectModelPatterns()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, model);
    QCOMPARE(ModemDetector::DetectModel(answer), model);
}

void TestDetect::modelTitles_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("title");
    // The spaces belong to the titles and are compared too: models 0 to 4 end in one, the rest
    // begin with one.
    QTest::newRow("0") << 0 << "Orvo Korro ";
    QTest::newRow("1") << 1 << "Orvo Wenta ";
    QTest::newRow("2") << 2 << "Orvo Wenta ";
    QTest::newRow("3") << 3 << "Orvo Tulva ";
    QTest::newRow("4") << 4 << "Orvo Gabrio ";
    QTest::newRow("5 has no brand") << 5 << " Rovena";
    QTest::newRow("6 has no brand") << 6 << " Skelda";
    QTest::newRow("unknown") << 7 << " Hovra Terminal Emulator";
}

void TestDetect::modelTitles()
{
    QFETCH(int, model);
    QFETCH(QString, title);
    // The brand passed here differs from the Hovra seen in the detection titles, which shows that
    // models 0 to 4 take it from the argument, while the Hovra in the unknown title is fixed text.
    QCOMPARE(ModemDetector::ModelTitle(model, QStringLiteral("Orvo")), title);
}

void TestDetect::detectsSimulatedModels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("title");
    QTest::newRow("korro") << "korro" << 0 << "Hovra Korro ";
    QTest::newRow("wenta") << "wenta" << 1 << "Hovra Wenta ";
    QTest::newRow("tulva") << "tulva" << 3 << "Hovra Tulva ";
    QTest::newRow("gabrio") << "gabrio" << 4 << "Hovra Gabrio ";
    QTest::newRow("rovena") << "rovena" << 5 << " Rovena";
    QTest::newRow("skelda") << "skelda" << 6 << " Skelda";
    QTest::newRow("unknown") << "unknown" << 7 << " Hovra Terminal Emulator";
}

void TestDetect::detectsSimulatedModels()
{
    QFETCH(QString, name);
    QFETCH(int, model);
    QFETCH(QString, title);
    Detection d(withModel(qPrintable(name)));
    // Both spies must be connected before the detection runs, because the signals are emitted
    // while it is in progress.
    QSignalSpy titles(&d.detector, &ModemDetector::applicationTitleChanged);
    QSignalSpy blanked(&d.detector, &ModemDetector::linkIndicatorBlanked);
    QCOMPARE(QCoro::waitFor(d.detector.DetectModem()), QStringLiteral("ok"));
    QCOMPARE(d.detector.TerminalModel(), model);
    QCOMPARE(titles.count(), 1);
    QCOMPARE(titles.at(0).at(0).toString(), title);
    QCOMPARE(blanked.count(), 1);
    // What the unit was asked, in order.
    const QByteArray received = d.fixture.unit().received();
    const qsizetype echo = received.indexOf("ate1\r\n");
    const qsizetype gmm = received.indexOf("at+gmm\r\n");
    const qsizetype upload = received.indexOf("at+whovracswvload\r\n");
    // The byte 0x18 is the ASCII cancel character; it has to reach the unit before any command
    // does.
    QVERIFY(received.startsWith('\x18'));
    // indexOf gives -1 for a command that was never sent. Only echo needs its own test, since a -1
    // in gmm or upload already breaks the chain of comparisons.
    QVERIFY(echo >= 0 && echo < gmm && gmm < upload);
}

void TestDetect::uploadQueryAnswers_data()
{
    QTest::addColumn<UploadAnswer>("answer");
    QTest::addColumn<bool>("visibleBefore");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    // With the protocol answer the entry is enabled and its visibility is left alone, which takes
    // two rows to show: one starting visible, one starting hidden.
    QTest::newRow("protocol") << UploadAnswer::Protocol << true << true << true;
    QTest::newRow("protocol keeps hidden") << UploadAnswer::Protocol << false << false << true;
    QTest::newRow("disallowed") << UploadAnswer::Disallowed << true << false << false;
    // The entry starts hidden and must end up visible but disabled. Taken for a plain disallowed
    // answer, it would stay hidden.
    QTest::newRow("pwdisallowed before disallowed") << UploadAnswer::PwDisallowed << false << true << false;
    QTest::newRow("error") << UploadAnswer::Error << true << true << false;
}

void TestDetect::uploadQueryAnswers()
{
    QFETCH(UploadAnswer, answer);
    QFETCH(bool, visibleBefore);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    SimOptions o;
    o.upload = answer;
    Detection d(o);
    // The entry starts out enabled, so in the rows that expect false it is the unit's answer that
    // disabled it.
    d.detector.setUpgradeEntry(visibleBefore, true);
    QCOMPARE(QCoro::waitFor(d.detector.DetectModem()), QStringLiteral("ok"));
    QCOMPARE(d.detector.upgradeVisible(), visible);
    QCOMPARE(d.detector.upgradeEnabled(), enabled);
}

void TestDetect::resultNone()
{
    SimOptions o;
    o.silent = true;
    Detection d(o);
    QSignalSpy titles(&d.detector, &ModemDetector::applicationTitleChanged);
    QCOMPARE(QCoro::waitFor(d.detector.DetectModem()), QStringLiteral("none"));
    // With no unit found there must be no title change at all, not even to the unknown model's
    // title.
    QCOMPARE(titles.count(), 0);
    QCOMPARE(d.detector.TerminalModel(), ModemDetector::UnknownModel);
}

void TestDetect::resultCheckSpeed()
{
    SimOptions o;
    // Here something does arrive but cannot be understood, which must be told apart from the
    // silence that gives "none".
    o.garbled = true;
    Detection d(o);
    QCOMPARE(QCoro::waitFor(d.detector.DetectModem()), QStringLiteral("check speed"));
}

void TestDetect::resultBusy()
{
    Detection d;
    PortHolder holder(d.fixture.sim.pty()->devicePath());
    QCOMPARE(QCoro::waitFor(d.detector.DetectModem()), QStringLiteral("busy"));
    // The same detector is used again after the failure, so a busy result must leave nothing
    // behind that spoils the next attempt.
    holder.release();
    QCOMPARE(QCoro::waitFor(d.detector.DetectModem()), QStringLiteral("ok"));

    // A port number without a device behind it cannot be opened either.
    d.fixture.settings.setPortDevice(QString());
    // The successful detection may have left the port open. Closing it makes the next one open
    // again, now by the port number.
    QCoro::waitFor(d.link.LinkClose());
    d.link.setCommPort(999);
    QCOMPARE(QCoro::waitFor(d.detector.DetectModem()), QStringLiteral("busy"));
}

void TestDetect::secondModelQueryAfterThirdPoll()
{
    Detection d;
    int asked = 0;
    // The unit answers the model query only the second time it is asked; its
    // answer to "ate1" must not be taken for an answer to the first one.
    d.fixture.unit().addCommand("AT+GMM", [&](const QByteArray &) {
        // The first query gets no answer at all, so the detector has to repeat it unprompted; the
        // second yields 505340, which is model 3.
        if (++asked == 2) {
            d.fixture.unit().answer("505340");
            d.fixture.unit().answer("OK");
        }
    });
    QCOMPARE(QCoro::waitFor(d.detector.DetectModem()), QStringLiteral("ok"));
    QCOMPARE(d.detector.TerminalModel(), 3);
    const QByteArray received = d.fixture.unit().received();
    const qsizetype first = received.indexOf("at+gmm\r\n");
    // The search starts one past the first match. If the query was sent only once this is -1, and
    // the check below fails.
    const qsizetype second = received.indexOf("at+gmm\r\n", first + 1);
    QVERIFY(first > 0 && second > first);
    // The repeated query follows a cancel.
    QVERIFY(received.mid(first, second - first).contains('\x18'));
}

void TestDetect::sessionStartConfirmation_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("started");
    QTest::newRow("OK") << QByteArray("\r\nOK\r\n") << true;
    QTest::newRow("ok in lower case") << QByteArray("\r\nok\r\n") << true;
    QTest::newRow("hml tag") << QByteArray("<hml><Sig>x</hml>") << true;
    // The two confirmations differ in case handling: OK counts in either case, the hml tag only in
    // lower case.
    QTest::newRow("HML in capitals only") << QByteArray("<HML><Sig>x</HML>") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestDetect::sessionStartConfirmation()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, started);
    Detection d;
    d.fixture.unit().addCommand("AT+WHOVRASTARTHMLB",
                                [&](const QByteArray &) { d.fixture.unit().send(reply); });
    // ATE1 gets an OK in every row, also in the one where the start command gets no reply, so that
    // OK must not count as a confirmation.
    d.fixture.unit().addCommand("ATE1", [&](const QByteArray &) { d.fixture.unit().answer("OK"); });
    QCOMPARE(QCoro::waitFor(d.detector.StartHmlSession()), started);
    // The refresh byte may reach the unit after the call has returned, so the success branch polls
    // for it.
    if (started)
        QTRY_VERIFY(d.fixture.unit().received().endsWith('\x12')); // the screen refresh request follows
    else
        QCOMPARE(d.fixture.unit().received().count("AT+WHOVRASTARTHMLB\r\n"), 4); // twice per phase
    // The phase stays at 2 in every row: a success comes in the first phase tried, and a failure
    // changes nothing.
    QCOMPARE(d.fixture.settings.mmiPhase(), 2);
}

void TestDetect::phaseRewrittenWhenOtherPhaseWorks_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("confirmAttempt");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("after");
    QTest::newRow("first phase works") << "2" << 1 << true << "2";
    // An attempt here is a phase, not a single send. Phase 2 fails, so 3 - 2 = 1 is tried and
    // stored with a leading space, which tells a rewritten value from an untouched one.
    QTest::newRow("2 then 1") << "2" << 2 << true << " 1";
    QTest::newRow("1 then 2") << "1" << 2 << true << " 2";
    // There are only two phases to try, so a third attempt is never made and the stored value
    // stays as it was.
    QTest::newRow("neither") << "2" << 3 << false << "2";
    // A phase that is neither 1 nor 2 counts as the default 2, so the other
    // phase is 1 (3 minus a huge negative number overflowed).
    QTest::newRow("huge negative") << "-99999999999" << 2 << true << " 1";
    // 7 is treated as 2, which is tried first and fails; phase 1 then works and replaces the 7 in
    // the file.
    QTest::newRow("out of range") << "7" << 2 << true << " 1";
}

void TestDetect::phaseRewrittenWhenOtherPhaseWorks()
{
    QFETCH(QString, stored);
    QFETCH(int, confirmAttempt);
    QFETCH(bool, started);
    QFETCH(QString, after);
    SimOptions o;
    o.confirmAttempt = confirmAttempt;
    Detection d(o);
    // Written as raw text, because -99999999999 does not fit into a 32-bit int. It has to be in
    // place before the session start reads the phase.
    d.fixture.settings.WriteSetting(QStringLiteral("config"), QStringLiteral("mmiphase"), stored);
    QCOMPARE(QCoro::waitFor(d.detector.DetectModem()), QStringLiteral("ok"));
    QCOMPARE(QCoro::waitFor(d.detector.StartHmlSession()), started);
    QFile ini(d.fixture.settings.filePath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The file itself is searched, since a phase read back as a number would lose the leading
    // space. The line end in the pattern keeps a longer value from matching.
    QVERIFY2(ini.readAll().contains("mmiphase=" + after.toLatin1() + "\r\n"), qPrintable(after));
    // The unit's own mode is compared as well, so a reported start must be one that the unit
    // really made.
    QCOMPARE(d.fixture.unit().mode() == orvel::modemsim::SimUnit::Mode::HmlSession, started);
}

void TestDetect::detectionOverLan()
{
    Detection d(withModel("gabrio"), true);
    QCOMPARE(QCoro::waitFor(d.detector.DetectModem()), QStringLiteral("ok"));
    QCOMPARE(d.detector.TerminalModel(), 4);
    QVERIFY(QCoro::waitFor(d.detector.StartHmlSession()));
    QVERIFY(!d.link.serialOpen());
    QCOMPARE(d.link.socketState(), LinkChannel::SocketConnected);
    // The session's first data can arrive after the start was confirmed, so the receive buffer is
    // polled.
    QTRY_VERIFY(d.link.rx().peek().contains("<hml>"));
    QVERIFY(d.fixture.unit().received().isEmpty()); // the serial side was never used
}

// Sockets and QCoro::waitFor need an event loop, so this main creates a QCoreApplication, without
// any GUI.
QTEST_GUILESS_MAIN(TestDetect)
#include "tst_detect.moc"
