// The phone book dialog over the simulated unit: the transfer runs while the
// dialog stays responsive, and closing it during the transfer asks first.

#include "common/Child.h"
#include "common/ScriptedDialogs.h"
#include "common/SimFixture.h"
#include "link/LinkChannel.h"
#include "phonebook/ui/frmBook.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <optional>

using namespace orvel;
using orvel::testing::ScriptedDialogs;

namespace {

struct Rig
{
    explicit Rig(const orvel::modemsim::SimOptions &options = {}) : fixture(options), link(fixture.settings)
    {
        QVERIFY(QCoro::waitFor(link.LinkOpen()));
    }
    QString path() const { return fixture.dir.filePath(QStringLiteral("PhoneBook.txt")); }
    const orvel::modemsim::SimPhoneBook &book() { return fixture.unit().config().phoneBook(); }
    QByteArray received() { return fixture.unit().received(); }

    SimFixture fixture;
    LinkChannel link;
};

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The dialog over the simulated unit, open on its choice page, with the
// operator's boxes scripted and recorded.
struct Dialog
{
    explicit Dialog(const orvel::modemsim::SimOptions &options = {})
        : r(options), book(r.link, r.fixture.dir.path())
    {
        book.setDialogs(dialogs);
        QCoro::connect(book.run(), &book, [this](int result) { ended = result; });
        QTRY_VERIFY(book.isVisible());
    }
    template <typename W> W *child(const QString &name) { return Child<W>(book, name); }
    QPushButton *button(const char *name) { return child<QPushButton>(QLatin1String(name)); }
    void choose(int option)
    {
        child<QRadioButton>(QStringLiteral("Option1_%1").arg(option))->setChecked(true);
    }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    QString label() { return child<QLabel>(QStringLiteral("Label1"))->text(); }
    QStringList messages() const { return dialogs.textsOf(ScriptedDialogs::Kind::Message); }
    QStringList questions() const { return dialogs.textsOf(ScriptedDialogs::Kind::Question); }
    // The dialog closed, and its "quit" was the last thing the unit got.
    void expectClosed(int result)
    {
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 15000);
        QCOMPARE(*ended, result);
        QVERIFY(!book.isVisible());
        QTest::qWait(200);
        const QByteArray wire = r.received();
        QCOMPARE(wire.count("quit\r\n"), 1);
        QVERIFY(wire.endsWith("quit\r\n"));
    }

    Rig r;
    ScriptedDialogs dialogs;
    frmBook book;
    std::optional<int> ended;
};

const QByteArray ThreeEntries = "10|A|1\r\n20|B|2\r\nnotes\r\n30|C|3\r\n";
const QByteArrayList ThreeEntriesOnUnit{"10|A|1", "20|B|2", "30|C|3"};

enum class Closing
{
    CancelButton,
    WindowManager
};

} // namespace

class TestBookUi : public QObject
{
    Q_OBJECT

private slots:
    void closingDuringTransferAsks_data();
    void closingDuringTransferAsks();
    void cancelSendsQuit();
    void replaceAsksFirst_data();
    void replaceAsksFirst();
    void errorThenClose_data();
    void errorThenClose();
    void burningFailed();
    void escapeRule_data();
    void escapeRule();
};

void TestBookUi::closingDuringTransferAsks_data()
{
    QTest::addColumn<int>("choice"); // 0: save, 2: replace
    QTest::addColumn<int>("closing");
    QTest::newRow("save, Cancel") << 0 << int(Closing::CancelButton);
    QTest::newRow("save, window manager") << 0 << int(Closing::WindowManager);
    QTest::newRow("replace, window manager") << 2 << int(Closing::WindowManager);
    QTest::newRow("replace, Cancel") << 2 << int(Closing::CancelButton);
}

// No keeps the dialog and the transfer going; Yes stops the transfer its own
// way ("quit", and nothing after it), tells the operator what the unit
// holds, and the dialog closes once the job has ended. A save keeps the old
// file; a replace never has the unit store its book.
void TestBookUi::closingDuringTransferAsks()
{
    QFETCH(int, choice);
    QFETCH(int, closing);
    Rig r;
    writeFile(r.path(), choice == 0
                            ? QByteArray("old file\r\n")
                            : QByteArray("10|A|1\r\n20|B|2\r\n30|C|3\r\n40|D|4\r\n50|E|5\r\n60|F|6\r\n"
                                         "70|G|7\r\n80|H|8\r\n"));
    ScriptedDialogs dialogs;
    frmBook book(r.link, r.fixture.dir.path());
    book.setDialogs(dialogs);
    const auto messages = [&dialogs] { return dialogs.textsOf(ScriptedDialogs::Kind::Message); };
    const auto questions = [&dialogs] { return dialogs.textsOf(ScriptedDialogs::Kind::Question); };
    const auto answer = [&dialogs](bool yes) {
        dialogs.standing[ScriptedDialogs::Kind::Question] =
            yes ? OperatorDialogs::Answer::Yes : OperatorDialogs::Answer::No;
    };
    answer(false);
    // The replace asks before it erases; that question is agreed to.
    if (choice == 2)
        dialogs.queue(ScriptedDialogs::Kind::Question, OperatorDialogs::Answer::Yes);
    const qsizetype asked = choice == 2 ? 1 : 0;
    std::optional<int> ended;
    QCoro::connect(book.run(), &book, [&ended](int result) { ended = result; });
    QTRY_VERIFY(book.isVisible());
    Child<QRadioButton>(book, QStringLiteral("Option1_%1").arg(choice))->setChecked(true);
    QTest::mouseClick(Child<QPushButton>(book, QStringLiteral("Command1_1")), Qt::LeftButton);
    QVERIFY(book.transferring());
    // Some way into the transfer.
    QTRY_VERIFY_WITH_TIMEOUT(r.received().count(choice == 0 ? "gnbook" : "wtbook") >= 2, 10000);

    const auto closeIt = [&] {
        switch (Closing(closing)) {
        case Closing::CancelButton:
            QTest::mouseClick(Child<QPushButton>(book, QStringLiteral("cmdStop")), Qt::LeftButton);
            break;
        case Closing::WindowManager:
            book.close();
            break;
        }
    };
    answer(false);
    closeIt();
    QCOMPARE(questions().size(), asked + 1);
    QVERIFY(book.isVisible());
    QVERIFY(book.transferring());
    const qsizetype sentBefore = r.received().size();
    QTRY_VERIFY(r.received().size() > sentBefore); // it goes on

    answer(true);
    closeIt();
    QCOMPARE(questions().size(), asked + 2);
    QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 10000);
    QVERIFY(!book.isVisible());
    QCOMPARE(*ended, int(QDialog::Rejected));
    QCOMPARE(messages().size(), 1);
    QTest::qWait(300);
    const QByteArray wire = r.received();
    QCOMPARE(wire.count("quit\r\n"), 1);
    QVERIFY(wire.endsWith("quit\r\n"));
    if (choice == 0) {
        QVERIFY2(messages()[0].contains(QLatin1String("was not changed")), qPrintable(messages()[0]));
        QCOMPARE(readFile(r.path()), QByteArray("old file\r\n"));
    } else {
        QVERIFY2(messages()[0].contains(QStringLiteral("The terminal holds ")), qPrintable(messages()[0]));
        // Erased and partly written: the operator is told the book is
        // incomplete and which of the file's entries it holds.
        QVERIFY2(
            messages()[0].contains(QStringLiteral("Its phone book is now incomplete: it holds the first ")) &&
                messages()[0].contains(r.path()),
            qPrintable(messages()[0]));
        QVERIFY(!wire.contains("burnbk"));
        QVERIFY(!r.book().burned());
    }
}

// Cancel on the choice page closes the dialog and leaves the interface with
// "quit", the only thing sent after entering it.
void TestBookUi::cancelSendsQuit()
{
    Dialog d;
    const qsizetype entered = d.r.received().size();
    d.click("Command1_0");
    d.expectClosed(QDialog::Rejected);
    QCOMPARE(d.r.received().mid(entered), QByteArray("quit\r\n"));
    QVERIFY(d.dialogs.calls.isEmpty());
}

void TestBookUi::replaceAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("agreed") << true;
    QTest::newRow("declined") << false;
}

// Replace names what goes and what comes before anything is erased: the
// unit's entries, read and counted first, and the file's. Declined, nothing
// is sent after the reading and the choices are offered again; agreed, the
// file replaces the book and the dialog ends with OK.
void TestBookUi::replaceAsksFirst()
{
    QFETCH(bool, yes);
    Dialog d;
    writeFile(d.r.path(), ThreeEntries);
    const QByteArrayList before = d.r.book().entries();
    d.dialogs.queue(ScriptedDialogs::Kind::Question,
                    yes ? OperatorDialogs::Answer::Yes : OperatorDialogs::Answer::No);
    d.choose(2);
    d.click("Command1_1");
    QTRY_COMPARE_WITH_TIMEOUT(d.questions().size(), 1, 10000);
    const ScriptedDialogs::Call asked = d.dialogs.callsOf(ScriptedDialogs::Kind::Question).first();
    QCOMPARE(asked.text, QStringLiteral("Replace the %1 entries on the unit with the 3 entries of %2?")
                             .arg(before.size())
                             .arg(d.r.path()));
    QCOMPARE(asked.byDefault, OperatorDialogs::Answer::No);
    const QByteArray wire = d.r.received();
    QCOMPARE(wire.count("gnbook"), before.size());
    if (!yes) {
        QTRY_VERIFY(d.button("Command1_1")->isVisible());
        QVERIFY(!d.book.transferring());
        QTest::qWait(500);
        QCOMPARE(d.r.received(), wire);
        QCOMPARE(d.r.book().entries(), before);
        QVERIFY(!wire.contains("rmallbook") && !wire.contains("wtbook"));
        d.click("Command1_0");
        d.expectClosed(QDialog::Rejected);
        QVERIFY(d.messages().isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(d.button("Command2")->isVisible(), 15000);
    QCOMPARE(d.label(), QStringLiteral("Loaded terminal from file"));
    QCOMPARE(d.r.book().entries(), ThreeEntriesOnUnit);
    QVERIFY(d.r.book().burned());
    QVERIFY(d.r.received().indexOf("rmallbook") > d.r.received().lastIndexOf("gnbook"));
    d.click("Command2");
    d.expectClosed(QDialog::Accepted);
    QVERIFY(d.messages().isEmpty());
}

void TestBookUi::errorThenClose_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("badProgressAt");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("bookRead"); // whether the unit was asked for its book

    QTest::newRow("replace, a file the unit cannot take")
        << 2 << 0 << QByteArray("10|A|1\r\n150|B|2\r\n")
        << "line 2 does not start with a number from 0 to 100.\nNothing was erased" << false;
    QTest::newRow("replace, the unit's book cannot be read")
        << 2 << 3 << ThreeEntries << "cannot be read; nothing was erased" << true;
    QTest::newRow("save, an entry with progress 150")
        << 0 << 3 << QByteArray("old file\r\n") << "Error opening book configuration file " << true;
}

// A failure shows its message once, then the dialog closes with "quit"; the
// unit's book and the file stay as they were, and no question is asked.
void TestBookUi::errorThenClose()
{
    QFETCH(int, choice);
    QFETCH(int, badProgressAt);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(bool, bookRead);
    orvel::modemsim::SimOptions o;
    o.bookBadProgressAt = badProgressAt;
    Dialog d(o);
    writeFile(d.r.path(), file);
    const QByteArrayList before = d.r.book().entries();
    d.choose(choice);
    d.click("Command1_1");
    d.expectClosed(QDialog::Rejected);
    QCOMPARE(d.messages().size(), 1);
    QVERIFY2(d.messages()[0].contains(message), qPrintable(d.messages()[0]));
    QVERIFY(d.questions().isEmpty());
    const QByteArray wire = d.r.received();
    QCOMPARE(wire.contains("gfbook"), bookRead);
    QVERIFY(!wire.contains("rmallbook") && !wire.contains("wtbook"));
    QCOMPARE(d.r.book().entries(), before);
    QCOMPARE(readFile(d.r.path()), file);
}

// The unit refuses to store the book: "Burning failed", with what the unit
// holds; the dialog does not claim it loaded and closes once that was read.
void TestBookUi::burningFailed()
{
    orvel::modemsim::SimOptions o;
    o.bookRefuseBurn = true;
    Dialog d(o);
    writeFile(d.r.path(), ThreeEntries);
    d.dialogs.queue(ScriptedDialogs::Kind::Question, OperatorDialogs::Answer::Yes);
    d.choose(2);
    d.click("Command1_1");
    d.expectClosed(QDialog::Rejected);
    QCOMPARE(d.messages().size(), 1);
    const QString text = d.messages()[0];
    QVERIFY2(text.startsWith(QLatin1String("Burning failed\n")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("holds 3 of the 3 entries; its phone book was not stored")),
             qPrintable(text));
    QVERIFY(d.label() != QLatin1String("Loaded terminal from file"));
    QVERIFY(d.r.received().contains("burnbk"));
    QCOMPARE(d.r.book().entries(), ThreeEntriesOnUnit);
    QVERIFY(!d.r.book().burned());
}

void TestBookUi::escapeRule_data()
{
    QTest::addColumn<QString>("focus"); // the control holding the focus
    QTest::addColumn<bool>("transfer"); // a save running
    QTest::addColumn<bool>("closes");

    QTest::newRow("released over a choice") << QStringLiteral("Option1_2") << false << true;
    QTest::newRow("over OK") << QStringLiteral("Command1_1") << false << false;
    QTest::newRow("over Cancel") << QStringLiteral("Command1_0") << false << false;
    QTest::newRow("during a save") << QStringLiteral("cmdStop") << true << false;
}

// Escape closes the dialog only when it is released while a choice has the
// focus; anywhere else, and during a transfer, it does nothing at all: no
// question, no stop.
void TestBookUi::escapeRule()
{
    QFETCH(QString, focus);
    QFETCH(bool, transfer);
    QFETCH(bool, closes);
    Dialog d;
    d.book.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d.book));
    if (transfer)
        d.click("Command1_1");
    QWidget *target = d.child<QWidget>(focus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    const qsizetype before = d.r.received().size();
    QTest::keyClick(target, Qt::Key_Escape);
    if (closes) {
        d.expectClosed(QDialog::Rejected);
        QCOMPARE(d.r.received().mid(before), QByteArray("quit\r\n"));
        return;
    }
    QTest::qWait(300);
    QVERIFY(d.book.isVisible());
    QVERIFY(!d.ended);
    QVERIFY(d.dialogs.calls.isEmpty());
    if (transfer) {
        QTRY_VERIFY_WITH_TIMEOUT(d.button("Command2")->isVisible(), 15000);
        QCOMPARE(readFile(d.r.path()), d.r.book().entries().join("\r\n") + "\r\n");
        d.click("Command2");
        d.expectClosed(QDialog::Accepted);
    } else {
        QVERIFY(!d.r.received().mid(before).contains("quit"));
        d.click("Command1_0");
        d.expectClosed(QDialog::Rejected);
    }
}

QTEST_MAIN(TestBookUi)
#include "tst_bookui.moc"
