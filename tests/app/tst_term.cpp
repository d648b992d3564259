#include "app/TerminalFixture.h"
#include "common/Child.h"
#include "link/ui/ConnectionPanel.h"
#include "phonebook/ui/frmBook.h"
#include "testif/ui/ConsoleBox.h"

#include <QAction>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orvel;

using orvel::modemsim::HmlPacket;
using orvel::modemsim::SimOptions;

using namespace termtest;
using orvel::testing::ScriptedDialogs;
using Kind = ScriptedDialogs::Kind;

namespace {

// A job on the borrowed link, as the Device Manager's or the phone book's:
// it holds the link until it is cancelled, then ends its loan.
struct HeldLink
{
    bool running = false;
    bool ended = false;
};

QCoro::Task<> holdTheLink(TermSession &session, HeldLink &held)
{
    std::unique_ptr<LinkLoan> loan =
        co_await session.borrowLink(TerminalState::DeviceManager, LoanEnd::RestartIfSessionBefore);
    JobControl control;
    loan->holdJob(&control);
    held.running = true;
    const bool paused = co_await Pause(60, &control);
    Q_UNUSED(paused);
    held.running = false;
    held.ended = true;
}

} // namespace

class TestTerm : public QObject
{
    Q_OBJECT

private slots:
    void phoneBookFromBookMode();
    void phoneBookClearAsksFirst_data();
    void phoneBookClearAsksFirst();
    void startUpReachesSession();
    void noContactAndWatchdogRestart();
    void silentSessionIsRestartedByWatchdog();
    void lostPortIsShownAndComesBack();
    void offlineIsSaid();
    void bulletinLogFromTheUnit();
    void shutdownTakesWindowOffline();
    void checkSpeedAtStart_data();
    void checkSpeedAtStart();
    void restartThroughTerminalMmi();
    void sessionOutlivesItsWindow();
    void unfreezeBeforeText();
    void textWaitsForPaint();
    void choiceHidesMenu();
    void screenChangeAfterMenuHidesIt();
    void statusIndicators();
    void tableCurrentLineIsHighlighted();
    void zoomScalesTheScreen();
    void closingCancelsTheUnitsScreen();
    void portTwiceFromSessionRestarts();
    void atModeFromOfflineEndsOffline();
    void panelModesNeedTheLink();
    void modesWaitWhileAJobHoldsTheLink();
    void closingDuringAJobAsksFirst_data();
    void closingDuringAJobAsksFirst();
    void testInterfaceFromSessionAndBack();
    void telnetMenu();
    void telnetMenuSwitchesUnits();
    void unitInUseIsTakenOverOnlyWhenTheOperatorSays_data();
    void unitInUseIsTakenOverOnlyWhenTheOperatorSays();
    void refusedKeyFileIsToldInTheWindow();
    void deviceManagerBorrowsTheLink_data();
    void deviceManagerBorrowsTheLink();
};

void TestTerm::startUpReachesSession()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    QVERIFY(t.prompts().isEmpty());
    QVERIFY(t.window->windowTitle().startsWith(QLatin1String("Hovra Wenta ")));
    // The device named in the settings, not a port number.
    QCOMPARE(t.screen().statusLabel("lblPort")->text(), QStringLiteral("modem-pty"));
    QVERIFY(menuEntry(*t.window, "mnuTerminal")->isChecked());
    QVERIFY(t.session.watchdogTimer().isActive());
    // The unit's first screen and status arrive and are drawn.
    QTRY_VERIFY_WITH_TIMEOUT(t.screen().menuShown() || !t.screen().displayLine(0).trimmed().isEmpty(), 5000);
    QTRY_VERIFY(t.screen().statusLabel("lblTime")->isVisible());
    QVERIFY(t.screen().statusLabel("lblsim")->isVisible());
}

void TestTerm::noContactAndWatchdogRestart()
{
    SimOptions o;
    o.silent = true;
    Terminal t(o);
    QTRY_COMPARE_WITH_TIMEOUT(t.session.state(), TerminalState::NoContact, 10000);
    QCOMPARE(t.prompts(), QStringList{QStringLiteral("No contact - please check connections")});
    QVERIFY(t.session.watchdogTimer().isActive());
    const qsizetype asked = t.unit().received().count("at+gmm");

    // No data for a watchdog period: the link is reset and detection runs again.
    t.session.watchdogTimer().setInterval(300);
    QTRY_VERIFY_WITH_TIMEOUT(t.unit().received().count("at+gmm") > asked, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(t.screen().popUpLine(0), QStringLiteral("No response."), 10000);
    QCOMPARE(t.screen().popUpLine(1), QStringLiteral("Check connection to modem"));
    QCOMPARE(t.session.state(), TerminalState::NoContact);
}

void TestTerm::silentSessionIsRestartedByWatchdog()
{
    SimOptions o;
    o.silentAfter = 0.5;
    Terminal t(o);
    WAIT_FOR_SESSION(t);
    t.session.watchdogTimer().setInterval(1500);
    t.session.watchdogTimer().start();
    // The unit fell silent: the watchdog restarts, detection finds nobody.
    QTRY_COMPARE_WITH_TIMEOUT(t.session.state(), TerminalState::NoContact, 15000);
    QCOMPARE(t.screen().popUpLine(0), QStringLiteral("No response."));
}

void TestTerm::shutdownTakesWindowOffline()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    QVERIFY(t.session.link().serialOpen());
    t.unit().send(HmlPacket("<Shutdown>"));
    QTRY_COMPARE_WITH_TIMEOUT(t.session.state(), TerminalState::Offline, 5000);
    QVERIFY(t.settle());
    QVERIFY(!t.session.link().serialOpen());
    QVERIFY(!t.session.watchdogTimer().isActive());
    QVERIFY(!menuEntry(*t.window, "mnuTerminal")->isChecked());
    QVERIFY(!t.screen().statusLabel("lblsim")->isVisible());
}

void TestTerm::checkSpeedAtStart_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<TerminalState>("state");
    QTest::newRow("yes") << true << TerminalState::NoContact;
    QTest::newRow("no") << false << TerminalState::Connecting;
}

void TestTerm::checkSpeedAtStart()
{
    QFETCH(bool, answer);
    QFETCH(TerminalState, state);
    SimOptions o;
    o.garbled = true;
    Terminal t(o, answer);
    QTRY_COMPARE_WITH_TIMEOUT(t.prompts(),
                              QStringList{QStringLiteral("Bad response - try and autodetect modem?")}, 10000);
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), state);
    QVERIFY(!t.session.watchdogTimer().isActive());
}

void TestTerm::restartThroughTerminalMmi()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    const qsizetype starts = t.unit().received().count("AT+WHOVRASTARTHMLB");
    menuEntry(*t.window, "mnuTerminal")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), TerminalState::Session); // the restart ran to its end
    QVERIFY(t.unit().received().count("AT+WHOVRASTARTHMLB") > starts);
}

// The window only draws the session: taking it away leaves the session
// running on the unit, and a new window on it draws what arrives next.
void TestTerm::sessionOutlivesItsWindow()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    t.stream(HmlPacket("<TextScreen>") + "\x1b[2;2HBefore the window" + HmlPacket("<Paint>") + "\x1b[3;1H ");
    QCOMPARE(t.screen().displayLine(0).trimmed(), QStringLiteral("Before the window"));
    t.window.reset();
    QCOMPARE(t.session.state(), TerminalState::Session);
    QVERIFY(t.session.link().linkIsOpen());
    QVERIFY(t.session.watchdogTimer().isActive());

    // The new window draws the screen as the session has it, then what comes.
    t.window = std::make_unique<frmTerm>(t.fixture.settings, t.session);
    t.window->closeSession = [&t] { return t.session.Close(); };
    QVERIFY(menuEntry(*t.window, "mnuTerminal")->isChecked());
    QCOMPARE(t.screen().displayLine(0).trimmed(), QStringLiteral("Before the window"));
    t.stream(HmlPacket("<TextScreen>") + "\x1b[2;2HAfter the window" + HmlPacket("<Paint>") + "\x1b[3;1H ");
    QTRY_COMPARE(t.screen().displayLine(0).trimmed(), QStringLiteral("After the window"));
    QCOMPARE(t.session.state(), TerminalState::Session);
}

void TestTerm::unfreezeBeforeText()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    t.session.setDisplayFrozen(true);
    // One arrival unfreezes the display and paints: the text is drawn.
    t.stream(HmlPacket("<TextScreen>") + "\x1b[2;2HFrozen no more" + HmlPacket("<Paint>") + "\x1b[3;1H ");
    QTRY_COMPARE(t.screen().displayLine(0).trimmed(), QStringLiteral("Frozen no more"));
    QVERIFY(!t.session.displayFrozen());
}

void TestTerm::textWaitsForPaint()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    const QString before = t.screen().displayLine(0);
    t.stream(HmlPacket("<TextScreen>") + "\x1b[2;2HPainted");
    QCOMPARE(t.screen().displayLine(0), before); // the screen is not finished: nothing drawn
    t.stream(HmlPacket("<Paint>"));
    t.stream("\x1b[3;2HSecond row");
    QCOMPARE(t.screen().displayLine(0).trimmed(), QStringLiteral("Painted"));
    QCOMPARE(t.screen().displayLine(1).trimmed(), QStringLiteral("Second row"));
}

void TestTerm::choiceHidesMenu()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    const QByteArray menu = HmlPacket("<MenuScreen>", "<Title>Main<1>001Calls|5<2>002Setup|8<INDEXLINE>1");
    const QByteArray choice = HmlPacket("<ChoiceScreen>", "<Title>Language<7>English<8>Dansk<INDEXLINE>8");
    t.stream(menu);
    QTRY_VERIFY(t.screen().menuShown());
    QCOMPARE(t.screen().menuTitle(), QStringLiteral("Main"));
    t.stream(choice);
    QVERIFY(!t.screen().menuShown());
    QVERIFY(t.screen().choiceShown());
    QCOMPARE(t.screen().choiceTitle(), QStringLiteral("Language"));
    QCOMPARE(t.screen().choiceList()->count(), 2);
    QCOMPARE(t.screen().choiceList()->currentRow(), 1);
}

void TestTerm::screenChangeAfterMenuHidesIt()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    t.stream(HmlPacket("<MenuScreen>", "<Title>Main<1>001Calls|5<INDEXLINE>1") +
             HmlPacket("<CloseMenuScreen>"));
    // Nor does the menu come back once its paced drawing is over.
    QTest::qWait(200);
    QVERIFY(!t.screen().menuShown());
    // A menu alone stays, with its entries, the exit entry first.
    t.stream(HmlPacket("<MenuScreen>", "<Title>Main<1>001Calls|5<INDEXLINE>1"));
    QTRY_VERIFY(t.screen().menuShown());
    QCOMPARE(t.screen().menuList()->item(0)->text(), QStringLiteral("Exit Menu"));
    QCOMPARE(t.screen().menuList()->item(1)->text(), QStringLiteral("1. Calls"));
    // Soft keys are blank while a menu shows (once its drawing is done).
    QTRY_VERIFY(!t.screen().softKey(0)->isEnabled());
}

void TestTerm::statusIndicators()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    t.stream(HmlPacket("<Spotinfo>", "global beam, spot beam failed") + HmlPacket("<PsuTemp>", " ") +
             HmlPacket("<Userinfo>", "Normal user") + HmlPacket("<MsgScreen>", "Call ended|Duration 1:02|x") +
             HmlPacket("<NoSim>") + HmlPacket("<Date>", "12:00|2026.12.15|CET"));
    QCOMPARE(t.screen().statusLabel("lblSpot")->text(), QStringLiteral("SBS"));
    QVERIFY(!t.screen().statusLabel("lblTempPsu")->isVisible());
    QVERIFY(!menuEntry(*t.window, "mnuUpgrade")->isEnabled());
    QVERIFY(t.screen().popUpShown());
    QCOMPARE(t.screen().popUpLine(0), QStringLiteral("Call ended"));
    QCOMPARE(t.screen().popUpLine(1), QStringLiteral("Duration 1:02"));
    QVERIFY(!t.screen().statusLabel("lblsim")->isVisible());
    QCOMPARE(t.screen().statusLabel("lblZone")->text(), QStringLiteral("CET"));
    QVERIFY(!t.screen().statusLabel("lblTime")->toolTip().isEmpty());
    t.stream(HmlPacket("<Spotinfo>", "Spot beam 3") + HmlPacket("<Userinfo>", "Service"));
    QCOMPARE(t.screen().statusLabel("lblSpot")->text(), QStringLiteral("SPT"));
    QVERIFY(menuEntry(*t.window, "mnuUpgrade")->isEnabled());
    // The pop-up ends by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!t.screen().popUpShown(), 5000);
}

void TestTerm::tableCurrentLineIsHighlighted()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    // Menu, then "4 Channels": the unit's table marks its current line in
    // reverse video, on display line 2 with the lines before it above.
    t.screen().softKey(0)->click();
    // The menu takes the focus at the end of its paced drawing.
    QTRY_VERIFY_WITH_TIMEOUT(t.screen().menuShown() && !t.keyboard().keysPacing(), 5000);
    QTest::keyClick(t.screen().menuList(), Qt::Key_4);
    QTRY_VERIFY_WITH_TIMEOUT(t.screen().displayLine(2).contains(QLatin1String("Ch  1")), 5000);
    QCOMPARE(t.screen().displayLineHighlights(2).size(), 1);
    QCOMPARE(t.screen().displayLineHighlights(3), {});
    // Down: the next channel is current, the first one above it unmarked.
    t.screen().keyTarget()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(t.screen().displayLine(2).contains(QLatin1String("Ch  2")), 5000);
    QVERIFY(t.screen().displayLine(1).contains(QLatin1String("Ch  1")));
    const QString current = t.screen().displayLine(2);
    const QList<std::pair<int, int>> spans = t.screen().displayLineHighlights(2);
    QCOMPARE(spans.size(), 1);
    QCOMPARE(current.mid(spans[0].first, spans[0].second).trimmed(), QStringLiteral("Ch  2  51.7  lock"));
    for (int i : {0, 1, 3, 4, 5, 6})
        QCOMPARE(t.screen().displayLineHighlights(i), {});

    // Drawn: most of the marked stretch has the highlight's colour.
    QLabel *line = t.screen().displayLineLabel(2);
    const QImage drawn = line->grab().toImage();
    const QFontMetrics fm(line->font());
    const QColor highlight = line->palette().color(QPalette::Highlight);
    const int left = line->contentsRect().left() + fm.horizontalAdvance(current.left(spans[0].first));
    const int right = left + fm.horizontalAdvance(current.mid(spans[0].first, spans[0].second));
    const qreal dpr = drawn.devicePixelRatio();
    int lit = 0;
    int all = 0;
    for (int x = left; x < right; ++x) {
        for (int y = line->height() / 2 - fm.height() / 2 + 1; y < line->height() / 2 + fm.height() / 2 - 1;
             ++y) {
            ++all;
            lit += drawn.pixelColor(int(x * dpr), int(y * dpr)) == highlight ? 1 : 0;
        }
    }
    QVERIFY2(all > 0 && lit * 2 > all, qPrintable(QStringLiteral("%1 of %2").arg(lit).arg(all)));
    // Outside it, none.
    const int after = right + 4;
    QVERIFY(after >= line->width() ||
            drawn.pixelColor(int(after * dpr), int(line->height() / 2 * dpr)) != highlight);
}

void TestTerm::zoomScalesTheScreen()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    QTRY_VERIFY(menuEntry(*t.window, "mnuZoomIn")->isEnabled());
    const int before = t.screen().softKey(0)->width();
    menuEntry(*t.window, "mnuZoomIn")->trigger();
    QTRY_VERIFY(t.screen().softKey(0)->width() > before);
    menuEntry(*t.window, "mnuZoomOut")->trigger();
    QTRY_COMPARE(t.screen().softKey(0)->width(), before);
}

void TestTerm::closingCancelsTheUnitsScreen()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    Terminal::closeWindow(*t.window);
    QVERIFY(t.window->closed());
    QCOMPARE(t.session.state(), TerminalState::Closing);
    QVERIFY(!t.session.link().serialOpen());
    QCOMPARE(t.unit().mode(), orvel::modemsim::SimUnit::Mode::Command);
    // The position is stored in twips.
    QVERIFY(t.fixture.settings.ReadSetting(QStringLiteral("positions"), QStringLiteral("termtop"), {}) !=
            QString());
}

void TestTerm::portTwiceFromSessionRestarts()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    const int height = t.window->height();
    menuEntry(*t.window, "mnuPort")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), TerminalState::PortSetup);
    QVERIFY(t.session.resumeSession());
    QVERIFY(!t.session.link().serialOpen());
    QVERIFY(Child<ConnectionPanel>(*t.window, QStringLiteral("connectionPanel"))->isVisible());
    // The window grew for the auxiliary panel, which shows the page.
    QVERIFY(Child<QWidget>(*t.window, QStringLiteral("frmAux"))->isVisible());
    QTRY_VERIFY(t.window->height() > height);
    QVERIFY(menuEntry(*t.window, "mnuPort")->isChecked());
    QCOMPARE(Child<QLineEdit>(*t.window->findChild<ConnectionPanel *>(QStringLiteral("connectionPanel")),
                              QStringLiteral("txtPort"))
                 ->text(),
             QStringLiteral("com 1"));
    if (qEnvironmentVariableIsSet("ORVEL_GRAB"))
        t.window->grab().save(qEnvironmentVariable("ORVEL_GRAB"));
    // The second use leaves the panel and restarts the session, detection included.
    const qsizetype asked = t.unit().received().count("at+gmm");
    menuEntry(*t.window, "mnuPort")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), TerminalState::Session);
    QVERIFY(t.unit().received().count("at+gmm") > asked);
    QVERIFY(!Child<ConnectionPanel>(*t.window, QStringLiteral("connectionPanel"))->isVisible());
    QTRY_COMPARE(t.window->height(), height);
}

void TestTerm::deviceManagerBorrowsTheLink_data()
{
    QTest::addColumn<bool>("fromSession");
    QTest::addColumn<TerminalState>("after");
    QTest::newRow("from the session: restarted") << true << TerminalState::Session;
    QTest::newRow("from offline: stays") << false << TerminalState::DeviceManager;
}

void TestTerm::deviceManagerBorrowsTheLink()
{
    QFETCH(bool, fromSession);
    QFETCH(TerminalState, after);
    Terminal t;
    WAIT_FOR_SESSION(t);
    if (!fromSession) {
        menuEntry(*t.window, "mnuOffline")->trigger();
        QVERIFY(t.settle());
    }
    TerminalState during = TerminalState::None;
    QByteArray answer;
    const auto borrowed = [&](LinkLoan &loan) {
        during = t.session.state();
        // The borrower has the unit to itself: its screen is cancelled and
        // answers wait in the receive buffer instead of reaching the screen.
        QVERIFY(loan.active());
        QVERIFY(QCoro::waitFor(loan.link().LinkOpen()));
        QTRY_COMPARE(t.unit().mode(), orvel::modemsim::SimUnit::Mode::Command);
        loan.link().RxClear();
        loan.link().LinkSend("ati\r\n");
        QTRY_VERIFY(loan.link().rx().peek().contains("OK"));
        answer = loan.link().RxTake();
    };
    t.window->openDeviceManager = [&](LinkLoan &loan) -> QCoro::Task<> {
        borrowed(loan);
        co_return;
    };
    menuEntry(*t.window, "mnuDevMgr")->setVisible(true);
    menuEntry(*t.window, "mnuDevMgr")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(during, TerminalState::DeviceManager);
    QVERIFY(answer.contains("Hovra mobile satellite modem unit"));
    QCOMPARE(t.session.state(), after);
}

// The unit's book mode opens the phone book dialog on the borrowed link; a
// save from it writes PhoneBook.txt, and the session comes back afterwards.
void TestTerm::phoneBookFromBookMode()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    TerminalState during = TerminalState::None;
    QString label;
    // The dialog shows once the configuration interface answered; until
    // then the unit's waits run, so the test looks again a little later.
    std::function<void()> driveWhenShown;
    ScriptedDialogs bookDialogs;
    t.window->configurePhoneBook = [&](frmBook &book) {
        book.setDialogs(bookDialogs);
        driveWhenShown = [&] {
            if (!book.isVisible()) {
                QTimer::singleShot(50, &book, driveWhenShown);
                return;
            }
            during = t.session.state();
            QTest::mouseClick(Child<QPushButton>(book, QStringLiteral("Command1_1")), Qt::LeftButton);
            // The save runs as a job; the dialog offers OK when it has ended.
            QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>(book, QStringLiteral("Command2"))->isVisible(),
                                     15000);
            label = Child<QLabel>(book, QStringLiteral("Label1"))->text();
            QTest::mouseClick(Child<QPushButton>(book, QStringLiteral("Command2")), Qt::LeftButton);
        };
        QTimer::singleShot(0, &book, driveWhenShown);
    };
    t.unit().send(HmlPacket("<BookMode>"));
    QTRY_COMPARE_WITH_TIMEOUT(label.isEmpty(), false, 20000);
    QVERIFY2(bookDialogs.calls.isEmpty(), qPrintable(bookDialogs.texts().join(QLatin1Char('|'))));
    QCOMPARE(during, TerminalState::Offline);
    const QString path = t.fixture.dir.filePath(QStringLiteral("PhoneBook.txt"));
    QCOMPARE(label, QStringLiteral("Saved to file: \r\n") + path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), t.unit().config().phoneBook().entries().join("\r\n") + "\r\n");
    QVERIFY(t.unit().received().contains("gfbook\r\n"));
    // The dialog's "quit" goes out as it closes and reaches the unit a little later.
    QTRY_VERIFY(t.unit().received().contains("quit\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(t.session.state(), TerminalState::Session, 15000);
}

void TestTerm::phoneBookClearAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("the operator agrees") << true;
    QTest::newRow("the operator declines") << false;
}

// Clearing the book is a choice of the dialog of its own, asked about first:
// declined, nothing is sent and the choice page stays; agreed, the unit's
// book is erased and stored empty.
void TestTerm::phoneBookClearAsksFirst()
{
    QFETCH(bool, yes);
    Terminal t;
    WAIT_FOR_SESSION(t);
    bool finished = false;
    std::function<void()> driveWhenShown;
    ScriptedDialogs bookDialogs;
    bookDialogs.queue(Kind::Question, yes ? OperatorDialogs::Answer::Yes : OperatorDialogs::Answer::No);
    t.window->configurePhoneBook = [&](frmBook &book) {
        book.setDialogs(bookDialogs);
        driveWhenShown = [&] {
            if (!book.isVisible()) {
                QTimer::singleShot(50, &book, driveWhenShown);
                return;
            }
            Child<QRadioButton>(book, QStringLiteral("Option1_%1").arg(3))->setChecked(true);
            QTest::mouseClick(Child<QPushButton>(book, QStringLiteral("Command1_1")), Qt::LeftButton);
            if (yes) {
                QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>(book, QStringLiteral("Command2"))->isVisible(),
                                         15000);
                QTest::mouseClick(Child<QPushButton>(book, QStringLiteral("Command2")), Qt::LeftButton);
            } else {
                QVERIFY(Child<QPushButton>(book, QStringLiteral("Command1_1"))
                            ->isVisible()); // still on the choice page
                QTest::mouseClick(Child<QPushButton>(book, QStringLiteral("Command1_0")), Qt::LeftButton);
            }
            finished = true;
        };
        QTimer::singleShot(0, &book, driveWhenShown);
    };
    const QByteArrayList before = t.unit().config().phoneBook().entries();
    t.unit().send(HmlPacket("<BookMode>"));
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    QVERIFY2(bookDialogs.callsOf(Kind::Message).isEmpty(),
             qPrintable(bookDialogs.texts().join(QLatin1Char('|'))));
    const QStringList questions = bookDialogs.textsOf(Kind::Question);
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions[0].contains(QLatin1String("erases every entry")), qPrintable(questions[0]));
    QTRY_VERIFY(t.unit().received().contains("quit\r\n"));
    if (yes) {
        QVERIFY(t.unit().config().phoneBook().entries().isEmpty());
        QVERIFY(t.unit().config().phoneBook().burned());
    } else {
        QCOMPARE(t.unit().config().phoneBook().entries(), before);
        QVERIFY(!t.unit().received().contains("rmallbook"));
    }
}

void TestTerm::atModeFromOfflineEndsOffline()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    menuEntry(*t.window, "mnuOffline")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), TerminalState::Offline);
    menuEntry(*t.window, "mnuAtMode")->trigger();
    QCOMPARE(t.session.state(), TerminalState::AtMode);
    QVERIFY(t.session.link().serialOpen());
    menuEntry(*t.window, "mnuAtMode")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), TerminalState::Offline);
    QVERIFY(!t.session.link().serialOpen());
}

void TestTerm::panelModesNeedTheLink()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    menuEntry(*t.window, "mnuOffline")->trigger();
    QVERIFY(t.settle());
    // The port cannot be opened: AT mode and the test interface are not entered.
    t.fixture.settings.setPortDevice(t.fixture.dir.filePath(QStringLiteral("no-such-device")));
    t.fixture.settings.setErbAccess(true);
    menuEntry(*t.window, "mnuAtMode")->trigger();
    QCOMPARE(t.session.state(), TerminalState::Offline);
    menuEntry(*t.window, "mnuTest")->trigger();
    QCOMPARE(t.session.state(), TerminalState::Offline);
}

// While a job holds the link, nothing of the window takes it away or starts
// another dialogue on it; once the job has ended, the modes work again.
void TestTerm::modesWaitWhileAJobHoldsTheLink()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    TermSession &session = t.session;
    HeldLink held;
    QCoro::connect(holdTheLink(session, held), this, [] {});
    QTRY_VERIFY(held.running);
    QCOMPARE(t.session.state(), TerminalState::DeviceManager);
    t.fixture.settings.setErbAccess(true);
    const QString mub = t.fixture.settings.mubSelect();
    const QList<QAction *> commands{menuEntry(*t.window, "mnuTerminal"),
                                    menuEntry(*t.window, "mnuTest"),
                                    menuEntry(*t.window, "mnuAtMode"),
                                    menuEntry(*t.window, "mnuPort"),
                                    menuEntry(*t.window, "mnuOffline"),
                                    menuEntry(*t.window, "mnuDevMgr"),
                                    menuEntry(*t.window, "mnuUpgrade"),
                                    menuEntry(*t.window, mub == QLatin1String("1") ? "mnuMub2" : "mnuMub1")};
    const qsizetype mark = t.unit().received().size();
    for (QAction *command : commands) {
        t.dialogs.calls.clear();
        command->setEnabled(true);
        command->trigger();
        QCOMPARE(t.prompts().size(), 1);
        QVERIFY2(t.prompts().first().contains(QLatin1String("busy with a job")), qPrintable(command->text()));
        QCOMPARE(t.session.state(), TerminalState::DeviceManager);
        QVERIFY(session.linkLent());
        QVERIFY(held.running);
        QVERIFY2(!command->isChecked(), qPrintable(command->text()));
    }
    for (int hidden : {0, 2}) {
        t.window->cmdTopClick(hidden);
        QCOMPARE(t.session.state(), TerminalState::DeviceManager);
    }
    QCOMPARE(t.fixture.settings.mubSelect(), mub);
    QVERIFY(t.window->findChild<frmUpgrade *>() == nullptr);
    QTest::qWait(200);
    QCOMPARE(t.unit().received().size(), mark); // nothing went out on the job's link

    session.loanJob()->cancel();
    QTRY_VERIFY(held.ended);
    QVERIFY(!session.linkLent());
    // The session's own restart follows; the window no longer refuses.
    t.dialogs.calls.clear();
    menuEntry(*t.window, "mnuOffline")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), TerminalState::Offline);
    QVERIFY(t.prompts().isEmpty());
}

void TestTerm::closingDuringAJobAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes: the job stops, then the window closes") << true;
    QTest::newRow("No: the job and the window stay") << false;
}

void TestTerm::closingDuringAJobAsksFirst()
{
    QFETCH(bool, yes);
    Terminal t({}, yes);
    WAIT_FOR_SESSION(t);
    TermSession &session = t.session;
    HeldLink held;
    QCoro::connect(holdTheLink(session, held), this, [] {});
    QTRY_VERIFY(held.running);
    t.dialogs.calls.clear();

    QVERIFY(!t.window->close()); // not at once in either case
    QCOMPARE(t.prompts().size(), 1);
    QVERIFY(t.prompts().first().startsWith(QLatin1String("A job is running on the modem unit.")));
    QVERIFY(t.window->isVisible());
    if (!yes) {
        QTest::qWait(300);
        QVERIFY(t.window->isVisible());
        QVERIFY(held.running);
        QVERIFY(session.linkLent());
        session.loanJob()->cancel();
        QTRY_VERIFY(held.ended);
        QVERIFY(t.window->isVisible());
        return;
    }
    // A second close while the job stops asks nothing more.
    QVERIFY(!t.window->close());
    QCOMPARE(t.prompts().size(), 1);
    QTRY_VERIFY(held.ended);
    QTRY_VERIFY(!t.window->isVisible());
    QVERIFY(!session.linkLent());
    QCOMPARE(t.prompts().size(), 1);
}

void TestTerm::testInterfaceFromSessionAndBack()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    menuEntry(*t.window, "mnuTest")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), TerminalState::TestInterface);
    // The test page's commands reach the unit while the mode holds the link.
    QTRY_COMPARE(t.unit().mode(), orvel::modemsim::SimUnit::Mode::Test);
    QVERIFY(Child<ConsoleBox>(*t.window, QStringLiteral("txtRx"))->isVisible());
    const qsizetype asked = t.unit().received().count("at+gmm");
    menuEntry(*t.window, "mnuTest")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), TerminalState::Session);
    QVERIFY(t.unit().received().contains("quit\r\n"));
    QVERIFY(t.unit().received().count("at+gmm") > asked);
    QVERIFY(!Child<ConsoleBox>(*t.window, QStringLiteral("txtRx"))->isVisible());
}

void TestTerm::telnetMenu()
{
    SimOptions o;
    o.silent = true; // the menu is what matters here, not the session
    SimFixture f(o);
    f.settings.setMubSelect(QStringLiteral("2"));
    TermSession session(f.settings);
    session.Start();
    frmTerm window(f.settings, session);
    window.closeSession = [&session] { return session.Close(); };
    QVERIFY(!Child<QMenu>(window, QStringLiteral("mnuTelnet"))
                 ->menuAction()
                 ->isVisible()); // serial access, no ERB access mode
    QVERIFY(menuEntry(window, QStringLiteral("mnuMub") + QString::number(2))->isChecked());
    QCOMPARE(menuEntry(window, QStringLiteral("mnuMub") + QString::number(2))->text(),
             QStringLiteral("Master MUB on slave SDU"));
    f.settings.setErbAccess(true);
    window.findChild<TermMenus *>()->TelnetMenuSync();
    QVERIFY(Child<QMenu>(window, QStringLiteral("mnuTelnet"))->menuAction()->isVisible());
    // Choosing an entry stores it and checks only it.
    menuEntry(window, QStringLiteral("mnuMub") + QString::number(1))->trigger();
    QVERIFY(settle(session));
    QCOMPARE(f.settings.mubSelect(), QStringLiteral("1"));
    QVERIFY(menuEntry(window, QStringLiteral("mnuMub") + QString::number(1))->isChecked());
    QVERIFY(!menuEntry(window, QStringLiteral("mnuMub") + QString::number(2))->isChecked());
    QCOMPARE(session.state(), TerminalState::Offline);
    Terminal::closeWindow(window);
}

void TestTerm::lostPortIsShownAndComesBack()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    QLabel *clock = t.screen().statusLabel("lblTime");
    const QString freshTip = clock->toolTip();

    // The adapter is pulled: noticed at once, not at the watchdog's next look.
    const QString link = t.fixture.sim.pty()->path();
    t.fixture.sim.pty()->hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(t.screen().stale(), 2000);
    QVERIFY(!clock->isEnabled());
    QVERIFY2(clock->toolTip().startsWith(QLatin1String("No contact since ")), qPrintable(clock->toolTip()));
    for (int i = 0; i < 4; ++i)
        QVERIFY(!t.screen().softKey(i)->isEnabled());
    QVERIFY(t.screen().popUpShown());
    QCOMPARE(t.screen().popUpLine(0), QStringLiteral("No contact with the modem unit"));
    QCOMPARE(t.screen().popUpLine(1), QStringLiteral("on %1, retrying").arg(t.fixture.settings.portDevice()));
    // Steady, not a flash: after a pop-up's lifetime (and any pop-up of the
    // retries passing over it) it is still there.
    QTest::qWait(2500);
    QTRY_VERIFY_WITH_TIMEOUT(t.screen().popUpShown() &&
                                 t.screen().popUpLine(0) == QLatin1String("No contact with the modem unit"),
                             3000);

    // The adapter is back on the same path: the session returns by itself.
    QVERIFY(t.fixture.sim.openPty(link));
    QTRY_COMPARE_WITH_TIMEOUT(t.session.state(), TerminalState::Session, 20000);
    QTRY_VERIFY(!t.screen().stale());
    QVERIFY(clock->isEnabled());
    QCOMPARE(clock->toolTip(), freshTip);
    // The keys the unit's screen offers work again.
    const auto anyKeyEnabled = [&] {
        for (int i = 0; i < 4; ++i) {
            if (t.screen().softKey(i)->isEnabled())
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(anyKeyEnabled(), 5000);
    QVERIFY(!t.screen().popUpShown());
}

void TestTerm::offlineIsSaid()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    menuEntry(*t.window, "mnuOffline")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), TerminalState::Offline);
    QVERIFY(t.screen().popUpShown());
    QCOMPARE(t.screen().popUpLine(0), QStringLiteral("Offline"));
    QTest::qWait(2500);
    QVERIFY(t.screen().popUpShown());
    menuEntry(*t.window, "mnuTerminal")->trigger();
    QVERIFY(t.settle());
    QCOMPARE(t.session.state(), TerminalState::Session);
    QVERIFY(!t.screen().popUpShown());
}

void TestTerm::bulletinLogFromTheUnit()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    Settings &settings = t.fixture.settings;
    settings.setLoggingActive(true);
    settings.WriteSetting(QStringLiteral("logging"), QStringLiteral("interval"), QStringLiteral("5"));
    settings.setLoggingLastTime(QStringLiteral("2026-01-01T00:00:00"));
    const QDateTime before = QDateTime::currentDateTime();
    t.window->LogCheck();
    // The log is a job that walks the unit's pages; the file is written at its end.
    const auto written = [&t] { return QDir(t.fixture.dir.path()).entryList({QStringLiteral("Blog*.txt")}); };
    QTRY_VERIFY_WITH_TIMEOUT(!written().isEmpty(), 30000);
    QVERIFY(Child<QTimer>(*t.window, QStringLiteral("logCheck"))->isActive());
    const QStringList logs = written();
    QCOMPARE(logs.size(), 1);
    QVERIFY(logs.first() == BulletinLog::FileName(before) ||
            logs.first() == BulletinLog::FileName(QDateTime::currentDateTime()));
    QFile file(t.fixture.dir.filePath(logs.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The viewer's saved-file header, then the log.
    const QStringList all = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    const qsizetype at = all.indexOf(QStringLiteral("Readings from the Idle Screen"));
    QVERIFY2(at >= 0, qPrintable(all.join(QLatin1Char('\n'))));
    const QStringList lines = all.mid(at);
    QVERIFY2(lines.value(1).startsWith(QLatin1String("Signal strength = ")) && lines.value(1).size() > 18,
             qPrintable(lines.value(1)));
    QVERIFY2(lines.value(7).startsWith(QLatin1String("Position shown as N")), qPrintable(lines.value(7)));
    // The status pages and the menu pages hold the unit's readings.
    QVERIFY(lines.size() >= 8 + 22 + 21);
    int filled = 0;
    for (const QString &line : lines.mid(8, 22 + 21))
        filled += line.trimmed().isEmpty() ? 0 : 1;
    QVERIFY2(filled >= 30, qPrintable(lines.join(QLatin1Char('\n'))));
    // The stored time moved on: the next check is not due.
    QVERIFY(BulletinLog::ReadTime(settings.loggingLastTime()) >= before.addSecs(-1));
    // Back at the session, and the next check writes nothing.
    QCOMPARE(t.session.state(), TerminalState::Session);
    t.window->LogCheck();
    QCOMPARE(QDir(t.fixture.dir.path()).entryList({QStringLiteral("Blog*.txt")}).size(), 1);
}

void TestTerm::telnetMenuSwitchesUnits()
{
    SimOptions o;
    o.frontOnPty = true;
    o.frontRetrySeconds = 0.3;
    Terminal t(o);
    Settings &settings = t.fixture.settings;
    settings.setErbAccess(true);
    QVERIFY(settings.setPassword(QStringLiteral("hovra-erb")));
    // Nothing here should ask; if the front end refused a login all the same,
    // the right answer keeps the test going and the log tells.
    t.dialogs.standingPassword = QStringLiteral("hovra-erb");
    t.window->findChild<TermMenus *>()->TelnetMenuSync();
    QVERIFY(Child<QMenu>(*t.window, QStringLiteral("mnuTelnet"))->menuAction()->isVisible());
    menuEntry(*t.window, "mnuTerminal")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(t.session.state(), TerminalState::Session, 15000);
    orvel::modemsim::FrontUnits *units = t.fixture.sim.frontUnits();
    QVERIFY(units->holder(0) != nullptr);
    QVERIFY(menuEntry(*t.window, QStringLiteral("mnuMub") + QString::number(0))->isChecked());

    // "Master MUB on slave SDU": the front end is left and unit 2 chosen.
    menuEntry(*t.window, QStringLiteral("mnuMub") + QString::number(2))->trigger();
    QVERIFY(t.settle());
    QTRY_COMPARE_WITH_TIMEOUT(t.session.state(), TerminalState::Session, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(units->holder(2) != nullptr, 5000);
    QVERIFY(units->holder(0) == nullptr);
    QCOMPARE(settings.mubSelect(), QStringLiteral("2"));
    QVERIFY(menuEntry(*t.window, QStringLiteral("mnuMub") + QString::number(2))->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(t.window->windowTitle().contains(QLatin1String("Master MUB on Slave SDU")),
                             5000);
}

namespace {

// The window on the front end over the pseudo-terminal, in ERB access mode.
void useFrontEnd(Terminal &t)
{
    Settings &settings = t.fixture.settings;
    settings.setErbAccess(true);
    QVERIFY(settings.setPassword(QStringLiteral("hovra-erb")));
    t.window->findChild<TermMenus *>()->TelnetMenuSync();
}

} // namespace

void TestTerm::unitInUseIsTakenOverOnlyWhenTheOperatorSays_data()
{
    QTest::addColumn<bool>("takeOver");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

// Another program holds the unit at the front end. The operator is asked,
// told what taking over does, and only Yes ends that program's connection.
// No holds for the watchdog's retries; connecting again by hand asks anew.
void TestTerm::unitInUseIsTakenOverOnlyWhenTheOperatorSays()
{
    QFETCH(bool, takeOver);
    SimOptions o;
    o.frontOnPty = true;
    o.frontRetrySeconds = 0.3;
    Terminal t(o);
    // No login of the window's own while the holder logs in.
    menuEntry(*t.window, "mnuOffline")->trigger();
    QVERIFY(t.settle());
    orvel::modemsim::ModemSim &sim = t.fixture.sim;
    QVERIFY(sim.listenFrontTcp(0));
    QTemporaryDir holderDir;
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

    useFrontEnd(t);
    t.dialogs.standing[Kind::Question] =
        takeOver ? OperatorDialogs::Answer::Yes : OperatorDialogs::Answer::No;
    t.dialogs.calls.clear();
    menuEntry(*t.window, "mnuTerminal")->trigger();
    const auto questions = [&t] { return t.prompts().filter(QStringLiteral("killall -9 modem")); };
    QTRY_COMPARE_WITH_TIMEOUT(questions().size(), 1, 15000);
    QVERIFY2(questions().first().contains(QLatin1String("MODEM 0 ALREADY IN USE")) &&
                 questions().first().contains(QLatin1String("ends the other program's connection")),
             qPrintable(questions().first()));
    if (takeOver) {
        QTRY_COMPARE_WITH_TIMEOUT(t.session.state(), TerminalState::Session, 15000);
        QCOMPARE(sim.frontUnits()->killRequests(), 1);
        QTRY_COMPARE(holder.socketState(), LinkChannel::SocketClosed);
        return;
    }
    QVERIFY(t.session.state() != TerminalState::Session);
    QCOMPARE(sim.frontUnits()->killRequests(), 0);
    QCOMPARE(sim.frontUnits()->holder(0), held);
    QVERIFY2(t.prompts().filter(QStringLiteral("No contact")).isEmpty(),
             qPrintable(t.prompts().join(QLatin1Char('\n'))));
    // The watchdog's restart does not ask again...
    QCoro::waitFor(t.session.state_await_hml_intro());
    QCOMPARE(questions().size(), 1);
    QCOMPARE(sim.frontUnits()->holder(0), held);
    // ...Terminal MMI does.
    menuEntry(*t.window, "mnuTerminal")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(questions().size(), 2, 15000);
    QCOMPARE(sim.frontUnits()->killRequests(), 0);
    QCOMPARE(sim.frontUnits()->holder(0), held);
    QVERIFY(holder.TelnetLoggedIn());
}

// The key file that seals the login password is refused: the window names
// it and says what is wrong, in the way it tells every settings notice.
void TestTerm::refusedKeyFileIsToldInTheWindow()
{
    SimOptions o;
    o.frontOnPty = true;
    o.frontRetrySeconds = 0.3;
    Terminal t(o);
    useFrontEnd(t);
    Settings &settings = t.fixture.settings;
    settings.setNoticeHandler(t.window->settingsNoticeHandler({}));
    const QString keyPath = t.fixture.dir.filePath(QLatin1String(Settings::KeyFileName));
    QVERIFY(QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther));
    t.dialogs.standingPassword.reset(); // asked for the password: declined
    menuEntry(*t.window, "mnuTerminal")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!t.prompts().filter(keyPath).isEmpty(), 15000);
    const QString told = t.prompts().filter(keyPath).first();
    QVERIFY2(told.contains(QLatin1String("(mode 644)")), qPrintable(told));
}

QTEST_MAIN(TestTerm)
#include "tst_term.moc"
