// The upload from the command line: the program runs as its own process
// while this test's event loop serves the simulated unit.

#include "base/Numbers.h"
#include "common/ImageBuilder.h"
#include "common/RunProgram.h"
#include "common/SimFixture.h"

#include <QTest>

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
    QCOMPARE(f.settings.blocks(), QStringLiteral("5"));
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
    QVERIFY(f.unit().received().isEmpty());
}

QTEST_GUILESS_MAIN(TestUploadCli)
#include "tst_uploadcli.moc"
