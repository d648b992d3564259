// The upgrade from the terminal window: the Mode menu entry lends the link to
// the dialog, the session comes back when it closes, and closing the window
// during an upload asks first.

#include "app/TerminalFixture.h"
#include "common/Child.h"
#include "common/ImageBuilder.h"

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace termtest;
using namespace orvel::testing;

class TestTermUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void cancelResumesTheSession();
    void uploadThenTheUnitIsDetectedAgain();
    void closingWithTheDialogOpenClosesBoth();
};

namespace {

SimOptions quickUnit()
{
    SimOptions o;
    o.eraseSeconds = 1.0;
    o.restartSeconds = 0.5;
    return o;
}

QString writeImage(const QTemporaryDir &dir)
{
    ImageBuilder image;
    image.record(0xA0, CatalogBuilder().cpm4(1, 0, 0).data);
    for (int i = 0; i < 4; ++i)
        image.block(0xB0, 4, 1, 0, quint32(i) * 4096, patternData(4096, i));
    const QString path = dir.filePath(QStringLiteral("unit.mbd"));
    if (!image.save(path))
        qFatal("cannot write the image");
    return path;
}

bool waitForSession(Terminal &t)
{
    return QTest::qWaitFor([&] { return t.session.state() == TerminalState::Session; }, 20000);
}

} // namespace

void TestTermUpgrade::cancelResumesTheSession()
{
    Terminal t(quickUnit());
    QVERIFY(waitForSession(t));
    QVERIFY(menuEntry(*t.window, "mnuUpgrade")->isEnabled());
    menuEntry(*t.window, "mnuUpgrade")->trigger();
    QVERIFY(t.settle()); // the dialog opens once the session has lent the link
    QPointer<frmUpgrade> dialog = t.window->findChild<frmUpgrade *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(t.session.state(), TerminalState::Upgrade);
    // The entry again brings the same dialog to the front, no second one.
    menuEntry(*t.window, "mnuUpgrade")->trigger();
    QCOMPARE(t.window->findChild<frmUpgrade *>(), dialog.data());

    Child<QPushButton>(*dialog, QStringLiteral("CancelButton"))->click();
    QTRY_VERIFY(!dialog);
    QVERIFY(waitForSession(t));
    QCOMPARE(t.unit().loader().loads(), 0);
}

void TestTermUpgrade::uploadThenTheUnitIsDetectedAgain()
{
    Terminal t(quickUnit(), /*answerYes=*/false);
    QVERIFY(waitForSession(t));
    t.fixture.settings.setDownload(writeImage(t.fixture.dir));
    t.fixture.settings.setBlocks(5);
    orvel::testing::ScriptedDialogs upgradeDialogs;
    t.window->configureUpgrade = [&](frmUpgrade &d) { d.setDialogs(upgradeDialogs); };
    menuEntry(*t.window, "mnuUpgrade")->trigger();
    QVERIFY(t.settle()); // the dialog opens once the session has lent the link
    QPointer<frmUpgrade> dialog = t.window->findChild<frmUpgrade *>();
    QVERIFY(dialog);

    // Closing the terminal during the upload asks first; "No" keeps it open.
    bool askedWhileUploading = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, t.window.get(), [&] {
        if (!dialog || !dialog->uploading() || askedWhileUploading)
            return;
        t.window->close();
        askedWhileUploading = !t.prompts().filter(QStringLiteral("Close the terminal anyway?")).isEmpty();
    });
    closer.start(100);
    Child<QPushButton>(*dialog, QStringLiteral("OKButton"))->click();
    // The upload runs on as a job; the dialog closes itself when it ends.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->uploading(), 60000);
    closer.stop();

    QVERIFY(askedWhileUploading);
    QVERIFY(t.window->isVisible());
    // Yes could leave the unit without software: the question's default is No.
    const auto asked = t.dialogs.callsOf(orvel::testing::ScriptedDialogs::Kind::Question);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.constFirst().byDefault, OperatorDialogs::Answer::No);
    const QStringList messages = upgradeDialogs.texts();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('|'))));
    QVERIFY(t.unit().loader().booted());
    QTRY_VERIFY(!dialog);
    // The unit boots its new software; the terminal finds it again.
    QVERIFY(waitForSession(t));
    // The operator was told what went to the unit, and how long it took.
    const QStringList told = t.dialogs.textsOf(orvel::testing::ScriptedDialogs::Kind::Message)
                                 .filter(QStringLiteral("new software"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.constFirst().startsWith(
                 QStringLiteral("The new software was loaded into the modem unit: 4 data blocks in ")),
             qPrintable(told.constFirst()));
    QVERIFY2(
        QRegularExpression(QStringLiteral(" in \\d+\\.\\d seconds\\. ")).match(told.constFirst()).hasMatch(),
        qPrintable(told.constFirst()));
}

// The dialog holds the link without an upload: closing the terminal (Yes to
// stopping the job) closes the dialog and then the window, and starts no
// session on the way.
void TestTermUpgrade::closingWithTheDialogOpenClosesBoth()
{
    Terminal t(quickUnit());
    QVERIFY(waitForSession(t));
    menuEntry(*t.window, "mnuUpgrade")->trigger();
    QVERIFY(t.settle());
    QPointer<frmUpgrade> dialog = t.window->findChild<frmUpgrade *>();
    QVERIFY(dialog);
    const qsizetype starts = t.unit().received().count("AT+WHOVRASTARTHMLB");
    Terminal::closeWindow(*t.window);
    QVERIFY(t.window->closed());
    QVERIFY(!dialog);
    QCOMPARE(t.session.state(), TerminalState::Closing);
    QCOMPARE(t.unit().received().count("AT+WHOVRASTARTHMLB"), starts);
}

QTEST_MAIN(TestTermUpgrade)
#include "tst_termupgrade.moc"
