// The bulletin log's safeguards in the terminal window, against a unit that
// asks for its PIN: no key of the log reaches a PIN entry, no check does
// anything outside the screen session, "Show GPS " toggles the label and the
// setting, and coming to the front shows what the settings say.

#include "TerminalFixture.h"

#include "modemsim/SimSession.h"
#include "session/BulletinLog.h"
#include "settings/Settings.h"

#include <QDir>
#include <QTimer>

using namespace termtest;

Q_DECLARE_METATYPE(orvel::TerminalState)

namespace {

QStringList logsIn(const SimFixture &f)
{
    return QDir(f.dir.path()).entryList({QStringLiteral("Blog*.txt")});
}

// A log is due at the next check: logging on, the last one long ago.
void makeLogDue(Settings &settings)
{
    settings.setLoggingActive(true);
    settings.WriteSetting(QStringLiteral("logging"), QStringLiteral("interval"), QStringLiteral("5"));
    settings.setLoggingLastTime(QStringLiteral("2026-01-01T00:00:00"));
}

// Long enough for the log's pop-up and its first keys, 0.3 s apart.
constexpr int FirstKeysMs = 1500;

} // namespace

class TestTermBulletin : public QObject
{
    Q_OBJECT

private slots:
    void pinEntryGetsNoKeys();
    void nothingOutsideTheSession_data();
    void nothingOutsideTheSession();
    void showGpsToggles();
    void comingToTheFrontShowsTheSettings();
};

// The unit shows its PIN entry: a due log is not written, and not one key
// goes to the unit, which would type the log's digits into the PIN and try
// it. Once the PIN was entered, the same check writes the log.
void TestTermBulletin::pinEntryGetsNoKeys()
{
    SimOptions o;
    o.pinCode = "4711";
    Terminal t(o);
    WAIT_FOR_SESSION(t);
    QTRY_VERIFY_WITH_TIMEOUT(t.screen().displayLine(3).contains(QLatin1String("PIN")), 5000);
    Settings &settings = t.fixture.settings;
    makeLogDue(settings);
    const QByteArray before = t.unit().received();

    t.window->LogCheck();
    QTest::qWait(FirstKeysMs);
    QCOMPARE(t.unit().received(), before);
    QCOMPARE(t.unit().session().pinKeys(), 0);
    QCOMPARE(t.unit().session().pinFailures(), 0);
    QVERIFY(logsIn(t.fixture).isEmpty());
    QCOMPARE(settings.loggingLastTime(), QStringLiteral("2026-01-01T00:00:00"));
    QVERIFY(!t.screen().popUpLine(0).contains(QLatin1String("Generating Test Logs")));
    QVERIFY(Child<QTimer>(*t.window, QStringLiteral("logCheck"))->isActive());

    // The operator enters the PIN; the idle screen follows.
    for (const char digit : QByteArray("4711"))
        t.session.keys().SendKey(digit);
    t.session.keys().SendSoftKey(1);
    QTRY_VERIFY_WITH_TIMEOUT(t.unit().session().pinAccepted(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!t.screen().displayLine(3).contains(QLatin1String("PIN")), 10000);
    t.window->LogCheck();
    QTRY_COMPARE_WITH_TIMEOUT(logsIn(t.fixture).size(), 1, 30000);
    QCOMPARE(t.unit().session().pinFailures(), 0);
}

void TestTermBulletin::nothingOutsideTheSession_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<TerminalState>("state");
    QTest::newRow("offline") << "mnuOffline" << TerminalState::Offline;
    // The console would take the log's keys as typed commands.
    QTest::newRow("AT mode") << "mnuAtMode" << TerminalState::AtMode;
}

// A check outside the screen session asks nothing (not even whether a log is
// due, which would store the time of a first check), sends nothing and
// writes nothing; the check runs on.
void TestTermBulletin::nothingOutsideTheSession()
{
    QFETCH(QString, mode);
    QFETCH(TerminalState, state);
    Terminal t;
    WAIT_FOR_SESSION(t);
    menuEntry(*t.window, mode)->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), state);
    Settings &settings = t.fixture.settings;
    settings.setLoggingActive(true);
    settings.setLoggingLastTime(QString());
    t.unit().clearReceived();

    t.window->LogCheck();
    QTest::qWait(FirstKeysMs);
    QVERIFY2(t.unit().received().isEmpty(), t.unit().received().constData());
    QVERIFY(settings.loggingLastTime().isEmpty());
    QVERIFY(logsIn(t.fixture).isEmpty());
    QVERIFY(Child<QTimer>(*t.window, QStringLiteral("logCheck"))->isActive());
}

// "Show GPS " twice: the label goes and comes back, the setting follows it
// ("no", then "yes"), and so does the check mark.
void TestTermBulletin::showGpsToggles()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    Settings &settings = t.fixture.settings;
    QAction *entry = menuEntry(*t.window, "mnuShowGps");
    auto *label = Child<QLabel>(t.screen(), QStringLiteral("lblGps"));
    QVERIFY(label->isVisible());
    QVERIFY(entry->isChecked());

    entry->trigger();
    QVERIFY(!label->isVisible());
    QVERIFY(!entry->isChecked());
    QVERIFY(!settings.showGps());
    QCOMPARE(settings.ReadSetting(QStringLiteral("config"), QStringLiteral("showgps"), QString()),
             QStringLiteral("no"));

    entry->trigger();
    QVERIFY(label->isVisible());
    QVERIFY(entry->isChecked());
    QCOMPARE(settings.ReadSetting(QStringLiteral("config"), QStringLiteral("showgps"), QString()),
             QStringLiteral("yes"));
}

// Whenever the window comes to the front, the GPS label and its check mark
// follow the stored setting (changed meanwhile by hand or by another copy
// of the program), the trace entry's mark follows the trace, and a stopped
// check starts again.
void TestTermBulletin::comingToTheFrontShowsTheSettings()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    Settings &settings = t.fixture.settings;
    QAction *entry = menuEntry(*t.window, "mnuShowGps");
    auto *label = Child<QLabel>(t.screen(), QStringLiteral("lblGps"));
    auto *check = Child<QTimer>(*t.window, QStringLiteral("logCheck"));
    QVERIFY(label->isVisible());

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    settings.WriteSetting(QStringLiteral("config"), QStringLiteral("showgps"), QStringLiteral("no"));
    menuEntry(*t.window, "mnuTrace")->setChecked(true); // no trace runs
    check->stop();
    // Nothing changes while another window is in front.
    QVERIFY(label->isVisible());

    t.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    QTRY_VERIFY(!label->isVisible());
    QVERIFY(!entry->isChecked());
    QVERIFY(!menuEntry(*t.window, "mnuTrace")->isChecked());
    QVERIFY(check->isActive());

    // And back: "yes" in the file shows the label again at the next activation.
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    settings.WriteSetting(QStringLiteral("config"), QStringLiteral("showgps"), QStringLiteral("yes"));
    t.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    QTRY_VERIFY(label->isVisible());
    QVERIFY(entry->isChecked());
}

QTEST_MAIN(TestTermBulletin)
#include "tst_termbulletin.moc"
