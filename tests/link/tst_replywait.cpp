#include "common/SimFixture.h"
#include "link/Await.h"
#include "link/LinkChannel.h"
#include "link/ReplyWait.h"
#include "link/SerialPorts.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace orvel;

namespace {

// The dialogue's steps driven by plain sleeps in the event loop instead of
// the awaited pauses: whatever the job machinery does, the steps alone give
// the same bytes and results.
ReplyResult steppedWithSleeps(LinkChannel &link, const ReplyRequest &request)
{
    ReplyDialogue dialogue(link, request);
    while (const std::optional<double> wait = dialogue.nextWait()) {
        QTest::qWait(int(*wait * 1000.0 + 0.5));
        dialogue.step();
    }
    return dialogue.result();
}

// The command the simulated unit answers as each row's script says.
const QByteArray TestCommand = "AT+RWTEST\r\n";

// One piece of the unit's answer, sent this long after the command arrived.
struct Piece
{
    int afterMs = 0;
    QByteArray bytes;
};

// How the unit answers the test command.
struct Script
{
    int answerOnArrival = 1; // which arrival of the command is answered; 0: none
    QList<Piece> pieces;
};

Script answers(const QByteArray &reply)
{
    return {1, {{0, reply}}};
}

Script silent()
{
    return {0, {}};
}

ReplyRequest ask(std::vector<ReplyPattern> patterns, double pollSeconds, int polls)
{
    ReplyRequest r;
    r.command = TestCommand;
    r.patterns = std::move(patterns);
    r.pollSeconds = pollSeconds;
    r.polls = polls;
    return r;
}

using P = ReplyPattern;

struct Rig
{
    Rig() : link(fixture.settings) {}
    SimFixture fixture;
    LinkChannel link;
    qsizetype receivedBefore = 0; // what the unit got before the row began
};

} // namespace

Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(orvel::ReplyRequest)

class TestReplyWait : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialogue_data();
    void dialogue() { runDialogue(false); }
    // The same table awaited by a job: the same result, bytes and polls.
    void awaitedDialogue_data() { dialogue_data(); }
    void awaitedDialogue() { runDialogue(true); }
    void cancelEndsAnAwaitedReply();
    void awaitedByte_data();
    void awaitedByte();
    void cancelEndsAPause();

private:
    void runDialogue(bool awaited);

    std::unique_ptr<Rig> m_rig;
    Script m_script;
    int m_pollsDone = 0;       // polls that did not end the wait so far
    QList<int> m_arrivalPolls; // m_pollsDone at each arrival of the command
};

void TestReplyWait::init()
{
    m_rig = std::make_unique<Rig>();
    m_script = {};
    m_pollsDone = 0;
    m_arrivalPolls.clear();
    LinkChannel &link = m_rig->link;
    ApplySerialSettings(link, m_rig->fixture.settings);
    QCoro::waitFor(link.LinkClose());
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    QVERIFY(link.serialOpen());
    // Without the echo the collected text is the answer alone.
    link.LinkSend("ate0\r\n");
    QTRY_VERIFY(link.rx().peek().contains("OK"));
    link.RxDiscard();
    auto &unit = m_rig->fixture.unit();
    m_rig->receivedBefore = unit.received().size();
    unit.addCommand(TestCommand.trimmed(), [this, &unit](const QByteArray &) {
        m_arrivalPolls << m_pollsDone;
        if (m_arrivalPolls.size() != m_script.answerOnArrival)
            return;
        for (const Piece &piece : std::as_const(m_script.pieces))
            QTimer::singleShot(piece.afterMs, &unit, [&unit, bytes = piece.bytes] { unit.send(bytes); });
    });
}

void TestReplyWait::cleanup()
{
    m_rig.reset();
}

void TestReplyWait::dialogue_data()
{
    QTest::addColumn<ReplyRequest>("request");
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("matched");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("polls");               // 0: as the answer's timing makes it
    QTest::addColumn<QByteArray>("unitReceived"); // everything the unit got
    QTest::addColumn<QList<int>>("arrivalPolls"); // polls done when each command arrived
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<QByteArray>("partial"); // text seen after some earlier poll

    const QByteArray once = TestCommand;
    const QList<int> first{0};
    const int none = ReplyResult::NoMatch;

    // Patterns and their order.
    QTest::newRow("first pattern") << ask({P::wildcard("*OK*"), P::wildcard("*ERROR*")}, 0.05, 20)
                                   << answers("\r\nOK\r\n") << 0 << QByteArray("\r\nOK\r\n") << 0 << once
                                   << first << false << QByteArray();
    QTest::newRow("later pattern when the earlier miss")
        << ask({P::wildcard("*OK*"), P::wildcard("*ERROR*")}, 0.05, 20) << answers("\r\nERROR\r\n") << 1
        << QByteArray("\r\nERROR\r\n") << 0 << once << first << false << QByteArray();
    QTest::newRow("both match: the first listed wins")
        << ask({P::wildcard("*PWDISALLOWED*"), P::wildcard("*DISALLOWED*")}, 0.05, 20)
        << answers("\r\nPWDISALLOWED\r\n") << 0 << QByteArray("\r\nPWDISALLOWED\r\n") << 0 << once << first
        << false << QByteArray();
    QTest::newRow("both match: order, not length, decides")
        << ask({P::wildcard("*DISALLOWED*"), P::wildcard("*PWDISALLOWED*")}, 0.05, 20)
        << answers("\r\nPWDISALLOWED\r\n") << 0 << QByteArray("\r\nPWDISALLOWED\r\n") << 0 << once << first
        << false << QByteArray();
    QTest::newRow("wildcard spans the whole text, a reply text is searched")
        << ask({P::wildcard("OK"), P::contains("OK")}, 0.05, 20) << answers("\r\nOK\r\n") << 1
        << QByteArray("\r\nOK\r\n") << 0 << once << first << false << QByteArray();
    QTest::newRow("holding pattern keeps the later ones out until the count")
        << ask({P::wildcard("*ERROR*").keepWaiting(), P::wildcard("*OK*")}, 0.02, 5)
        << answers("\r\nERROR\r\nOK\r\n") << none << QByteArray("\r\nERROR\r\nOK\r\n") << 5 << once << first
        << false << QByteArray();
    QTest::newRow("holding pattern that misses lets the later decide")
        << ask({P::wildcard("*ERROR*").keepWaiting(), P::wildcard("*PROTOCOL*")}, 0.05, 20)
        << answers("\r\nPROTOCOL 2\r\n") << 1 << QByteArray("\r\nPROTOCOL 2\r\n") << 0 << once << first
        << false << QByteArray();

    // Letter case.
    QTest::newRow("folded: lower-case answer")
        << ask({P::wildcard("*OK*")}, 0.05, 20) << answers("\r\nok\r\n") << 0 << QByteArray("\r\nok\r\n") << 0
        << once << first << false << QByteArray();
    QTest::newRow("folded: lower-case pattern")
        << ask({P::contains("<config active>")}, 0.05, 20) << answers("<CONFIG ACTIVE>\r\n") << 0
        << QByteArray("<CONFIG ACTIVE>\r\n") << 0 << once << first << false << QByteArray();
    QTest::newRow("case kept: other case misses")
        << ask({P::wildcard("*OK*").caseSensitive(), P::contains("<hml>").caseSensitive()}, 0.02, 4)
        << answers("\r\nok <HML>\r\n") << none << QByteArray("\r\nok <HML>\r\n") << 4 << once << first
        << false << QByteArray();
    QTest::newRow("case kept: same case matches")
        << ask({P::wildcard("*OK*").caseSensitive(), P::wildcard("*<hml>*").caseSensitive()}, 0.05, 20)
        << answers("x<hml><Sig>1</hml>") << 1 << QByteArray("x<hml><Sig>1</hml>") << 0 << once << first
        << false << QByteArray();

    // Giving up.
    QTest::newRow("no answer: exactly the give-up count")
        << ask({P::wildcard("*OK*")}, 0.02, 7) << silent() << none << QByteArray() << 7 << once << first
        << false << QByteArray();
    {
        ReplyRequest r = ask({P::wildcard("*OK*")}, 0.02, 3);
        r.command.clear();
        QTest::newRow("listening only sends nothing")
            << r << silent() << none << QByteArray() << 3 << QByteArray() << QList<int>() << false
            << QByteArray();
    }

    // Resending.
    {
        ReplyRequest r = ask({P::wildcard("*OK*")}, 0.1, 8);
        r.resend = {{3}, TestCommand, [this] { m_rig->link.SendCancel(); }, 0.05};
        QTest::newRow("resend after the asked poll, cancel first")
            << r << Script{2, {{0, "\r\nOK\r\n"}}} << 0 << QByteArray("\r\nOK\r\n") << 0
            << QByteArray(TestCommand + '\x18' + TestCommand) << QList<int>{0, 3} << false << QByteArray();
    }
    {
        ReplyRequest r = ask({P::wildcard("*OK*")}, 0.05, 6);
        r.resend = {{2, 4, 6}, TestCommand, {}};
        QTest::newRow("resends at each asked poll, none after the last")
            << r << silent() << none << QByteArray() << 6
            << QByteArray(TestCommand + TestCommand + TestCommand) << QList<int>{0, 2, 4} << false
            << QByteArray();
    }

    // Data in pieces.
    QTest::newRow("answer in pieces across polls")
        << ask({P::wildcard("*PROTOCOL*")}, 0.05, 40) << Script{1, {{0, "\r\nPRO"}, {400, "TOCOL 2\r\n"}}}
        << 0 << QByteArray("\r\nPROTOCOL 2\r\n") << 0 << once << first << false << QByteArray("\r\nPRO");

    // The overall time limit.
    {
        ReplyRequest r = ask({P::wildcard("*OK*")}, 30, 3);
        r.timeLimitSeconds = 0.3;
        QTest::newRow("limit cuts a long poll short")
            << r << silent() << none << QByteArray() << 1 << once << first << true << QByteArray();
    }
    {
        ReplyRequest r = ask({P::wildcard("*OK*")}, 0.05, 3);
        r.missPauseSeconds = 30;
        r.resend = {{1}, TestCommand, {}};
        r.timeLimitSeconds = 1;
        QTest::newRow("limit cuts the pause: one last look, no resend")
            << r << silent() << none << QByteArray() << 2 << once << first << true << QByteArray();
    }
    {
        ReplyRequest r = ask({P::wildcard("*OK*")}, 0.05, 20);
        r.timeLimitSeconds = 30;
        QTest::newRow("answer within the limit")
            << r << answers("\r\nOK\r\n") << 0 << QByteArray("\r\nOK\r\n") << 0 << once << first << false
            << QByteArray();
    }
}

void TestReplyWait::runDialogue(bool awaited)
{
    QFETCH(ReplyRequest, request);
    QFETCH(Script, script);
    QFETCH(int, matched);
    QFETCH(QByteArray, text);
    QFETCH(int, polls);
    QFETCH(QByteArray, unitReceived);
    QFETCH(QList<int>, arrivalPolls);
    QFETCH(bool, timedOut);
    QFETCH(QByteArray, partial);

    m_script = script;
    QList<QByteArray> seenAfterPolls;
    request.afterPoll = [&](const ReplyResult &soFar) {
        [&] { QCOMPARE(soFar.polls, m_pollsDone + 1); }();
        m_pollsDone = soFar.polls;
        seenAfterPolls << soFar.text;
        return 0.0;
    };

    const ReplyResult result =
        awaited ? QCoro::waitFor(AwaitReply(m_rig->link, request)) : steppedWithSleeps(m_rig->link, request);

    QCOMPARE(result.matched, matched);
    QCOMPARE(result.answered(), matched != ReplyResult::NoMatch);
    QCOMPARE(result.text, text);
    QCOMPARE(result.timedOut, timedOut);
    if (polls > 0)
        QCOMPARE(result.polls, polls);
    else
        QVERIFY2(result.polls >= 1 && result.polls < request.polls,
                 qPrintable(QString::number(result.polls)));
    // The hook sees every poll but the one that ended the wait.
    QCOMPARE(seenAfterPolls.size(), result.answered() ? result.polls - 1 : result.polls);
    if (!partial.isEmpty())
        QVERIFY2(seenAfterPolls.contains(partial), seenAfterPolls.join('|').constData());
    // Whatever the wait sent must be seen by the unit, even if sent last.
    QTest::qWait(200);
    QCOMPARE(m_rig->fixture.unit().received().mid(m_rig->receivedBefore), unitReceived);
    QCOMPARE(m_arrivalPolls, arrivalPolls);
}

// A job cancelled while it awaits the unit's answer: the wait ends at once,
// abandoned, and nothing more goes out (no resend, though one was due).
void TestReplyWait::cancelEndsAnAwaitedReply()
{
    m_script = silent();
    ReplyRequest request = ask({P::wildcard("*OK*")}, 0.2, 50);
    request.resend = {{2, 3, 4}, TestCommand, {}};
    JobControl control;
    QTimer::singleShot(100, &control, &JobControl::cancel);
    const ReplyResult result = QCoro::waitFor(AwaitReply(m_rig->link, request, &control));
    QVERIFY(result.abandoned);
    QVERIFY(!result.answered());
    QCOMPARE(result.polls, 0);
    QTest::qWait(500);
    QCOMPARE(m_rig->fixture.unit().received().mid(m_rig->receivedBefore), TestCommand);
}

void TestReplyWait::awaitedByte_data()
{
    QTest::addColumn<QString>("event"); // what happens while the job awaits
    QTest::addColumn<int>("byte");      // -1: none comes back
    QTest::newRow("a byte arrives") << QStringLiteral("byte") << 0x06;
    QTest::newRow("the time limit passes") << QStringLiteral("nothing") << -1;
    QTest::newRow("the link closes") << QStringLiteral("close") << -1;
    QTest::newRow("the job is cancelled") << QStringLiteral("cancel") << -1;
}

// One byte with a time limit, as the upload awaits its acknowledgements: it
// comes back with the byte, or with nothing as soon as none can come.
void TestReplyWait::awaitedByte()
{
    QFETCH(QString, event);
    QFETCH(int, byte);
    LinkChannel &link = m_rig->link;
    JobControl control;
    if (event == QLatin1String("byte"))
        QTimer::singleShot(50, &m_rig->fixture.unit(), [this] { m_rig->fixture.unit().send("\x06"); });
    else if (event == QLatin1String("close"))
        QTimer::singleShot(50, &link, [&link] { link.LinkClose(); });
    else if (event == QLatin1String("cancel"))
        QTimer::singleShot(50, &control, &JobControl::cancel);
    const int limitMs = event == QLatin1String("nothing") ? 200 : 60000;
    const std::optional<quint8> got = QCoro::waitFor(AwaitByte(link, limitMs, &control));
    QCOMPARE(got.has_value(), byte >= 0);
    if (got)
        QCOMPARE(int(*got), byte);
    // A byte already waiting comes at once, even for a cancelled job.
    if (event == QLatin1String("cancel")) {
        link.rx().RxAppend("\x15");
        QCOMPARE(QCoro::waitFor(AwaitByte(link, 0, &control)), std::optional<quint8>(0x15));
    }
}

void TestReplyWait::cancelEndsAPause()
{
    JobControl control;
    bool ran = false;
    QTimer::singleShot(50, &control, &JobControl::cancel);
    // Were the pause not cut short, waitFor would hold this test for an hour.
    ran = QCoro::waitFor(Pause(3600, &control));
    QVERIFY(!ran);
    QVERIFY(!QCoro::waitFor(Pause(0, &control))); // cancelled before it began
    JobControl other;
    QVERIFY(QCoro::waitFor(Pause(0.01, &other)));
}

QTEST_GUILESS_MAIN(TestReplyWait)
#include "tst_replywait.moc"
