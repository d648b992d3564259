// The terminal session without a window, against the simulated unit over a
// pseudo-terminal: the first connect's decisions, the routing of arriving
// data by state, and the lending of the link.

#include "common/SimFixture.h"
#include "modemsim/HmlBytes.h"
#include "session/TermSession.h"

#include <QMap>
#include <QSignalSpy>
#include <QTest>

using namespace orvel;

using orvel::modemsim::HmlPacket;
using orvel::modemsim::SimOptions;

// Makes the enum storable in a QVariant, which the test data columns and the arguments kept by
// QSignalSpy rely on.
Q_DECLARE_METATYPE(orvel::TerminalState)
Q_DECLARE_METATYPE(orvel::LoanEnd)

namespace {

// A front end that records what it is told and answers questions as set.
class RecordingFront : public SessionFront
{
public:
    bool frontActive() const override { return active; }
    bool frontVisible() const override { return true; }
    void tell(const QString &text) override { told << text; }
    // The question goes into the same list as the plain messages, so a test that compares told
    // checks both. The answer comes without suspending, as from an operator who replies at once.
    QCoro::Task<bool> ask(const QString &text) override
    {
        told << text;
        co_return answer;
    }

    // Unless a test changes them before the start, the front end is active and answers no.
    bool active = true;
    bool answer = false;
    QStringList told;
};

// The fixture comes before the session, which uses its settings. The front end is declared before
// the session as well, so it is destroyed after it and outlives the pointer the session holds.
struct Rig
{
    explicit Rig(const SimOptions &options = {}, bool active = true)
        : fixture(options), session(fixture.settings)
    {
        // Set before the session knows the front end, so the first connect cannot see the wrong
        // value.
        front.active = active;
        session.setFront(&front);
    }
    // The session is closed before it goes: a transition still running (a
    // restart after a loan, the unit's shutdown) must not outlive it.
    ~Rig()
    {
        QCoro::waitFor(session.Close());
        session.setFront(nullptr);
    }

    // Started as the window starts it; returns when the first connect is over.
    void start()
    {
        // Start returns before the first connect is over. The start timer is waited out first,
        // then a detection result; with an inactive front end no result comes, so that case must
        // not wait for one.
        QCoro::waitFor(session.Start());
        QTRY_VERIFY_WITH_TIMEOUT(!session.startTimer().isActive(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!session.lastDetection().isEmpty() || !front.active, 10000);
    }
    // A running session whose start the unit has answered.
    void startSession()
    {
        // A failed check in a helper returns from the helper alone, and the calling test goes on
        // with its next line.
        start();
        QTRY_COMPARE_WITH_TIMEOUT(session.state(), TerminalState::Session, 10000);
        // The session state alone does not show that the unit has received these bytes. Waiting
        // for both occurrences keeps the start's traffic from mixing with what a test sends or
        // compares afterwards.
        QTRY_VERIFY(unit().received().count("\x1b\x12\x1b") >= 2);
    }
    modemsim::SimUnit &unit() { return fixture.unit(); }

    SimFixture fixture;
    RecordingFront front;
    TermSession session;
};

} // namespace

// Qt Test runs each private slot as a test and takes the rows from the slot of the same name
// ending in _data. Each test builds its own simulated unit and session, so nothing carries over
// from one to the next.
class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void firstConnectStartsTheSession();
    void screenReachesTheViewByItsSignals();
    void firstConnectWaitsForAnActiveFront();
    void frontGoneLeavesTheDefaults();
    void firstConnectNoContact();
    void firstConnectCheckSpeed_data();
    void firstConnectCheckSpeed();
    void arrivingDataRoutedByState_data();
    void arrivingDataRoutedByState();
    void loanEnds_data();
    void loanEnds();
    void loanTakenBackGivesNothingBack_data();
    void loanTakenBackGivesNothingBack();
    void newLoanFollowsTheOld();
    void shutdownIndicationGoesOfflineWithLinkClosed();
    void unreadDataStaysBounded_data();
    void unreadDataStaysBounded();
    void closeCancelsTheUnitsScreen();
    void jobOnTheBorrowedLink();
};

void TestSession::firstConnectStartsTheSession()
{
    Rig r;
    // The spies are attached before the start; otherwise the change to Connecting, checked as the
    // first entry, would be missed.
    QSignalSpy states(&r.session, &TermSession::stateChanged);
    QSignalSpy indicator(&r.session, &TermSession::linkIndicatorChanged);
    r.startSession();
    QCOMPARE(r.session.lastDetection(), QStringLiteral("ok"));
    // Set once a session has run. After the unit's shutdown indication the same call gives false.
    QVERIFY(r.session.resumeSession());
    QVERIFY(r.session.watchdogTimer().isActive());
    QCOMPARE(states.first().first().value<TerminalState>(), TerminalState::Connecting);
    QCOMPARE(states.last().first().value<TerminalState>(), TerminalState::Session);
    QCOMPARE(indicator.last().at(0).toString(), QStringLiteral("modem-pty"));
    QVERIFY(r.front.told.isEmpty());
}

// Without a window: the session hands each change out with its values, and
// each changed display line once. Frozen, the lines wait and come afterwards.
void TestSession::screenReachesTheViewByItsSignals()
{
    Rig r;
    QMap<int, QByteArray> lines;
    QMap<int, int> handedOut;
    connect(&r.session, &TermSession::displayRows, &r.session, [&](const QList<DisplayRow> &rows) {
        for (const DisplayRow &row : rows) {
            // Trimming removes the padding and the blank left in front by text that is written
            // from column two.
            lines[row.line] = row.text.trimmed();
            ++handedOut[row.line];
        }
    });
    QByteArray heading;
    connect(&r.session, &TermSession::screenChange, &r.session,
            [&heading](HmlChange change, const ScreenChanges &values) {
                if (change == HmlChange::Heading)
                    heading = values.headingText;
            });
    r.startSession();
    // The bytes are followed by a heading packet that serves as a marker. Data is decoded in
    // order, so once the heading equals the mark, everything before it has been handled. Each call
    // needs a new mark: a repeated one would match the old heading and the wait would end at once.
    const auto stream = [&r, &heading](const QByteArray &bytes, const QByteArray &mark) {
        r.unit().send(bytes + HmlPacket("<gpshead>", mark));
        QTRY_COMPARE_WITH_TIMEOUT(heading, mark, 5000);
    };
    stream(HmlPacket("<TextScreen>") + "\x1b[2;2HFirst line" + HmlPacket("<Paint>") + "\x1b[3;2H ", "first");
    QCOMPARE(lines.value(0), QByteArray("First line"));
    // Taken after the marker has arrived, so the count is final for this text; the last check
    // compares against it.
    const int firstLineShown = handedOut.value(0);

    r.session.setDisplayFrozen(true);
    stream("\x1b[3;2HWhile frozen", "frozen");
    // The heading still arrived while frozen, which shows that decoding goes on and only the
    // display lines are held back.
    QVERIFY(lines.value(1).isEmpty());

    r.session.setDisplayFrozen(false);
    stream("\x1b[4;2HThawed", "thawed");
    QCOMPARE(lines.value(1), QByteArray("While frozen"));
    QCOMPARE(lines.value(2), QByteArray("Thawed"));
    // An unchanged line is not handed out again.
    QCOMPARE(handedOut.value(0), firstLineShown);
}

void TestSession::firstConnectWaitsForAnActiveFront()
{
    Rig r({}, false);
    r.start();
    // Leaves time for a detection to start by mistake; without the pause the checks below would
    // pass too early to mean anything.
    QTest::qWait(300);
    QCOMPARE(r.session.state(), TerminalState::Connecting);
    QVERIFY(r.session.lastDetection().isEmpty());
    QVERIFY(!r.unit().received().contains("at+gmm"));
    // The restart ("Terminal MMI") runs detection whatever the front says.
    QCoro::waitFor(r.session.state_await_hml_intro());
    // No further wait is needed: the restart is awaited to its end, and the state is already set
    // by then.
    QCOMPARE(r.session.state(), TerminalState::Session);
}

// A front end that goes away (the window closing) leaves the defaults of a
// front end without a window, not a dangling one.
void TestSession::frontGoneLeavesTheDefaults()
{
    Rig r;
    r.session.setFront(nullptr);
    QCoro::waitFor(r.session.Start());
    QTRY_COMPARE_WITH_TIMEOUT(r.session.state(), TerminalState::Session, 10000);
    QCOMPARE(r.session.lastDetection(), QStringLiteral("ok"));
    // The old front end still exists here, so an empty list shows that the session no longer calls
    // it.
    QVERIFY(r.front.told.isEmpty());
}

void TestSession::firstConnectNoContact()
{
    SimOptions o;
    o.silent = true;
    Rig r(o);
    r.start();
    QCOMPARE(r.session.lastDetection(), QStringLiteral("none"));
    QCOMPARE(r.session.state(), TerminalState::NoContact);
    QCOMPARE(r.front.told, QStringList{QStringLiteral("No contact - please check connections")});
    // Having no contact does not stop the watchdog, whereas lending the link, going offline and
    // closing do.
    QVERIFY(r.session.watchdogTimer().isActive());
}

void TestSession::firstConnectCheckSpeed_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<TerminalState>("state");
    // How many times the session asks for the connection settings: once after yes, not at all
    // after no.
    QTest::addColumn<int>("portSetups");
    QTest::newRow("yes: connection settings") << true << TerminalState::NoContact << 1;
    QTest::newRow("no: stays connecting") << false << TerminalState::Connecting << 0;
}

void TestSession::firstConnectCheckSpeed()
{
    QFETCH(bool, yes);
    QFETCH(TerminalState, state);
    QFETCH(int, portSetups);
    SimOptions o;
    o.garbled = true;
    Rig r(o);
    // Has to be set before the start, because the question is asked during the first connect.
    r.front.answer = yes;
    QSignalSpy portSetup(&r.session, &TermSession::portSetupRequested);
    r.start();
    QCOMPARE(r.session.lastDetection(), QStringLiteral("check speed"));
    QCOMPARE(r.front.told, QStringList{QStringLiteral("Bad response - try and autodetect modem?")});
    QCOMPARE(int(portSetup.count()), portSetups);
    QCOMPARE(r.session.state(), state);
}

void TestSession::arrivingDataRoutedByState_data()
{
    QTest::addColumn<TerminalState>("state");
    // Where the bytes must end up: console means the consoleText signal, buffer means they stay
    // unread in the link, decoder means they change the screen values.
    QTest::addColumn<QString>("receiver");
    QTest::newRow("AtMode") << TerminalState::AtMode << QStringLiteral("console");
    QTest::newRow("TestInterface") << TerminalState::TestInterface << QStringLiteral("console");
    QTest::newRow("PortSetup") << TerminalState::PortSetup << QStringLiteral("buffer");
    QTest::newRow("DeviceManager") << TerminalState::DeviceManager << QStringLiteral("buffer");
    QTest::newRow("Upgrade") << TerminalState::Upgrade << QStringLiteral("buffer");
    QTest::newRow("Session") << TerminalState::Session << QStringLiteral("decoder");
}

void TestSession::arrivingDataRoutedByState()
{
    QFETCH(TerminalState, state);
    QFETCH(QString, receiver);
    Rig r;
    r.startSession();
    // Declared outside the condition so that the loan lasts to the end of the test; inside it, the
    // loan would end before the packet is sent. The Session row needs no loan.
    std::unique_ptr<LinkLoan> loan;
    if (state != TerminalState::Session)
        loan = QCoro::waitFor(r.session.borrowLink(state, LoanEnd::Stay));
    QCOMPARE(r.session.state(), state);
    QVERIFY(QCoro::waitFor(r.session.link().LinkOpen()));
    // Drops what the unit sent earlier, so the checks on the buffer concern the packet alone.
    r.session.link().RxClear();

    QByteArray console;
    connect(&r.session, &TermSession::consoleText, &r.session,
            [&console](const QByteArray &text) { console += text; });
    QSignalSpy changes(&r.session, &TermSession::screenChange);
    const QByteArray packet = HmlPacket("<gpshead>", "routed");
    r.unit().send(packet);

    if (receiver == QLatin1String("console")) {
        QTRY_VERIFY(console.contains(packet));
        // Console text is taken out of the buffer as it is passed on, not merely copied.
        QVERIFY(!r.session.link().RxHasData());
    } else if (receiver == QLatin1String("decoder")) {
        QTRY_COMPARE(r.session.decoder().changes().headingText, QByteArray("routed"));
        QVERIFY(!changes.isEmpty());
        QVERIFY(console.isEmpty());
    } else {
        // Peeking leaves the bytes in place. Once they have arrived, the short pause gives a
        // wrongly sent signal time to show before its absence is checked.
        QTRY_VERIFY(r.session.link().rx().peek().contains(packet));
        QTest::qWait(100);
        QVERIFY(console.isEmpty());
        QVERIFY(changes.isEmpty());
    }
}

void TestSession::loanEnds_data()
{
    QTest::addColumn<bool>("sessionBefore");
    QTest::addColumn<TerminalState>("borrowed");
    // What ending the loan does. The rows pair it with whether a session ran before, since
    // ResumeOrOffline and RestartIfSessionBefore depend on that while Restart and Stay do not.
    QTest::addColumn<LoanEnd>("end");
    QTest::addColumn<TerminalState>("after");
    QTest::addColumn<bool>("linkOpenAfter");
    QTest::newRow("panel after a session: restart")
        << true << TerminalState::AtMode << LoanEnd::ResumeOrOffline << TerminalState::Session << true;
    QTest::newRow("panel without a session: offline, link closed")
        << false << TerminalState::PortSetup << LoanEnd::ResumeOrOffline << TerminalState::Offline << false;
    QTest::newRow("device manager after a session: restart")
        << true << TerminalState::DeviceManager << LoanEnd::RestartIfSessionBefore << TerminalState::Session
        << true;
    // Unlike ResumeOrOffline, this end leaves both the borrowed state and the open link as they
    // are when there is no session to restart.
    QTest::newRow("device manager without a session: stays")
        << false << TerminalState::DeviceManager << LoanEnd::RestartIfSessionBefore
        << TerminalState::DeviceManager << true;
    QTest::newRow("restart") << false << TerminalState::Upgrade << LoanEnd::Restart << TerminalState::Session
                             << true;
    QTest::newRow("stay") << true << TerminalState::Upgrade << LoanEnd::Stay << TerminalState::Upgrade
                          << true;
}

void TestSession::loanEnds()
{
    QFETCH(bool, sessionBefore);
    QFETCH(TerminalState, borrowed);
    QFETCH(LoanEnd, end);
    QFETCH(TerminalState, after);
    QFETCH(bool, linkOpenAfter);
    Rig r;
    // The session is started in either case; going offline afterwards makes the case without one.
    r.startSession();
    if (!sessionBefore) {
        QCoro::waitFor(r.session.OfflineAndClose());
        QVERIFY(QCoro::waitFor(r.session.link().LinkOpen())); // the borrower opens it
    }
    {
        // The loan ends at the closing brace of this block, when its owner is destroyed, and that
        // triggers the behaviour under test.
        auto loan = QCoro::waitFor(r.session.borrowLink(borrowed, end));
        QCOMPARE(r.session.state(), borrowed);
        QVERIFY(loan->active());
        // While the link is lent, the watchdog must not run alongside the borrower.
        QVERIFY(!r.session.watchdogTimer().isActive());
        // Whatever the session was doing, the unit's screen is cancelled.
        QTRY_COMPARE(r.unit().mode(), orvel::modemsim::SimUnit::Mode::Command);
    }
    // The resume runs on from the event loop, as a transition of its own.
    QTRY_VERIFY_WITH_TIMEOUT(!r.session.inTransition(), 10000);
    QCOMPARE(r.session.state(), after);
    QCOMPARE(r.session.link().serialOpen(), linkOpenAfter);
}

void TestSession::loanTakenBackGivesNothingBack_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<TerminalState>("after");
    QTest::newRow("Offline chosen meanwhile") << true << TerminalState::Offline;
    QTest::newRow("front end going away") << false << TerminalState::AtMode;
}

void TestSession::loanTakenBackGivesNothingBack()
{
    QFETCH(bool, offline);
    QFETCH(TerminalState, after);
    Rig r;
    r.startSession();
    // The loan object stays with the borrower after the link is taken back; it merely turns
    // inactive, and destroying it must then change nothing.
    auto loan = QCoro::waitFor(r.session.borrowLink(TerminalState::AtMode, LoanEnd::ResumeOrOffline));
    if (offline)
        QCoro::waitFor(r.session.OfflineAndClose()); // "Offline" while the console holds the link
    else
        r.session.TakeBackLink();
    QVERIFY(!loan->active());
    // Recorded before the loan is dropped, so any byte a restart would send shows up as a
    // difference.
    const QByteArray sent = r.unit().received();
    loan.reset();
    QCOMPARE(r.session.state(), after);
    QTest::qWait(100);
    QCOMPARE(r.unit().received(), sent); // no restart began: nothing was sent
}

void TestSession::newLoanFollowsTheOld()
{
    Rig r;
    r.startSession();
    auto console = QCoro::waitFor(r.session.borrowLink(TerminalState::AtMode, LoanEnd::ResumeOrOffline));
    // Borrowing again needs no return first: the new loan takes the link over and the older one
    // turns inactive.
    auto test = QCoro::waitFor(r.session.borrowLink(TerminalState::TestInterface, LoanEnd::ResumeOrOffline));
    QVERIFY(!console->active());
    console.reset(); // the AT console's end resumes nothing: the test interface has the link
    QCOMPARE(r.session.state(), TerminalState::TestInterface);
    test.reset(); // a session ran before the first panel: it is restarted
    // The transition is already marked when the destructor returns, so the wait below for its end
    // cannot pass before the restart has begun.
    QVERIFY(r.session.inTransition());
    QTRY_VERIFY_WITH_TIMEOUT(!r.session.inTransition(), 10000);
    QCOMPARE(r.session.state(), TerminalState::Session);
}

void TestSession::shutdownIndicationGoesOfflineWithLinkClosed()
{
    Rig r;
    r.startSession();
    QSignalSpy offline(&r.session, &TermSession::wentOffline);
    r.unit().send(HmlPacket("<Shutdown>"));
    QTRY_COMPARE_WITH_TIMEOUT(r.session.state(), TerminalState::Offline, 5000);
    // Offline is set before the link is closed, within the same transition.
    QTRY_VERIFY(!r.session.inTransition());
    // One shutdown packet gives one signal, even though going offline and closing the link are
    // separate steps.
    QCOMPARE(offline.count(), 1);
    QVERIFY(!r.session.link().serialOpen());
    QVERIFY(!r.session.watchdogTimer().isActive());
    QVERIFY(!r.session.resumeSession());
}

void TestSession::unreadDataStaysBounded_data()
{
    QTest::addColumn<bool>("garbled");
    QTest::addColumn<QString>("detection");
    QTest::addColumn<TerminalState>("state");
    QTest::newRow("after none") << false << QStringLiteral("none") << TerminalState::NoContact;
    QTest::newRow("after check speed") << true << QStringLiteral("check speed") << TerminalState::Connecting;
}

// A device that keeps sending while no dialogue reads the buffer: what waits
// there stays bounded, and the newest text is kept for the next wait.
void TestSession::unreadDataStaysBounded()
{
    QFETCH(bool, garbled);
    QFETCH(QString, detection);
    QFETCH(TerminalState, state);
    SimOptions o;
    // One of the two faults is set in each row, giving the two detection results after which
    // nothing reads the buffer.
    o.silent = !garbled;
    o.garbled = garbled;
    Rig r(o);
    r.start();
    QCOMPARE(r.session.lastDetection(), detection);
    QCOMPARE(r.session.state(), state);
    QVERIFY(QCoro::waitFor(r.session.link().LinkOpen()));

    qsizetype largest = 0;
    // Measured at each append, since a look at the final size would miss a peak that was trimmed
    // away again.
    connect(&r.session.link(), &LinkChannel::rxAppended, &r.session,
            [&] { largest = std::max(largest, r.session.link().rx().size()); });
    const QByteArray chunk(16 * 1024, 'x');
    // Enough chunks for sixteen times the limit: a limit of 64 KiB, for example, would give 16 *
    // 64 / 16 = 64 chunks.
    const int chunks = int(16 * LinkChannel::MaxUnreadBytes / chunk.size());
    for (int i = 0; i < chunks; ++i) {
        r.fixture.sim.pty()->write(chunk);
        // Runs the event loop between writes so that the session can receive and trim as it goes.
        QTest::qWait(1);
    }
    const QByteArray last = "the newest line\r\n";
    r.fixture.sim.pty()->write(last);
    QTRY_VERIFY_WITH_TIMEOUT(r.session.link().rx().peek().endsWith(last), 10000);
    // The buffer may grow to twice the limit before it is cut, so trimming need not happen on
    // every append. The next check sets the lower bound: a cut must leave at least the limit's
    // worth of text.
    QVERIFY2(largest <= 2 * LinkChannel::MaxUnreadBytes, qPrintable(QString::number(largest)));
    QVERIFY(r.session.link().rx().size() >= LinkChannel::MaxUnreadBytes);
    QCOMPARE(r.session.state(), state);
}

void TestSession::closeCancelsTheUnitsScreen()
{
    Rig r;
    r.startSession();
    QCOMPARE(r.unit().mode(), orvel::modemsim::SimUnit::Mode::HmlSession);
    // The rig's destructor closes the session once more, so Close must accept being called on a
    // session that is already closed.
    QCoro::waitFor(r.session.Close());
    QCOMPARE(r.session.state(), TerminalState::Closing);
    QVERIFY(!r.session.link().serialOpen());
    QVERIFY(!r.session.watchdogTimer().isActive());
    // The link is closed by now, but the unit may handle the cancelling bytes a little later,
    // hence the wait.
    QTRY_COMPARE(r.unit().mode(), orvel::modemsim::SimUnit::Mode::Command);
}

// A job without a window, top to bottom: the session started and the unit
// detected, the link borrowed for a command and the unit's reply, the loan
// ended, the session closed. Each step awaits the one before.
void TestSession::jobOnTheBorrowedLink()
{
    SimFixture fixture;
    TermSession session(fixture.settings);
    // Results are kept in variables and checked after the job, because the test macros contain a
    // plain return, which a coroutine does not allow.
    TerminalState stateInSession = TerminalState::None;
    TerminalState stateDuringLoan = TerminalState::None;
    bool lentDuringLoan = false;
    // The captured references live in the lambda object, not in the coroutine's frame, so the
    // lambda is kept in a variable that outlasts the run.
    const auto job = [&]() -> QCoro::Task<ReplyResult> {
        co_await session.Start();
        // Awaited directly, so the job needs no polling of the start timer or the detection
        // result.
        co_await session.FirstConnect();
        stateInSession = session.state();
        auto loan = co_await session.borrowLink(TerminalState::DeviceManager, LoanEnd::Stay);
        JobControl control;
        // The loan is given the address of control, which is declared after it and would be
        // destroyed first. Resetting the loan below ends it while control still exists.
        loan->holdJob(&control);
        stateDuringLoan = session.state();
        lentDuringLoan = session.linkLent();
        // If the link does not open, the command is skipped, but the loan is still ended and the
        // session closed.
        const bool opened = co_await loan->link().LinkOpen();
        ReplyResult reply;
        if (opened) {
            // Clears earlier replies, so an OK left in the buffer cannot be taken for the answer
            // to this command.
            loan->link().RxClear();
            ReplyRequest ati;
            ati.command = "ati\r\n";
            ati.patterns = {ReplyPattern::contains("OK")};
            // 25 polls of 0.2 seconds allow the unit about five seconds to answer.
            ati.pollSeconds = 0.2;
            ati.polls = 25;
            reply = co_await AwaitReply(loan->link(), ati, &control);
        }
        // Ended before the close; with LoanEnd::Stay this starts no new session that Close would
        // have to stop.
        loan.reset();
        co_await session.Close();
        co_return reply;
    };
    const ReplyResult reply = QCoro::waitFor(job());

    QCOMPARE(session.lastDetection(), QStringLiteral("ok"));
    QCOMPARE(stateInSession, TerminalState::Session);
    QCOMPARE(stateDuringLoan, TerminalState::DeviceManager);
    QVERIFY(lentDuringLoan);
    QCOMPARE(reply.matched, 0);
    QVERIFY2(reply.text.contains("Hovra mobile satellite modem unit"), reply.text.constData());
    QVERIFY(fixture.unit().received().contains("ati\r\n"));
    QCOMPARE(session.state(), TerminalState::Closing);
    QVERIFY(!session.linkLent());
    QVERIFY(!session.inTransition());
    QVERIFY(!session.link().serialOpen());
    // No wait is needed here: borrowing had already cancelled the unit's screen, and the unit has
    // since answered a command.
    QCOMPARE(fixture.unit().mode(), orvel::modemsim::SimUnit::Mode::Command);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
