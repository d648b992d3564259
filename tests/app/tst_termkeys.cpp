#include "app/TerminalFixture.h"
#include "testif/ui/ConsoleBox.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/frmTracer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace orvel;

using namespace termtest;

namespace {

int rowWithKey(QListWidget *list, const QString &key)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() == key)
            return i;
    }
    return -1;
}

// Everything the unit received since the mark.
QByteArray receivedSince(Terminal &t, qsizetype mark)
{
    return t.unit().received().mid(mark);
}

} // namespace

class TestTermKeys : public QObject
{
    Q_OBJECT

private slots:
    void workTheUnitFromKeyboardAndMouse();
    void pacedChoiceKeepsLaterKeysBehind_data();
    void pacedChoiceKeepsLaterKeysBehind();
    void keysTypedWhileAMenuIsDrawnFollowIt();
    void tableLineClick_data();
    void tableLineClick();
    void altShortcutsAndTab();
    void typedKeysOnlyInTheSession();
    void atModeFromSessionAndBack();
    void traceFromTheSession();
};

void TestTermKeys::workTheUnitFromKeyboardAndMouse()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    TermScreen &s = t.screen();
    QTRY_VERIFY(s.softKey(0)->isEnabled());

    // Soft key 1 of the idle screen opens the main menu.
    qsizetype mark = t.unit().received().size();
    s.softKey(0)->click();
    QTRY_VERIFY(s.menuShown());
    QTRY_COMPARE(receivedSince(t, mark), QByteArray("\x15"));
    QCOMPARE(s.menuTitle(), QStringLiteral("Main menu"));

    // Activating "Settings" sends its id.
    QListWidget *menu = s.menuList();
    const int settingsRow = rowWithKey(menu, QStringLiteral("Men2"));
    QVERIFY(settingsRow > 0);
    menu->setCurrentRow(settingsRow);
    menu->setFocus();
    mark = t.unit().received().size();
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(s.menuTitle().contains(QLatin1String("Settings")));
    QTRY_COMPARE(receivedSince(t, mark), QByteArray("2"));

    // A choice screen: move the highlight one down and take it.
    QVERIFY2(rowWithKey(menu, QStringLiteral("Men21")) > 0,
             qPrintable(menu->item(1)->data(Qt::UserRole).toString()));
    menu->setCurrentRow(rowWithKey(menu, QStringLiteral("Men21")));
    mark = t.unit().received().size();
    const QPoint at = menu->visualItemRect(menu->currentItem()).center();
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(menu->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(s.choiceShown());
    QTRY_COMPARE(receivedSince(t, mark), QByteArray("21"));
    QListWidget *choice = s.choiceList();
    const int unitSelection = choice->currentRow();
    QVERIFY(unitSelection >= 0 && unitSelection + 1 < choice->count());
    const QString taken = choice->item(unitSelection + 1)->text();
    choice->setCurrentRow(unitSelection + 1);
    choice->setFocus();
    mark = t.unit().received().size();
    QTest::keyClick(choice, Qt::Key_Return);
    QTRY_COMPARE(receivedSince(t, mark), QByteArray("\x1b[B\r"));
    QTRY_VERIFY(s.popUpShown());
    QCOMPARE(s.popUpLine(0), QStringLiteral("Language"));
    QVERIFY(s.popUpLine(1).contains(taken));
    QVERIFY(!s.choiceShown());

    // Back to the settings menu, then ESC up to the main menu.
    QTRY_VERIFY_WITH_TIMEOUT(s.menuShown() && s.menuTitle().contains(QLatin1String("Settings")), 10000);
    mark = t.unit().received().size();
    s.escButton()->click();
    QTRY_COMPARE(s.menuTitle(), QStringLiteral("Main menu"));
    QTRY_COMPARE(receivedSince(t, mark), QByteArray("\x1b"));

    // The menu's Mail entry is soft key 2; a digit typed in the menu goes out as it is.
    menu->setFocus();
    mark = t.unit().received().size();
    QTest::keyClick(menu, Qt::Key_7);
    QTRY_COMPARE(receivedSince(t, mark), QByteArray("7"));
}

void TestTermKeys::pacedChoiceKeepsLaterKeysBehind_data()
{
    QTest::addColumn<QByteArray>("selected"); // the unit's highlighted entry
    QTest::addColumn<int>("row");             // the row the operator takes
    QTest::addColumn<QByteArray>("moves");
    QTest::addColumn<int>("leastMs"); // the pauses before the confirming CR

    const QByteArray down = "\x1b[B", up = "\x1b[A";
    // Downwards a pause of 0.1 s after each key, upwards 0.2 s before each,
    // and 0.2 s before the CR.
    QTest::newRow("three down") << QByteArray("1") << 3 << down + down + down << 3 * 100 + 200;
    QTest::newRow("two up") << QByteArray("4") << 1 << up + up << 2 * 200 + 200;
    QTest::newRow("none") << QByteArray("2") << 1 << QByteArray() << 200;
}

// The operator takes a choice, then types and presses ESC at once: the
// cursor keys go out paced, and what came later waits until the CR is out.
void TestTermKeys::pacedChoiceKeepsLaterKeysBehind()
{
    QFETCH(QByteArray, selected);
    QFETCH(int, row);
    QFETCH(QByteArray, moves);
    QFETCH(int, leastMs);
    Terminal t;
    WAIT_FOR_SESSION(t);
    t.stream(HmlPacket("<ChoiceScreen>", "<Title>Pick<1>One<2>Two<3>Three<4>Four<INDEXLINE>" + selected));
    TermScreen &s = t.screen();
    QVERIFY(s.choiceShown());
    QListWidget *choice = s.choiceList();
    choice->setCurrentRow(row);
    choice->setFocus();
    const qsizetype mark = t.unit().received().size();
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(choice, Qt::Key_Return);
    QVERIFY(!s.choiceShown());
    QVERIFY(t.keyboard().keysPacing());
    s.keyTarget()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
    s.escButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(receivedSince(t, mark).contains('\r'), 5000);
    QVERIFY2(clock.elapsed() >= leastMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE(receivedSince(t, mark), moves + "\r5\x1b");
    QVERIFY(!t.keyboard().keysPacing());
}

// A key typed while the unit's menu is being drawn waits for the menu.
void TestTermKeys::keysTypedWhileAMenuIsDrawnFollowIt()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    TermScreen &s = t.screen();
    s.keyTarget()->setFocus();
    QWidget *target = QApplication::focusWidget();
    const qsizetype mark = t.unit().received().size();
    bool typed = false;
    bool shownWhenTyped = true;
    bool pacingWhenTyped = false;
    // Connected after the window: the menu's drawing has begun when this runs.
    connect(&t.session, &TermSession::screenChange, this, [&](HmlChange change) {
        if (change != HmlChange::Menu || typed)
            return;
        typed = true;
        QTest::keyClicks(target, QStringLiteral("9"));
        shownWhenTyped = s.menuShown();
        pacingWhenTyped = t.keyboard().keysPacing();
    });
    // When the menu appears, at least two pauses after the key was typed,
    // the key has not reached the unit.
    int shows = 0;
    qsizetype receivedWhenShown = -1;
    QString titleWhenShown;
    struct ShowWatch : QObject
    {
        std::function<void()> shown;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                shown();
            return false;
        }
    } watch;
    watch.shown = [&] {
        ++shows;
        receivedWhenShown = t.unit().received().size();
        titleWhenShown = s.menuTitle();
    };
    s.menuList()->parentWidget()->installEventFilter(&watch);
    t.unit().send(HmlPacket("<MenuScreen>", "<Title>Main<1>001Calls|5<2>002Setup|8<INDEXLINE>1"));
    QTRY_VERIFY(typed);
    QVERIFY(!shownWhenTyped);
    QVERIFY(pacingWhenTyped);
    QTRY_COMPARE(receivedSince(t, mark), QByteArray("9"));
    s.menuList()->parentWidget()->removeEventFilter(&watch);
    QCOMPARE(shows, 1);
    QCOMPARE(titleWhenShown, QStringLiteral("Main"));
    QCOMPARE(receivedWhenShown, mark);
}

void TestTermKeys::tableLineClick_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("line 0: two up") << 0 << QByteArray("\x1b[A\x1b[A\x12");
    QTest::newRow("line 2: confirm") << 2 << QByteArray("\r\x12");
    QTest::newRow("line 4: two down") << 4 << QByteArray("\x1b[B\x1b[B\x12");
}

void TestTermKeys::tableLineClick()
{
    QFETCH(int, line);
    QFETCH(QByteArray, sent);
    Terminal t;
    WAIT_FOR_SESSION(t);
    t.stream(HmlPacket("<TableScreen>") + "\x1b[2;2HChannel 1" + HmlPacket("<Paint>"));
    const qsizetype mark = t.unit().received().size();
    QTest::mouseClick(t.screen().findChild<QLabel *>(QStringLiteral("line%1").arg(line)), Qt::LeftButton);
    QTRY_COMPARE(receivedSince(t, mark), sent);
    QVERIFY(t.session.refreshPending());
    // The refresh timer asks once more and ends the refresh.
    QTRY_COMPARE(receivedSince(t, mark), sent + "\x12");
    QVERIFY(!t.session.refreshPending());
}

void TestTermKeys::altShortcutsAndTab()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    t.stream(HmlPacket("<Sk>", "|Menu|Mail|Status|Info") + HmlPacket("<FieldScreen>") + HmlPacket("<Paint>"));
    t.screen().keyTarget()->setFocus();
    QWidget *target = QApplication::focusWidget(); // the key-capture control's text box
    qsizetype mark = t.unit().received().size();
    QTest::keyClick(target, Qt::Key_Tab);
    QTRY_COMPARE(receivedSince(t, mark), QByteArray("\x1b[B")); // Tab in a field screen
    // Alt + a label's first letter presses that soft key.
    const QString third = t.screen().softKey(2)->text();
    QVERIFY(!third.isEmpty());
    const QChar letter = third.at(third.at(0) == QLatin1Char('&') ? 1 : 0).toUpper();
    mark = t.unit().received().size();
    QTest::keyClick(target, Qt::Key(letter.unicode()), Qt::AltModifier);
    QTRY_COMPARE(receivedSince(t, mark), QByteArray("\x0f"));
}

void TestTermKeys::typedKeysOnlyInTheSession()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    t.screen().keyTarget()->setFocus();
    QWidget *target = QApplication::focusWidget(); // the key-capture control's text box
    qsizetype mark = t.unit().received().size();
    QTest::keyClicks(target, QStringLiteral("12"));
    QTest::keyClick(target, Qt::Key_Up);
    QTRY_COMPARE(receivedSince(t, mark), QByteArray("12\x1b[A"));
    menuEntry(*t.window, "mnuOffline")->trigger();
    QVERIFY(t.settle());
    mark = t.unit().received().size();
    QTest::keyClicks(target, QStringLiteral("34"));
    QTest::qWait(300);
    QCOMPARE(receivedSince(t, mark), QByteArray());
}

void TestTermKeys::atModeFromSessionAndBack()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    menuEntry(*t.window, "mnuAtMode")->trigger();
    QTRY_COMPARE(t.session.state(), TerminalState::AtMode);
    QTRY_COMPARE(t.unit().mode(), orvel::modemsim::SimUnit::Mode::Command);
    auto *sendLine = t.window->findChild<QLineEdit *>(QStringLiteral("txtRawBytes"));
    QVERIFY(sendLine && sendLine->isVisible());
    sendLine->setText(QStringLiteral("ati"));
    sendLine->setFocus();
    QTest::keyClick(sendLine, Qt::Key_Return);
    QTRY_VERIFY(Child<ConsoleBox>(*t.window, QStringLiteral("txtRx"))
                    ->consoleText()
                    .contains(QLatin1String("Hovra mobile satellite modem unit")));
    QVERIFY(t.unit().received().contains("ati\r"));
    // Back: the session restarts.
    menuEntry(*t.window, "mnuAtMode")->trigger();
    QTRY_COMPARE(t.session.state(), TerminalState::Session);
    QVERIFY(!Child<ConsoleBox>(*t.window, QStringLiteral("txtRx"))->isVisible());
}

void TestTermKeys::traceFromTheSession()
{
    Terminal t;
    t.fixture.settings.setTraceMenu(true);
    WAIT_FOR_SESSION(t);
    QVERIFY(!Child<TraceController>(*t.window, QStringLiteral("trace"))->traceActive());
    menuEntry(*t.window, "mnuTrace")->trigger();
    QVERIFY(Child<TraceController>(*t.window, QStringLiteral("trace"))->traceActive());
    QVERIFY(menuEntry(*t.window, "mnuTrace")->isChecked());
    QTRY_VERIFY(t.unit().received().contains('\x03')); // trace on
    // The unit's trace records reach the trace window and the per-channel windows.
    frmTracer *tracer = Child<TraceController>(*t.window, QStringLiteral("trace"))->tracer();
    QVERIFY(tracer && tracer->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!tracer->shownText().isEmpty(), 5000);
    QPushButton *logging = nullptr;
    for (QPushButton *b : tracer->findChildren<QPushButton *>()) {
        if (b->text() == QLatin1String("Start Logging"))
            logging = b;
    }
    QVERIFY(logging);
    logging->click();
    QCOMPARE(logging->text(), QStringLiteral("Stop Logging"));
    const QString shown = tracer->shownText();
    QTRY_VERIFY_WITH_TIMEOUT(tracer->shownText() != shown, 5000); // more records, now logged
    // Offline closes the trace and leaves its log behind.
    menuEntry(*t.window, "mnuOffline")->trigger();
    QVERIFY(t.settle());
    QVERIFY(!Child<TraceController>(*t.window, QStringLiteral("trace"))->traceActive());
    QVERIFY(!menuEntry(*t.window, "mnuTrace")->isChecked());
    QFile log(t.fixture.dir.filePath(QStringLiteral("trace.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.size() > 0);
}

QTEST_MAIN(TestTermKeys)
#include "tst_termkeys.moc"
