// The phone book reached the way an operator reaches it: the unit's own menu
// entry in the terminal window, against the simulated unit.

#include "app/TerminalFixture.h"
#include "common/Child.h"
#include "common/ScriptedDialogs.h"
#include "phonebook/ui/frmBook.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace orvel;
using namespace termtest;
using orvel::testing::ScriptedDialogs;

class TestBookTerm : public QObject
{
    Q_OBJECT

private slots:
    void menuEntryOpensTheBook();
};

// "Phone book" in the unit's main menu opens the dialog: the window goes
// offline, gives the unit the cancel key twice before it enters the
// configuration interface, and the session comes back once the dialog is
// cancelled.
void TestBookTerm::menuEntryOpensTheBook()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    TerminalState during = TerminalState::None;
    bool shown = false;
    ScriptedDialogs bookDialogs;
    std::function<void()> cancelWhenShown;
    t.window->configurePhoneBook = [&](frmBook &book) {
        book.setDialogs(bookDialogs);
        // The dialog shows once the interface answered.
        cancelWhenShown = [&] {
            if (!book.isVisible()) {
                QTimer::singleShot(50, &book, cancelWhenShown);
                return;
            }
            during = t.session.state();
            shown = true;
            QTest::mouseClick(Child<QPushButton>(book, QStringLiteral("Command1_0")), Qt::LeftButton);
        };
        QTimer::singleShot(0, &book, cancelWhenShown);
    };

    t.screen().softKey(0)->click();
    QTRY_VERIFY_WITH_TIMEOUT(t.screen().menuShown() && !t.keyboard().keysPacing(), 5000);
    const qsizetype mark = t.unit().received().size();
    QTest::keyClick(t.screen().menuList(), Qt::Key_6);
    QTRY_VERIFY_WITH_TIMEOUT(shown, 20000);
    QCOMPARE(during, TerminalState::Offline);
    QTRY_VERIFY(t.unit().received().mid(mark).contains("quit\r\n"));
    const QByteArray wire = t.unit().received().mid(mark);
    const qsizetype enter = wire.indexOf("at+whovraconfig\r\n");
    QVERIFY2(enter > 0, wire.constData());
    QVERIFY2(wire.left(enter).endsWith("\x18\x18"), wire.left(enter).toHex(' ').constData());
    QCOMPARE(wire.left(enter).count('\x18'), 2);
    QVERIFY(bookDialogs.calls.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(t.session.state(), TerminalState::Session, 15000);
}

QTEST_MAIN(TestBookTerm)
#include "tst_bookterm.moc"
