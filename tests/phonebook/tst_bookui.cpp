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
    Rig() : link(fixture.settings) { QVERIFY(QCoro::waitFor(link.LinkOpen())); }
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

enum class Closing
{
    CancelButton,
    Escape,
    WindowManager
};

} // namespace

class TestBookUi : public QObject
{
    Q_OBJECT

private slots:
    void closingDuringTransferAsks_data();
    void closingDuringTransferAsks();
};

void TestBookUi::closingDuringTransferAsks_data()
{
    QTest::addColumn<int>("choice"); // 0: save, 2: replace
    QTest::addColumn<int>("closing");
    QTest::newRow("save, Cancel") << 0 << int(Closing::CancelButton);
    QTest::newRow("save, window manager") << 0 << int(Closing::WindowManager);
    QTest::newRow("replace, Escape") << 2 << int(Closing::Escape);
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
        case Closing::Escape:
            QTest::keyClick(&book, Qt::Key_Escape);
            break;
        case Closing::WindowManager:
            book.close();
            break;
        }
    };
    answer(false);
    closeIt();
    QCOMPARE(questions().size(), 1);
    QVERIFY(book.isVisible());
    QVERIFY(book.transferring());
    const qsizetype sentBefore = r.received().size();
    QTRY_VERIFY(r.received().size() > sentBefore); // it goes on

    answer(true);
    closeIt();
    QCOMPARE(questions().size(), 2);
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
        QVERIFY(!wire.contains("burnbk"));
        QVERIFY(!r.book().burned());
    }
}

QTEST_MAIN(TestBookUi)
#include "tst_bookui.moc"
