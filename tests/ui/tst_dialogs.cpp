// The operator's dialogs on the platform's widgets: what each kind of box
// shows and which button Enter presses, what a box closed without a button
// answers, the masked password line, and the file dialogs' default suffix
// and overwrite question.

#include "common/Child.h"
#include "ui/OperatorDialogs.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace orvel;

using Answer = OperatorDialogs::Answer;
using Box = OperatorDialogs::Box;

Q_DECLARE_METATYPE(OperatorDialogs::Box)
Q_DECLARE_METATYPE(OperatorDialogs::Answer)

namespace {

// Acts on the next modal window of type T once it shows: the dialog under
// test runs a loop of its own meanwhile. A window that never shows fails the
// test after a while instead of hanging it (whatever is modal is rejected).
template <class T> void whenShown(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *shown = qobject_cast<T *>(modal);
        if (!shown || !shown->isVisible()) {
            if (++*ticks < 500)
                return;
            timer->deleteLater();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            QFAIL("the expected window did not show");
        }
        timer->stop();
        timer->deleteLater();
        act(shown);
    });
    timer->start();
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void boxes_data();
    void boxes();
    void closedWithoutAButton_data();
    void closedWithoutAButton();
    void awaitedQuestion();
    void openedBoxCanBeAwaited();
    void password_data();
    void password();
    void files_data();
    void files();
    void saveAsksBeforeOverwriting_data();
    void saveAsksBeforeOverwriting();
};

void TestDialogs::boxes_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<Answer>("onEnter");
    const QString t = QStringLiteral("Title"), x = QStringLiteral("Text");
    QTest::newRow("information") << OperatorDialogs::message(t, x) << int(QMessageBox::Information)
                                 << int(QMessageBox::Ok) << Answer::Ok;
    QTest::newRow("warning") << OperatorDialogs::message(t, x, OperatorDialogs::Icon::Warning)
                             << int(QMessageBox::Warning) << int(QMessageBox::Ok) << Answer::Ok;
    QTest::newRow("question") << OperatorDialogs::question(t, x) << int(QMessageBox::Question)
                              << int(QMessageBox::Yes | QMessageBox::No) << Answer::Yes;
    QTest::newRow("careful question")
        << OperatorDialogs::question(t, x, Answer::No) << int(QMessageBox::Question)
        << int(QMessageBox::Yes | QMessageBox::No) << Answer::No;
    QTest::newRow("careful warning question")
        << OperatorDialogs::question(t, x, Answer::No, OperatorDialogs::Icon::Warning)
        << int(QMessageBox::Warning) << int(QMessageBox::Yes | QMessageBox::No) << Answer::No;
    QTest::newRow("yes, no, cancel") << OperatorDialogs::yesNoCancel(t, x) << int(QMessageBox::Warning)
                                     << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                                     << Answer::Yes;
    QTest::newRow("ok, cancel") << OperatorDialogs::okCancel(t, x) << int(QMessageBox::Question)
                                << int(QMessageBox::Ok | QMessageBox::Cancel) << Answer::Ok;
    QTest::newRow("without an icon") << Box{t, x, OperatorDialogs::Icon::None,
                                            OperatorDialogs::Buttons::OkCancel, Answer::Ok}
                                     << int(QMessageBox::NoIcon) << int(QMessageBox::Ok | QMessageBox::Cancel)
                                     << Answer::Ok;
}

// Opened and shown now alike: the caller's title and text, the kind's icon
// and buttons, and Enter presses the default button, which answers.
void TestDialogs::boxes()
{
    QFETCH(Box, box);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(Answer, onEnter);
    QtOperatorDialogs dialogs;
    QWidget parent;
    parent.show();

    std::optional<Answer> answered;
    QDialog *opened = dialogs.open(&parent, box, [&answered](Answer a) { answered = a; });
    auto *shown = qobject_cast<QMessageBox *>(opened);
    QVERIFY(shown);
    QCOMPARE(shown->parentWidget(), &parent);
    QCOMPARE(shown->windowTitle(), box.title);
    QCOMPARE(shown->text(), box.text);
    QCOMPARE(int(shown->icon()), icon);
    QCOMPARE(int(shown->standardButtons()), buttons);
    QTRY_VERIFY(shown->isVisible());
    QTest::keyClick(shown, Qt::Key_Return);
    QTRY_VERIFY(answered.has_value());
    QCOMPARE(*answered, onEnter);

    int shownIcon = -1;
    whenShown<QMessageBox>([&shownIcon](QMessageBox *now) {
        shownIcon = int(now->icon());
        QTest::keyClick(now, Qt::Key_Return);
    });
    QCOMPARE(dialogs.askNow(&parent, box), onEnter);
    QCOMPARE(shownIcon, icon);
}

void TestDialogs::closedWithoutAButton_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<Answer>("answer");
    const QString t = QStringLiteral("Title"), x = QStringLiteral("Text");
    QTest::newRow("message") << OperatorDialogs::message(t, x) << Answer::Ok;
    QTest::newRow("question") << OperatorDialogs::question(t, x) << Answer::No;
    QTest::newRow("yes, no, cancel") << OperatorDialogs::yesNoCancel(t, x) << Answer::Cancel;
    QTest::newRow("ok, cancel") << OperatorDialogs::okCancel(t, x) << Answer::Cancel;
}

// A box that ends without one of its buttons answers the way that changes
// nothing, never Yes or OK where the box offers a way out.
void TestDialogs::closedWithoutAButton()
{
    QFETCH(Box, box);
    QFETCH(Answer, answer);
    QtOperatorDialogs dialogs;
    QWidget parent;
    parent.show();
    std::optional<Answer> got;
    QCoro::connect(dialogs.ask(&parent, box), &parent, [&got](Answer a) { got = a; });
    auto *shown = parent.findChild<QMessageBox *>();
    QVERIFY(shown);
    shown->done(QDialog::Rejected);
    QTRY_VERIFY(got.has_value());
    QCOMPARE(*got, answer);
}

// The awaited question leaves the event loop running: a timer fires while
// it is open, and the answer is the button clicked.
void TestDialogs::awaitedQuestion()
{
    QtOperatorDialogs dialogs;
    QWidget parent;
    parent.show();
    std::optional<Answer> got;
    QCoro::connect(dialogs.ask(&parent, OperatorDialogs::question(QStringLiteral("T"), QStringLiteral("Q?"),
                                                                  Answer::No)),
                   &parent, [&got](Answer a) { got = a; });
    bool ticked = false;
    QTimer::singleShot(0, &parent, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(!got.has_value());
    auto *shown = parent.findChild<QMessageBox *>();
    QVERIFY(shown);
    shown->button(QMessageBox::Yes)->click();
    QTRY_VERIFY(got.has_value());
    QCOMPARE(*got, Answer::Yes);
}

// Whoever holds an opened box may await its end (the phone book and the
// upgrade do before they go on); the box goes once it has ended.
void TestDialogs::openedBoxCanBeAwaited()
{
    QtOperatorDialogs dialogs;
    QWidget parent;
    parent.show();
    QPointer<QDialog> opened =
        dialogs.open(&parent, OperatorDialogs::message(QStringLiteral("T"), QStringLiteral("M")));
    QVERIFY(opened);
    bool ended = false;
    const auto awaitIt = [](QPointer<QDialog> box) -> QCoro::Task<> {
        co_await qCoro(box.data(), &QDialog::finished);
    };
    QCoro::connect(awaitIt(opened), &parent, [&ended] { ended = true; });
    QTest::keyClick(opened, Qt::Key_Return);
    QTRY_VERIFY(ended);
    QTRY_VERIFY(!opened);
}

void TestDialogs::password_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("typed and accepted") << true;
    QTest::newRow("cancelled") << false;
}

// A masked box under the caller's title and text, with its tooltip; what was
// typed when accepted (and nothing left in the box), nothing when cancelled.
void TestDialogs::password()
{
    QFETCH(bool, accept);
    QtOperatorDialogs dialogs;
    QWidget parent;
    parent.show();
    bool done = false;
    std::optional<QString> got;
    QCoro::connect(
        dialogs.password(&parent, {QStringLiteral("Login"), QStringLiteral("Password for the unit"),
                                   QStringLiteral("The unit's password")}),
        &parent, [&](std::optional<QString> typed) {
            got = std::move(typed);
            done = true;
        });
    QPointer<QDialog> shown = parent.findChild<QDialog *>();
    QVERIFY(shown);
    QCOMPARE(shown->windowTitle(), QStringLiteral("Login"));
    QStringList labels;
    for (const QLabel *label : shown->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY2(labels.contains(QStringLiteral("Password for the unit")), qPrintable(labels.join(u'|')));
    auto *box = shown->findChild<QLineEdit *>(QStringLiteral("txtPassword"));
    QVERIFY(box);
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    QCOMPARE(box->toolTip(), QStringLiteral("The unit's password"));
    auto *ok = shown->findChild<QPushButton *>(QStringLiteral("cmdOK"));
    QVERIFY(ok && ok->isDefault());
    QTest::keyClicks(box, QStringLiteral("s3cret"));
    if (accept)
        QTest::keyClick(box, Qt::Key_Return); // the default button
    else
        Child<QPushButton>(*shown, QStringLiteral("cmdCancel"))->click();
    QVERIFY(box->text().isEmpty());
    QTRY_VERIFY(done);
    QCOMPARE(got, accept ? std::optional<QString>(QStringLiteral("s3cret")) : std::nullopt);
    // Gone once answered.
    QTRY_VERIFY(!shown);
}

void TestDialogs::files_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("save adds the suffix")
        << true << QString() << QStringLiteral("report") << QStringLiteral("report.txt");
    QTest::newRow("save keeps a typed suffix")
        << true << QString() << QStringLiteral("report.log") << QStringLiteral("report.log");
    QTest::newRow("open adds the suffix")
        << false << QStringLiteral("image.txt") << QStringLiteral("image") << QStringLiteral("image.txt");
}

// A name typed without a suffix gets the caller's; the dialog starts in the
// start file's folder.
void TestDialogs::files()
{
    QFETCH(bool, save);
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!existing.isEmpty()) {
        QFile file(dir.filePath(existing));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QtOperatorDialogs dialogs;
    const OperatorDialogs::FileChoice choice{QStringLiteral("Choose"),
                                             dir.filePath(QStringLiteral("start.txt")),
                                             QStringLiteral("Text Files (*.txt)"), QStringLiteral("txt")};
    QString folder, title;
    whenShown<QFileDialog>([&](QFileDialog *shown) {
        folder = shown->directory().absolutePath();
        title = shown->windowTitle();
        Child<QLineEdit>(*shown, QStringLiteral("fileNameEdit"))->setText(typed);
        static_cast<QDialog *>(shown)->accept(); // as the Save or Open button does
        if (shown->isVisible())
            shown->reject();
    });
    const QString got = save ? dialogs.saveFile(nullptr, choice) : dialogs.openFile(nullptr, choice);
    QCOMPARE(got, dir.filePath(chosen));
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    QCOMPARE(title, QStringLiteral("Choose"));
}

void TestDialogs::saveAsksBeforeOverwriting_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("replaced") << true;
    QTest::newRow("kept") << false;
}

// Saving onto an existing file (its suffix added) asks first; No leaves the
// dialog open, and nothing is chosen when it is then cancelled.
void TestDialogs::saveAsksBeforeOverwriting()
{
    QFETCH(bool, replace);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        QFile file(dir.filePath(QStringLiteral("old.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QtOperatorDialogs dialogs;
    bool asked = false, stillOpen = false;
    whenShown<QFileDialog>([&](QFileDialog *shown) {
        whenShown<QMessageBox>([&, replace](QMessageBox *question) {
            asked = true;
            question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        Child<QLineEdit>(*shown, QStringLiteral("fileNameEdit"))->setText(QStringLiteral("old"));
        static_cast<QDialog *>(shown)->accept(); // as the Save or Open button does
        stillOpen = shown->isVisible();
        if (stillOpen)
            shown->reject();
    });
    const QString got =
        dialogs.saveFile(nullptr, {QStringLiteral("Save"), dir.path(), QStringLiteral("Text Files (*.txt)"),
                                   QStringLiteral("txt")});
    QVERIFY(asked);
    QCOMPARE(stillOpen, !replace);
    QCOMPARE(got, replace ? dir.filePath(QStringLiteral("old.txt")) : QString());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
