// The upload from the command line: the program runs as its own process
// while this test's event loop serves the simulated unit.

#include "base/Numbers.h"
#include "common/ImageBuilder.h"
#include "common/RunProgram.h"
#include "common/SimFixture.h"
#include "common/SpecialFiles.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

using namespace orvel;
using namespace orvel::testing;

namespace {

QString writeImage(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("unit.mbd"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the image");
    return path;
}

// Whether the unit got nothing but line ends and cancels after the load
// request (the session's way out cancels twice): no sync byte, no record.
bool onlyCancels(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (c != '\n' && c != '\x18')
            return false;
    }
    return true;
}

QByteArray sampleImage()
{
    ImageBuilder image;
    image.record(0xA0, CatalogBuilder().cpm4(1, 0, 0x1000).spm4(3, 1, 0x40, 2).data);
    for (int i = 0; i < 3; ++i)
        image.block(0xB0, 4, 1, 0, 0x1000 + quint32(i) * 4096, patternData(4096, i));
    image.block(0xAF, 5, 3, 2, 0xC0 + 999, patternData(999, 9));
    return image.bytes;
}

orvel::modemsim::SimOptions quickUnit()
{
    orvel::modemsim::SimOptions o;
    o.eraseSeconds = 0.2;
    o.restartSeconds = 0.5;
    return o;
}

} // namespace

class TestUploadCli : public QObject
{
    Q_OBJECT

private slots:
    void uploadsAndBoots();
    void refusedBlockFails();
    void badImageIsRefusedBeforeContact_data();
    void badImageIsRefusedBeforeContact();
    void specialFilesAreRefusedAtOnce_data();
    void specialFilesAreRefusedAtOnce();
    void longWaitIsAnnounced();
    void floodEndsTheWait();
    void failureSaysWhatTheUnitHolds();
};

void TestUploadCli::uploadsAndBoots()
{
    SimFixture f(quickUnit());
    const QString image = writeImage(f.dir, sampleImage());
    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--upload"), image});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(
        r.out.contains(QLatin1String("4 blocks sent, 0 refused; 2 segment CRC checks passed, 0 refused; the "
                                     "unit was told to boot.")),
        qPrintable(r.out));
    for (const char *text :
         {"Sending Catalog", "Removing previous installation", "Block 003 of 5 segment total 1 KB",
          "CRC check SPM4 segment 3", "Booting system for the first time"})
        QVERIFY2(r.err.contains(QLatin1String(text)), text);
    QVERIFY(f.unit().loader().booted());
    QCOMPARE(f.unit().loader().blocks().size(), 4);
    QVERIFY(WholeNumber(f.settings.downloadTime()).has_value());
    QCOMPARE(f.settings.blocks(), 5);
    QCOMPARE(f.settings.download(), image);
}

void TestUploadCli::refusedBlockFails()
{
    orvel::modemsim::SimOptions o = quickUnit();
    o.refuseBlock = 1;
    o.refuseBlockTimes = orvel::modemsim::RefuseAlways;
    SimFixture f(o);
    const QString image = writeImage(f.dir, sampleImage());
    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--upload"), image});
    QCOMPARE(r.exitCode, 1);
    for (const char *text : {"**************retry block1", "**************retry block2",
                             "Unrecoverable Error - please load software using alternative means",
                             "The upload was not complete."})
        QVERIFY2(r.err.contains(QLatin1String(text)), qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("3 blocks sent, 1 refused")), qPrintable(r.out));
    QVERIFY2(r.err.contains(
                 QLatin1String("The modem unit was told to boot, but it acknowledged 3 of the image's 4 "
                               "data blocks and 2 of its 2 segment CRC checks")),
             qPrintable(r.err));
    QCOMPARE(int(f.unit().loader().receivedData().size()), 3);
}

void TestUploadCli::badImageIsRefusedBeforeContact_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message");
    QTest::newRow("cut") << sampleImage().chopped(1) << true
                         << QStringLiteral("bad file format: the file ends inside record 5");
    QTest::newRow("empty") << QByteArray() << true
                           << QStringLiteral("bad file format: the file holds no records");
    QTest::newRow("missing") << QByteArray() << false << QStringLiteral("No image file ");
    // Images the unit cannot place: they put it into its load mode (and the
    // first one had it boot), or had their blocks acknowledged at offsets
    // 0x0 and 0x10.
    QTest::newRow("one record of command 0x00")
        << ImageBuilder().record(0x00, "x").bytes << true
        << QStringLiteral("bad file format: the file holds no catalog");
    QTest::newRow("only skipped records")
        << ImageBuilder().record(0xC8, "x").record(0x55, {}).record(0xC9, "y").bytes << true
        << QStringLiteral("bad file format: the file holds no catalog");
    ImageBuilder below;
    below.record(0xA0, CatalogBuilder().cpm4(1, 0, 0x1000).data)
        .block(0xB0, 4, 1, 0, 0x1000, patternData(16, 1))
        .block(0xB0, 4, 1, 0, 0x0800, patternData(16, 2));
    QTest::newRow("block below its segment's base")
        << below.bytes << true
        << QStringLiteral("bad file format: record 3 is a data block at address 0x00000800, outside CPM4 "
                          "segment 1 (module type 0), which begins at 0x00001000");
    ImageBuilder unknown;
    unknown.record(0xA0, CatalogBuilder().cpm4(1, 0, 0x1000).data)
        .block(0xB0, 4, 9, 0, 0x10, patternData(16, 1));
    QTest::newRow("block of a segment not in the catalog")
        << unknown.bytes << true
        << QStringLiteral("bad file format: record 2 is a data block for CPM4 segment 9 (module type 0), "
                          "which the catalog does not hold");
}

void TestUploadCli::badImageIsRefusedBeforeContact()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(QString, message);
    SimFixture f(quickUnit());
    QString image = writeImage(f.dir, bytes);
    if (!exists) {
        QFile::remove(image);
        image += QStringLiteral(".gone");
    }
    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--upload"), image});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Nothing reached the unit: it never heard the load request.
    QTest::qWait(100);
    QVERIFY(f.unit().received().isEmpty());
    QCOMPARE(f.unit().loader().loads(), 0);
}

// What is not a regular file, or is larger than any image, is refused at
// once with the file's name and why; a pipe no longer hangs the program.
void TestUploadCli::specialFilesAreRefusedAtOnce_data()
{
    AddSpecialFileRows(QStringLiteral("17 MiB"));
}

void TestUploadCli::specialFilesAreRefusedAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    SimFixture f(quickUnit());
    const QString path = MakeSpecialFile(f.dir.path(), name);
    QVERIFY(!path.isEmpty());
    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--upload"), path}, {}, 20000);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(
        r.err.contains(QStringLiteral("Cannot read the image file %1: %2.\nNothing was sent to the modem "
                                      "unit.")
                           .arg(path, why)),
        qPrintable(r.err));
    QTest::qWait(100);
    QVERIFY(f.unit().received().isEmpty());
    QCOMPARE(f.unit().loader().loads(), 0);
}

// The long wait for the load mode says what it waits for and how long. The
// unit stays silent: the test stops the program once it has said so.
void TestUploadCli::longWaitIsAnnounced()
{
    orvel::modemsim::SimOptions o = quickUnit();
    o.loadSilentAt = orvel::modemsim::LoadStep::Sync;
    SimFixture f(o);
    const QString image = writeImage(f.dir, sampleImage());
    QProcess p;
    QByteArray err;
    connect(&p, &QProcess::readyReadStandardError, this, [&] { err += p.readAllStandardError(); });
    p.start(QStringLiteral(ORVEL_BIN_DIR "/OrvelMobile"),
            {QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--upload"), image});
    const QByteArray line = "Waiting up to 5 minutes for the modem unit to enter its load mode.\n";
    const bool told =
        QTest::qWaitFor([&] { return err.contains(line) || p.state() == QProcess::NotRunning; }, 30000);
    const bool stillWaiting = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished();
    QVERIFY2(told && err.contains(line), err.constData());
    QVERIFY(stillWaiting);
    // The unit got the load request and nothing more.
    QCOMPARE(f.unit().loader().loads(), 1);
    QVERIFY(!f.unit().loader().synced());
    QVERIFY2(onlyCancels(f.unit().loader().beforeSync()),
             f.unit().loader().beforeSync().toHex(' ').constData());
}

// A peer that floods the link instead of entering its load mode: the
// program drains the flood, gives up once it has seen more than any unit
// sends there, quotes the start of it escaped, and says what the unit holds.
void TestUploadCli::floodEndsTheWait()
{
    orvel::modemsim::SimOptions o = quickUnit();
    o.loadFlood = 3 * 1024 * 1024;
    SimFixture f(o);
    const QString image = writeImage(f.dir, sampleImage());
    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--upload"), image});
    QCOMPARE(r.exitCode, 1);
    for (const char *text :
         {"Waiting up to 5 minutes for the modem unit to enter its load mode.\n",
          "The modem unit sent more than 1048576 bytes without entering its load mode; the upload was "
          "stopped.",
          "\\x0d\\x0aOK\\x0d\\x0a\\xff\\x00\\x1b[2J\\x1b[H<hml><MenuScreen>",
          "\nOnly the load request was sent to the modem unit: nothing of the image reached it, and its "
          "software was not erased.\n"})
        QVERIFY2(r.err.contains(QLatin1String(text)), qPrintable(r.err));
    // Nothing of the flood reaches the operator's terminal raw.
    QVERIFY(!r.err.contains(QChar(0x1b)));
    QVERIFY2(r.err.size() < 2000, qPrintable(QString::number(r.err.size())));
    QVERIFY(r.out.isEmpty());
    const auto &loader = f.unit().loader();
    QVERIFY(loader.flooded() > 1024 * 1024);
    QVERIFY(!loader.synced());
    QVERIFY(!loader.catalog().has_value());
    QVERIFY(loader.blocks().isEmpty());
    QVERIFY2(onlyCancels(loader.beforeSync()), loader.beforeSync().toHex(' ').constData());
}

// A link lost after the erase: exit 1, and the unit's state as the program
// knows it: erased, no block acknowledged, not told to boot.
void TestUploadCli::failureSaysWhatTheUnitHolds()
{
    orvel::modemsim::SimOptions o = quickUnit();
    o.loadDropAt = orvel::modemsim::LoadStep::Body;
    SimFixture f(o);
    const QString image = writeImage(f.dir, sampleImage());
    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--upload"), image});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(
        r.err.contains(QLatin1String(
            "The link to the modem unit was lost while waiting for the acknowledgement of a block's data; "
            "the upload was stopped.\nThe modem unit's previous software was erased; it acknowledged 0 of "
            "the image's 4 data blocks and was not told to boot, so it holds no working software and waits "
            "for a load.")),
        qPrintable(r.err));
    const auto &loader = f.unit().loader();
    QVERIFY(loader.catalog() && loader.catalog()->erased);
    QVERIFY(!loader.booted());
    QCOMPARE(loader.blocks().size(), 1);
    QVERIFY(!loader.blocks().constFirst().answered);
}

QTEST_GUILESS_MAIN(TestUploadCli)
#include "tst_uploadcli.moc"
