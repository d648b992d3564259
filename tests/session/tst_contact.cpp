// The session's contact with the unit when something stands between them:
// a login the front end refuses, a port another program holds, a port whose
// adapter is pulled and plugged back in. The operator is told why at once,
// and the session comes up as soon as the way is free.

#include "common/PortHolder.h"
#include "common/SimFixture.h"
#include "session/TermSession.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace orvel;
using orvel::modemsim::SimOptions;

Q_DECLARE_METATYPE(orvel::TerminalState)

namespace {

// A front end with a window: what it is told is recorded; it is shown, so
// that the session tells it and keeps seeking contact.
class RecordingFront : public SessionFront
{
public:
    bool frontVisible() const override { return true; }
    void tell(const QString &text) override { told << text; }
    QStringList told;
};

struct Rig
{
    explicit Rig(const SimOptions &options = {}) : fixture(options), session(fixture.settings)
    {
        session.setFront(&front);
        QObject::connect(&session, &TermSession::popUp, &session,
                         [this](const QString &text) { popUps << text; });
        QObject::connect(&session, &TermSession::contactLost, &session,
                         [this](const QTime &, const QString &text) { lost << text; });
    }
    ~Rig()
    {
        QCoro::waitFor(session.Close());
        session.setFront(nullptr);
    }

    SimFixture fixture;
    RecordingFront front;
    TermSession session;
    QStringList popUps;
    QStringList lost;
};

// Slower than the login's ten seconds: the operator takes this long to type.
constexpr int SlowTypingMs = 10600;

} // namespace

class TestContact : public QObject
{
    Q_OBJECT

private slots:
    void refusedLoginIsToldAndASlowRightAnswerComesUp_data();
    void refusedLoginIsToldAndASlowRightAnswerComesUp();
    void heldPortIsToldAtOnceAndRetried();
};

void TestContact::refusedLoginIsToldAndASlowRightAnswerComesUp_data()
{
    QTest::addColumn<bool>("lan");
    QTest::newRow("serial") << false;
    QTest::newRow("LAN") << true;
}

// A wrong stored password: the front end refuses it, the operator is asked
// and declines. The pop-up says what the front end said, nothing speaks of a
// lost contact or a busy port, and nothing logs in again by itself (which
// would ask again). Terminal MMI then logs in; the operator takes longer than
// the login's time limits to type the right password, and the session comes
// up all the same, at once.
void TestContact::refusedLoginIsToldAndASlowRightAnswerComesUp()
{
    QFETCH(bool, lan);
    SimOptions o;
    o.frontOnPty = !lan;
    o.frontRetrySeconds = 0.3;
    Rig r(o);
    Settings &settings = r.fixture.settings;
    if (lan) {
        QVERIFY(r.fixture.sim.listenFrontTcp(0));
        settings.setLan(true);
        settings.setLanAddress(QStringLiteral("127.0.0.1"));
        settings.WriteSetting(QStringLiteral("config"), QStringLiteral("erbport"),
                              QString::number(r.fixture.sim.frontTcp()->port()));
    }
    settings.setErbAccess(true);
    QVERIFY(settings.setPassword(QStringLiteral("wrong")));
    int asked = 0;
    r.session.link().loginPasswordPrompt = [&asked](const QString &,
                                                    const QString &) -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    };

    QCoro::waitFor(r.session.Start());
    QTRY_VERIFY_WITH_TIMEOUT(!r.session.lastDetection().isEmpty(), 15000);
    QCOMPARE(asked, 1);
    QCOMPARE(r.session.state(), TerminalState::NoContact);
    QCOMPARE(r.popUps, QStringList{QStringLiteral(
                           "Login refused: \"Login incorrect\"|Mode > Terminal MMI logs in again")});
    QVERIFY2(r.front.told.isEmpty(), qPrintable(r.front.told.join(QLatin1Char('\n'))));
    QVERIFY(!r.session.watchdogTimer().isActive());

    r.popUps.clear();
    QElapsedTimer answered;
    r.session.link().loginPasswordPrompt = [&](const QString &, const QString &) -> std::optional<QString> {
        ++asked;
        QTest::qWait(SlowTypingMs);
        answered.start();
        return QStringLiteral("hovra-erb");
    };
    r.session.state_await_hml_intro();
    QTRY_VERIFY_WITH_TIMEOUT(answered.isValid(), SlowTypingMs + 5000);
    QTRY_COMPARE_WITH_TIMEOUT(r.session.state(), TerminalState::Session, 5000);
    QVERIFY2(answered.elapsed() < 4000, qPrintable(QString::number(answered.elapsed())));
    QCOMPARE(asked, 2);
    QVERIFY2(r.popUps.isEmpty(), qPrintable(r.popUps.join(QLatin1Char('\n'))));
    QCOMPARE(settings.password(), QStringLiteral("hovra-erb"));
}

// Another program holds the port (its lock file names a live process): the
// pop-up and the contact status say so at once, naming the holder, and the
// port is tried again until it is free, when the session comes up by itself.
void TestContact::heldPortIsToldAtOnceAndRetried()
{
    Rig r;
    auto holder = std::make_unique<PortHolder>(r.fixture.sim.pty()->devicePath());
    const QString held = QStringLiteral("Held by porthold (process %1)").arg(holder->process.processId());
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(r.session.Start());
    QTRY_VERIFY_WITH_TIMEOUT(!r.popUps.isEmpty(), 3000);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(r.session.lastDetection(), QStringLiteral("busy"));
    QVERIFY2(r.popUps.first().endsWith(held), qPrintable(r.popUps.first()));
    QVERIFY(!r.lost.isEmpty());
    QCOMPARE(r.lost.last(), r.popUps.first());

    // Still held a while later: still told, nothing else happened.
    QTest::qWait(1500);
    QVERIFY(r.session.state() != TerminalState::Session);
    QVERIFY(r.fixture.unit().received().isEmpty());

    holder.reset();
    QElapsedTimer freed;
    freed.start();
    QTRY_COMPARE_WITH_TIMEOUT(r.session.state(), TerminalState::Session, 10000);
    QVERIFY2(freed.elapsed() < 5000, qPrintable(QString::number(freed.elapsed())));
}

QTEST_GUILESS_MAIN(TestContact)
#include "tst_contact.moc"
