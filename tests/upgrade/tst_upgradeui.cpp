// The upgrade dialog offscreen: opening, choosing and dropping files, the
// file check, and the keys that close it.

#include "common/Child.h"
#include "common/ImageBuilder.h"
#include "common/ScriptedDialogs.h"
#include "common/SimFixture.h"
#include "common/SpecialFiles.h"
#include "link/LinkChannel.h"
#include "settings/Settings.h"
#include "upgrade/ui/frmUpgrade.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace orvel;
using namespace orvel::testing;

class TestUpgradeUi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void openingTakesStoredFile();
    void browseChecksTheFile_data();
    void browseChecksTheFile();
    void specialFilesRefused_data();
    void specialFilesRefused();
    void dropRules_data();
    void dropRules();
    void damagedDropToldOnce();
    void okRefusesOtherFiles();
    void escapeCancels();
    void closeBoxCancels();
    void wholeUploadFromTheDialog();
    void closingDuringUploadAsks();

private:
    struct Dialog
    {
        Dialog(Settings &settings) : link(settings), dialog(link, settings, nullptr)
        {
            dialog.setDialogs(dialogs);
            dialog.restartSession = [this] { ++restarts; };
        }
        ScriptedDialogs dialogs;
        FileTarget *fileBox() const { return Child<FileTarget>(dialog, QStringLiteral("Text1")); }
        QLabel *fileLabel() const { return Child<QLabel>(dialog, QStringLiteral("Label2_0")); }
        QLabel *warning() const { return Child<QLabel>(dialog, QStringLiteral("Label3")); }
        QLabel *progressLabel() const { return Child<QLabel>(dialog, QStringLiteral("lblProg_1")); }
        QLabel *timeLabel() const { return Child<QLabel>(dialog, QStringLiteral("lblTime_0")); }
        QProgressBar *progressBar() const { return Child<QProgressBar>(dialog, QStringLiteral("progbar")); }
        QPushButton *okButton() const { return Child<QPushButton>(dialog, QStringLiteral("OKButton")); }
        QPushButton *cancelButton() const
        {
            return Child<QPushButton>(dialog, QStringLiteral("CancelButton"));
        }
        QPushButton *browseButton() const { return Child<QPushButton>(dialog, QStringLiteral("Command1")); }

        LinkChannel link;
        frmUpgrade dialog;
        // What the dialog told the operator, and the questions it asked.
        QStringList messages() const { return dialogs.textsOf(ScriptedDialogs::Kind::Message); }
        QStringList questions() const { return dialogs.textsOf(ScriptedDialogs::Kind::Question); }
        int restarts = 0;
    };

    QString goodImage(const QString &name = QStringLiteral("good.mbd"))
    {
        ImageBuilder image;
        image.record(0xA0, CatalogBuilder().cpm4(1, 0, 0).data);
        for (int i = 0; i < 3; ++i)
            image.block(0xB0, 4, 1, 0, quint32(i) * 64, patternData(64, i));
        const QString path = m_dir->filePath(name);
        if (!image.save(path))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings> m_settings;
};

void TestUpgradeUi::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = std::make_unique<Settings>(m_dir->path());
}

void TestUpgradeUi::openingTakesStoredFile()
{
    // A stored file that was deleted: its path stays, OK is off until a file
    // is chosen, and nothing is checked.
    m_settings->setDownload(m_dir->filePath(QStringLiteral("deleted.mbd")));
    m_settings->setBlocks(17);
    {
        Dialog d(*m_settings);
        QCOMPARE(d.dialog.windowTitle(), QStringLiteral("Modem Software Upgrade"));
        QCOMPARE(d.fileBox()->text(), m_dir->filePath(QStringLiteral("deleted.mbd")));
        QVERIFY(!d.okButton()->isEnabled());
        QVERIFY(d.cancelButton()->isEnabled());
        QVERIFY(d.cancelButton()->isDefault());
        QCOMPARE(d.fileLabel()->text(), QStringLiteral("File Target"));
        QVERIFY(d.progressLabel()->isHidden());
        QVERIFY(d.timeLabel()->isHidden());
        QCOMPARE(m_settings->blocks(), 17);
        QVERIFY(d.messages().isEmpty());
    }
    // A stored file that exists: OK is on, still without a check.
    m_settings->setDownload(goodImage());
    Dialog d(*m_settings);
    QVERIFY(d.okButton()->isEnabled());
    QCOMPARE(m_settings->blocks(), 17);
}

void TestUpgradeUi::browseChecksTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QString>("ready");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<QString>("message");
    ImageBuilder good;
    good.record(0xA0, CatalogBuilder().cpm4(1, 0, 0).data).block(0xB0, 4, 1, 0, 0, "abcd").record(0xC8, {});
    QTest::newRow("good") << good.bytes << 3 << QStringLiteral("Downloader Ready") << true << QString();
    QTest::newRow("empty") << QByteArray() << 0 << QStringLiteral("No File Selected") << false << QString();
    QTest::newRow("cut") << good.bytes.chopped(2) << 0 << QStringLiteral("No File Selected") << false
                         << QStringLiteral("bad file format: the file ends inside record 3");
    QTest::newRow("no catalog") << ImageBuilder().record(0x00, "x").bytes << 0
                                << QStringLiteral("No File Selected") << false
                                << QStringLiteral("bad file format: the file holds no catalog");
    ImageBuilder outside;
    outside.record(0xA0, CatalogBuilder().cpm4(1, 0, 0x100).data).block(0xB0, 4, 1, 0, 0x10, "abcd");
    QTest::newRow("block outside its segment")
        << outside.bytes << 0 << QStringLiteral("No File Selected") << false
        << QStringLiteral("bad file format: record 2 is a data block at address 0x00000010, outside CPM4 "
                          "segment 1 (module type 0), which begins at 0x00000100");
}

void TestUpgradeUi::browseChecksTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, blocks);
    QFETCH(QString, ready);
    QFETCH(bool, okEnabled);
    QFETCH(QString, message);
    const QString path = m_dir->filePath(QStringLiteral("chosen.mbd"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    m_settings->setDownloadTime(QStringLiteral(" 245.6"));

    Dialog d(*m_settings);
    d.dialogs.standingFile = path;
    // While the check runs, both buttons are off and the progress shows.
    QStringList seen;
    QTimer probe;
    connect(&probe, &QTimer::timeout, &d.dialog, [&] {
        if (!d.progressLabel()->isHidden() && !seen.contains(d.progressLabel()->text())) {
            seen << d.progressLabel()->text();
            QVERIFY(!d.okButton()->isEnabled());
            QVERIFY(!d.cancelButton()->isEnabled());
            QVERIFY(d.warning()->isHidden());
        }
    });
    probe.start(50);
    d.browseButton()->click();
    // The check runs on from the event loop, with its pause at the end.
    QTRY_VERIFY_WITH_TIMEOUT(!d.dialog.checking(), 10000);
    probe.stop();
    QCOMPARE(d.dialogs.fileChoices.size(), 1);
    const QString proposed = d.dialogs.fileChoices.constFirst().start;
    QCOMPARE(proposed, QString()); // nothing stored yet: "unknown" is no file to propose
    QVERIFY(seen.contains(ready));
    QCOMPARE(d.fileBox()->text(), path);
    QCOMPARE(m_settings->download(), path);
    QCOMPARE(m_settings->blocks(), blocks);
    QCOMPARE(m_settings->downloadTime(), QString()); // a new file has no duration yet
    QCOMPARE(d.okButton()->isEnabled(), okEnabled);
    QVERIFY(d.cancelButton()->isEnabled());
    QVERIFY(d.progressLabel()->isHidden());
    QVERIFY(d.progressBar()->isHidden());
    QVERIFY(!d.warning()->isHidden());
    QCOMPARE(d.messages(), message.isEmpty() ? QStringList() : QStringList{message});
}

// A pipe, a device, a folder or a file larger than any image, chosen in the
// file dialog: refused at once with its name and why; OK stays off.
void TestUpgradeUi::specialFilesRefused_data()
{
    AddSpecialFileRows(QStringLiteral("17 MiB"));
}

void TestUpgradeUi::specialFilesRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    const QString path = MakeSpecialFile(m_dir->path(), name);
    QVERIFY(!path.isEmpty());
    Dialog d(*m_settings);
    d.dialogs.standingFile = path;
    d.browseButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!d.dialog.checking(), 10000);
    QCOMPARE(d.messages(), QStringList{QStringLiteral("Cannot read the image file %1: %2.").arg(path, why)});
    QCOMPARE(d.fileBox()->text(), path);
    QCOMPARE(m_settings->blocks(), 0);
    QVERIFY(!d.okButton()->isEnabled());
    QVERIFY(d.cancelButton()->isEnabled());
    QCOMPARE(d.fileLabel()->text(), QStringLiteral("File Target"));
}

void TestUpgradeUi::dropRules_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<bool>("okEnabled");
    QTest::newRow("two files") << QStringList{QStringLiteral("a.mbd"), QStringLiteral("b.mbd")} << false
                               << QStringLiteral("Select exactly one file") << 17 << false;
    QTest::newRow("none") << QStringList() << false << QStringLiteral("Select exactly one file") << 17
                          << false;
    QTest::newRow("mbd") << QStringList{QStringLiteral("good.mbd")} << false << QString() << 4 << true;
    QTest::newRow("capitals") << QStringList{QStringLiteral("GOOD.MBD")} << false << QString() << 4 << true;
    QTest::newRow("shift: not read") << QStringList{QStringLiteral("good.mbd")} << true << QString() << 700
                                     << true;
    // Checked when it lands in the box (it counts), then refused by its name.
    QTest::newRow("bin") << QStringList{QStringLiteral("good.bin")} << false
                         << QStringLiteral("Must be MBD file") << 4 << true;
}

void TestUpgradeUi::dropRules()
{
    QFETCH(QStringList, names);
    QFETCH(bool, shift);
    QFETCH(QString, message);
    QFETCH(int, blocks);
    QFETCH(bool, okEnabled);
    m_settings->setBlocks(17);
    QStringList paths;
    for (const QString &name : names)
        paths << goodImage(name);
    Dialog d(*m_settings);
    d.dialog.DropFiles(paths, shift);
    QTRY_VERIFY_WITH_TIMEOUT(!d.dialog.checking(), 10000);
    QCOMPARE(d.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(m_settings->blocks(), blocks);
    QCOMPARE(d.okButton()->isEnabled(), okEnabled);
    if (paths.size() == 1)
        QCOMPARE(d.fileBox()->text(), paths.constFirst());
}

// A damaged image dropped on the box: its fault is told once, the check ends
// with "No File Selected", and OK stays off, so that nothing says it is
// ready.
void TestUpgradeUi::damagedDropToldOnce()
{
    ImageBuilder image;
    image.record(0xA0, CatalogBuilder().cpm4(1, 0, 0).data).block(0xB0, 4, 1, 0, 0, patternData(64, 1));
    const QString path = m_dir->filePath(QStringLiteral("damaged.mbd"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(image.bytes.chopped(5));
    f.close();
    m_settings->setDownload(goodImage());
    m_settings->setBlocks(17);

    Dialog d(*m_settings);
    QVERIFY(d.okButton()->isEnabled());
    QStringList seen;
    QTimer probe;
    connect(&probe, &QTimer::timeout, &d.dialog, [&] {
        if (!d.progressLabel()->isHidden() && !seen.contains(d.progressLabel()->text()))
            seen << d.progressLabel()->text();
        if (d.dialog.checking())
            QVERIFY(!d.okButton()->isEnabled());
    });
    probe.start(20);
    d.dialog.DropFiles({path}, false);
    QTRY_VERIFY_WITH_TIMEOUT(!d.dialog.checking(), 10000);
    // A second check would come after the first one's pause.
    QTest::qWait(300);
    probe.stop();
    QVERIFY(!d.dialog.checking());
    QCOMPARE(d.messages(), QStringList{QStringLiteral("bad file format: the file ends inside record 2")});
    QVERIFY2(seen.contains(QStringLiteral("No File Selected")), qPrintable(seen.join(QLatin1Char('|'))));
    QVERIFY2(!seen.contains(QStringLiteral("Downloader Ready")), qPrintable(seen.join(QLatin1Char('|'))));
    QVERIFY(!d.okButton()->isEnabled());
    QVERIFY(d.cancelButton()->isEnabled());
    QCOMPARE(d.fileBox()->text(), path);
    QCOMPARE(m_settings->download(), path);
    QCOMPARE(m_settings->blocks(), 0);
    d.okButton()->click();
    QCOMPARE(d.messages().size(), 1);
    QVERIFY(!d.dialog.uploading());
}

void TestUpgradeUi::okRefusesOtherFiles()
{
    m_settings->setDownload(goodImage(QStringLiteral("image.bin")));
    Dialog d(*m_settings);
    d.dialog.show();
    QVERIFY(d.okButton()->isEnabled());
    d.okButton()->click();
    QCOMPARE(d.messages(), QStringList{QStringLiteral("bad file format")});
    // Nothing changed: no upload, the dialog stays as it was.
    QVERIFY(d.dialog.isVisible());
    QVERIFY(d.okButton()->isEnabled());
    QVERIFY(d.fileBox()->isEnabled());
    QVERIFY(d.progressLabel()->isHidden());
    QCOMPARE(d.restarts, 0);
    QVERIFY(d.link.rx().RxTake().isEmpty());
}

void TestUpgradeUi::escapeCancels()
{
    Dialog d(*m_settings);
    d.dialog.show();
    QTest::keyClick(&d.dialog, Qt::Key_Escape);
    QVERIFY(!d.dialog.isVisible());
    QCOMPARE(d.restarts, 1);
}

// The window's close box (the window manager's close) before an upload is
// Cancel: the dialog goes and the terminal's session starts again, once.
// While a file is checked it is ignored.
void TestUpgradeUi::closeBoxCancels()
{
    Dialog d(*m_settings);
    d.dialogs.standingFile = goodImage();
    d.dialog.show();
    d.browseButton()->click();
    QVERIFY(d.dialog.checking());
    d.dialog.close();
    QVERIFY(d.dialog.isVisible());
    QCOMPARE(d.restarts, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!d.dialog.checking(), 10000);

    d.dialog.close();
    QVERIFY(!d.dialog.isVisible());
    QCOMPARE(d.restarts, 1);
    QVERIFY(d.questions().isEmpty());
    QVERIFY(d.link.rx().RxTake().isEmpty());
}

void TestUpgradeUi::wholeUploadFromTheDialog()
{
    orvel::modemsim::SimOptions options;
    options.eraseSeconds = 1.5; // long enough for the countdown to tick
    options.restartSeconds = 0.5;
    SimFixture f(options);
    ImageBuilder image;
    image.record(0xA0, CatalogBuilder().cpm4(1, 0, 0x8000).spm4(2, 0, 0x10, 1).data);
    for (int i = 0; i < 6; ++i)
        image.block(0xB0, 4, 1, 0, 0x8000 + quint32(i) * 2048, patternData(2048, i));
    const QString path = f.dir.filePath(QStringLiteral("new software.MBD"));
    QVERIFY(image.save(path));
    f.settings.setDownload(path);
    f.settings.setBlocks(7);
    f.settings.setDownloadTime(QStringLiteral(" 245.6"));

    Dialog d(f.settings);
    d.dialog.show();
    QVERIFY(d.okButton()->isEnabled());
    // Watched while the upload runs: every input is off, Escape and the
    // window's close ask first and change nothing when declined, the time
    // counts down.
    d.dialogs.standing[ScriptedDialogs::Kind::Question] = OperatorDialogs::Answer::No;
    bool sawDisabled = false;
    bool stayedAfterEscape = false;
    QString countdown;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &d.dialog, [&] {
        if (!d.dialog.uploading())
            return;
        sawDisabled = !d.okButton()->isEnabled() && !d.cancelButton()->isEnabled() &&
                      !d.fileBox()->isEnabled() && !d.browseButton()->isEnabled() &&
                      d.warning()->isHidden() && !d.progressBar()->isHidden();
        QTest::keyClick(&d.dialog, Qt::Key_Escape);
        d.dialog.close();
        stayedAfterEscape = d.dialog.isVisible() && d.restarts == 0;
        // The first count; once the upload has stored its own duration the
        // label counts from that.
        if (countdown.isEmpty() && d.timeLabel()->text().startsWith(QLatin1String("Time remaining ")))
            countdown = d.timeLabel()->text();
    });
    watch.start(100);
    d.okButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(d.restarts > 0, 60000);
    watch.stop();

    const UploadResult &result = d.dialog.lastResult();
    QVERIFY(d.questions().size() >= 2);
    QVERIFY2(result.complete(), qPrintable(result.failure + d.messages().join(QLatin1Char('|'))));
    QVERIFY(sawDisabled);
    QVERIFY(stayedAfterEscape);
    // 246 seconds stored, one or two gone.
    QVERIFY2(countdown.startsWith(QLatin1String("Time remaining 4 minutes and ")), qPrintable(countdown));
    QVERIFY(d.messages().isEmpty());
    QVERIFY(f.unit().loader().booted());
    QCOMPARE(f.unit().loader().blocks().size(), 6);
    QCOMPARE(d.progressBar()->maximum(), 7 + 96);
    QCOMPARE(d.progressBar()->value(), d.progressBar()->maximum());
    // Done: the dialog has closed itself and the session is to start again.
    QVERIFY(!d.dialog.isVisible());
    QCOMPARE(d.restarts, 1);
    QVERIFY(!d.link.linkIsOpen());
    QVERIFY(!f.settings.downloadTime().isEmpty());
    QVERIFY(f.settings.downloadTime() != QLatin1String("245.6"));
}

// Closing the dialog during the upload, confirmed: the upload stops at once,
// the operator is told what the unit holds, nothing more reaches the unit,
// and the dialog closes with the session to start again.
void TestUpgradeUi::closingDuringUploadAsks()
{
    orvel::modemsim::SimOptions options;
    options.eraseSeconds = 5; // the unit is busy erasing when the close comes
    options.restartSeconds = 0.5;
    SimFixture f(options);
    ImageBuilder image;
    image.record(0xA0, CatalogBuilder().cpm4(1, 0, 0x8000).data);
    for (int i = 0; i < 3; ++i)
        image.block(0xB0, 4, 1, 0, 0x8000 + quint32(i) * 256, patternData(256, i));
    const QString path = f.dir.filePath(QStringLiteral("new.mbd"));
    QVERIFY(image.save(path));
    f.settings.setDownload(path);
    f.settings.setBlocks(4);

    Dialog d(f.settings);
    d.dialogs.standing[ScriptedDialogs::Kind::Question] = OperatorDialogs::Answer::Yes;
    d.dialog.show();
    d.okButton()->click();
    QVERIFY(d.dialog.uploading());
    QTRY_VERIFY_WITH_TIMEOUT(f.unit().loader().catalog() && f.unit().loader().catalog()->complete(), 10000);
    QTest::qWait(200);
    const qsizetype atClose = f.unit().received().size();
    d.dialog.close();
    QCOMPARE(d.questions().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(d.restarts, 1, 2000);
    QVERIFY(!d.dialog.isVisible());
    QVERIFY(!d.dialog.uploading());
    const UploadResult &result = d.dialog.lastResult();
    QVERIFY(result.cancelled);
    QCOMPARE(int(result.stage), int(UnitStage::CatalogSent));
    QVERIFY(!result.bootSent);
    QCOMPARE(d.messages().constLast(), result.failure + QLatin1Char('\n') + UnitStateText(result));
    QVERIFY(!d.link.linkIsOpen());
    QTest::qWait(300);
    QCOMPARE(f.unit().received().size(), atClose);
    QVERIFY(!f.unit().loader().booted());
}

QTEST_MAIN(TestUpgradeUi)
#include "tst_upgradeui.moc"
