// The image file, its catalog and the texts of the upload, without a unit.

#include "common/CommaLocale.h"
#include "common/ImageBuilder.h"
#include "common/SpecialFiles.h"
#include "upgrade/Catalog.h"
#include "upgrade/ImageFile.h"
#include "upgrade/Uploader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace orvel;
using namespace orvel::testing;

// Most tests build an image in memory with ImageBuilder, write it into the shared m_dir and run
// CheckImage or RecordTable on the file. The catalog and text tests work on values alone. Builder
// calls read block(command, segment type, segment id, bank, address, data), and record numbers in
// the expected messages count from 1, the catalog included.
class TestImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkCounts_data();
    void checkCounts();
    void refusedImages_data();
    void refusedImages();
    void unplaceableBlocksRefused_data();
    void unplaceableBlocksRefused();
    void specialFilesRefused_data();
    void specialFilesRefused();
    void readerLoadsAndSenderTakes();
    void readerStopsAtBrokenRecord();
    void catalogEntries();
    void segmentOffsets_data();
    void segmentOffsets();
    void blockProgressText_data();
    void blockProgressText();
    void wordCount_data();
    void wordCount();
    void remainingTime_data();
    void remainingTime();
    void downloadTime_data();
    void downloadTime();
    void uploadDoneText_data();
    void uploadDoneText();

private:
    // Rows share the default name, so each call replaces the previous image; pass another name
    // when two files must exist together. Leaving the function destroys f, which flushes and
    // closes it before the caller opens the path. It returns a value, so a QVERIFY cannot stand
    // here and a failed write ends the whole run.
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("image.mbd"))
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Wraps the catalog data in a single 0xA0 record, so that a row can put its own records behind
    // it as record 2 onwards.
    static QByteArray catalogOf(const CatalogBuilder &c) { return ImageBuilder().record(0xA0, c.data).bytes; }

    QTemporaryDir m_dir;
    CommaLocale m_locale;
};

// Qt Test runs no other test function when this one fails, so the later tests can rely on the
// folder.
void TestImage::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestImage::checkCounts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("blocks");
    const QByteArray catalog = catalogOf(CatalogBuilder().cpm4(1, 0, 0x1000));
    ImageBuilder three;
    three.bytes = catalog;
    // The blocks lie end to end at 0x1000, 0x1064 and 0x10C8. With the catalog they make 4
    // records, 3 of them blocks.
    for (int i = 0; i < 3; ++i)
        three.block(0xB0, 4, 1, 0, 0x1000 + quint32(i) * 100, patternData(100, i));
    QTest::newRow("catalog and three blocks") << three.bytes << 4 << 3;
    // A record without data: the next record starts right behind its header.
    ImageBuilder empty;
    empty.bytes = catalog;
    empty.block(0xB0, 4, 1, 0, 0x1000, {}).block(0xB0, 4, 1, 0, 0x1000, "xy");
    QTest::newRow("data length 0") << empty.bytes << 3 << 2;
    ImageBuilder skipped;
    skipped.bytes = catalog;
    skipped.record(0xC8, "skipped").record(0x55, {}).record(0x17, "unknown kind");
    QTest::newRow("skipped and unknown kinds counted") << skipped.bytes << 4 << 0;
    QTest::newRow("empty file") << QByteArray() << 0 << 0;
    ImageBuilder full;
    full.bytes = catalog;
    // Starts at 1 because the catalog already takes one slot: 1 + 699 records fill the table
    // exactly. Row "701 records" below goes one beyond.
    for (int i = 1; i < RecordTable::Slots; ++i)
        full.record(0xC9, {});
    QTest::newRow("700 records") << full.bytes << 700 << 0;
    // Blocks at their segment's base and above it, of both segment types and
    // module types, with an entry of an unknown type between (its entry is
    // 13 bytes long) and one of module type 2 that matches nothing.
    ImageBuilder both;
    // Command 0xB0 goes with module type 0 and 0xAF with module type 1. The SPM4 base is its base
    // word times 3 bytes, 0x0100 * 3 = 768, and the word 0xFF00 is negative as a signed 16-bit
    // value and gives base 0, so address 1 is inside.
    both.record(0xA0, CatalogBuilder()
                          .cpm4(1, 0, 0x00100000)
                          .other(7, 9)
                          .spm4(2, 1, 0x0100, 3)
                          .cpm4(3, 2, 0x10)
                          .spm4(4, 0, 0xFF00, 0)
                          .cpm4(5, 0, 0x80000000)
                          .data);
    // The last block and its base both have the sign bit set. The address is still the higher of
    // the two, so the block is accepted, unlike address 0x80000000 over a low base further down.
    both.block(0xB0, 4, 1, 0, 0x00100000, "at base")
        .block(0xAF, 5, 2, 3, 768, "SPM4 at 3 bytes a word")
        .block(0xAF, 5, 2, 3, 768 + 3000, "above")
        .block(0xB0, 5, 4, 0, 1, "negative base word: base 0")
        .block(0xB0, 4, 5, 0, 0x80001000, "above a base with the sign bit");
    QTest::newRow("blocks inside their segments") << both.bytes << 6 << 5;
    // A second catalog: the blocks after it are placed by it, as the upload
    // parses it.
    ImageBuilder two;
    two.record(0xA0, CatalogBuilder().cpm4(1, 0, 0x1000).data)
        .block(0xB0, 4, 1, 0, 0x1000, "one")
        .record(0xA0, CatalogBuilder().cpm4(2, 0, 0x2000).data)
        .block(0xB0, 4, 2, 0, 0x2000, "two");
    QTest::newRow("a second catalog") << two.bytes << 4 << 2;
}

void TestImage::checkCounts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(int, blocks);
    int calls = 0;
    // The callback must report 1, 2, 3 and so on without a gap. A QCOMPARE that fails inside the
    // lambda leaves just the lambda; the test is marked failed but the check runs on.
    const ImageCheck check = CheckImage(write(bytes), [&](int n) { QCOMPARE(n, ++calls); });
    QVERIFY(check.exists);
    QCOMPARE(check.readProblem, QString());
    QCOMPARE(check.problem, QString());
    QCOMPARE(check.count, count);
    QCOMPARE(check.blocks, blocks);
    QCOMPARE(calls, count);
    // An empty file has no problem text and yet is not usable, so callers cannot go by an empty
    // problem alone.
    QCOMPARE(check.usable(), count > 0);

    // A missing file is told apart by exists, not by a problem text.
    const ImageCheck missing = CheckImage(m_dir.filePath(QStringLiteral("no-such.mbd")));
    QVERIFY(!missing.exists);
    QCOMPARE(missing.count, 0);
}

void TestImage::refusedImages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    const QByteArray catalog = catalogOf(CatalogBuilder().cpm4(1, 0, 0));
    QTest::newRow("ends inside a header")
        << catalog + QByteArray(5, 'h') << QStringLiteral("the file ends inside record 2");
    // The header announces 3 data bytes and 2 are there.
    QTest::newRow("ends inside the data")
        << catalog + ImageBuilder().block(0xB0, 4, 1, 0, 0, "abc").bytes.chopped(1)
        << QStringLiteral("the file ends inside record 2");
    // The last argument replaces the length field of the header. It is read as a signed 16-bit
    // number, so 0xFFFF becomes -1 and has to be refused before it is used as a size.
    QTest::newRow("negative data length")
        << catalog + ImageBuilder().record(0xAF, {}, 4, 1, 0, 0, 0xFFFF).bytes
        << QStringLiteral("record 2 gives a data length of -1 (0 to 25600 allowed)");
    // One byte above the limit; the data is really there, so the length alone is the reason for
    // the refusal.
    QTest::newRow("data length above 25600")
        << catalog + ImageBuilder().record(0xAF, QByteArray(25601, 'd')).bytes
        << QStringLiteral("record 2 gives a data length of 25601 (0 to 25600 allowed)");
    ImageBuilder many;
    // The catalog and 700 more records make 701, one more than the table has slots.
    many.bytes = catalog;
    for (int i = 0; i < RecordTable::Slots; ++i)
        many.record(0xC9, {});
    QTest::newRow("701 records") << many.bytes << QStringLiteral("more than 700 records");
    CatalogBuilder big;
    // The entries are otherwise valid, so it is their number, 61, that is refused.
    for (int i = 0; i < 61; ++i)
        big.cpm4(quint8(i), 0, 0);
    QTest::newRow("61 catalog entries")
        << catalogOf(big) << QStringLiteral("the catalog in record 1 lists 61 segments (at most 60)");
    CatalogBuilder shortCatalog;
    shortCatalog.cpm4(1, 0, 0).spm4(2, 1, 0x100, 3);
    // The data lacks the last byte of the second entry, while the catalog still claims both.
    QTest::newRow("catalog shorter than its entries")
        << ImageBuilder().record(0xA0, shortCatalog.data.chopped(1)).bytes
        << QStringLiteral("the catalog in record 1 is shorter than its 2 entries");
    QTest::newRow("catalog shorter than its header")
        << ImageBuilder().record(0xA0, "\x01\x02").bytes
        << QStringLiteral("the catalog in record 1 is shorter than its header");
    // The skipped record is number 1 and the block number 2. The catalog that follows does not
    // help: a block is judged by what came before it.
    QTest::newRow("block before the catalog")
        << ImageBuilder().record(0xC8, {}).block(0xB0, 4, 1, 0, 0, "ab").bytes + catalog
        << QStringLiteral("record 2 is a data block before the catalog");
}

void TestImage::refusedImages()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const ImageCheck check = CheckImage(write(bytes));
    QCOMPARE(check.problem, problem);
    // The count falls back to 0 even where good records came before the broken one, so a refused
    // image leaves no partial count behind.
    QCOMPARE(check.count, 0);
    QVERIFY(!check.usable());
    QCOMPARE(BadFileFormatText(check.problem), QStringLiteral("bad file format: ") + problem);
}

// Images the unit cannot place: no catalog, or a block outside every segment
// of the catalog in force. Such a block went out at offset 0, or at its
// absolute address, and was acknowledged.
void TestImage::unplaceableBlocksRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    const QString noCatalog = QStringLiteral("the file holds no catalog");
    QTest::newRow("one record of command 0x00") << ImageBuilder().record(0x00, "x").bytes << noCatalog;
    QTest::newRow("only skipped records")
        << ImageBuilder().record(0xC8, "a").record(0x55, {}).record(0xC9, "b").bytes << noCatalog;
    // Here a catalog record is present but has no entries, which gets a message of its own instead
    // of "holds no catalog".
    QTest::newRow("a catalog of no segment")
        << ImageBuilder().record(0xA0, CatalogBuilder().data).record(0xC8, {}).bytes
        << QStringLiteral("the catalog in record 1 lists no segment");

    // The skipped record between catalog and block makes the block record 3, which shows that
    // skipped records count in the numbers the operator sees.
    const auto withCatalog = [](const CatalogBuilder &c, quint8 command, quint8 type, quint8 id, quint8 bank,
                                quint32 address) {
        return ImageBuilder()
            .record(0xA0, c.data)
            .record(0xC8, {})
            .block(command, type, id, bank, address, "data")
            .bytes;
    };
    const CatalogBuilder cpm = CatalogBuilder().cpm4(1, 0, 0x1000);
    // Module type 1 means 3 bytes a word, so this segment begins at 0x0100 * 3 = 768, or
    // 0x00000300. The address 700 (0x2bc) used below lies 68 bytes short of it.
    const CatalogBuilder spm = CatalogBuilder().spm4(1, 1, 0x0100, 2);
    QTest::newRow("CPM4 below its base")
        << withCatalog(cpm, 0xB0, 4, 1, 0, 0x0FF0)
        << QStringLiteral("record 3 is a data block at address 0x00000ff0, outside CPM4 segment 1 (module "
                          "type 0), which begins at 0x00001000");
    QTest::newRow("CPM4 at address 0 below its base")
        << withCatalog(cpm, 0xB0, 4, 1, 0, 0)
        << QStringLiteral("record 3 is a data block at address 0x00000000, outside CPM4 segment 1 (module "
                          "type 0), which begins at 0x00001000");
    QTest::newRow("SPM4 below its base")
        << withCatalog(spm, 0xAF, 5, 1, 2, 700)
        << QStringLiteral("record 3 is a data block at address 0x000002bc, outside SPM4 segment 1 (module "
                          "type 1, bank 2), which begins at 0x00000300");
    // Addresses are compared as signed 32-bit numbers: 0x80000000 is negative and so counts as
    // below 0x1000, although it would be far above it unsigned.
    QTest::newRow("address with the sign bit above a low base")
        << withCatalog(cpm, 0xB0, 4, 1, 0, 0x80000000)
        << QStringLiteral("record 3 is a data block at address 0x80000000, outside CPM4 segment 1 (module "
                          "type 0), which begins at 0x00001000");
    QTest::newRow("segment id not in the catalog")
        << withCatalog(cpm, 0xB0, 4, 2, 0, 0x1000)
        << QStringLiteral("record 3 is a data block for CPM4 segment 2 (module type 0), which the catalog "
                          "does not hold");
    // Type, id and address all fit the entry. The command 0xAF asks for module type 1, the entry
    // has 0, and that alone prevents the match.
    QTest::newRow("module type not in the catalog")
        << withCatalog(cpm, 0xAF, 4, 1, 0, 0x1000)
        << QStringLiteral("record 3 is a data block for CPM4 segment 1 (module type 1), which the catalog "
                          "does not hold");
    // The bank is part of the match for SPM4 and is named in the message. CPM4 segments are
    // matched without it, and their messages leave it out.
    QTest::newRow("SPM4 bank not in the catalog")
        << withCatalog(spm, 0xAF, 5, 1, 3, 0x1000)
        << QStringLiteral("record 3 is a data block for SPM4 segment 1 (module type 1, bank 3), which the "
                          "catalog does not hold");
    QTest::newRow("segment type not in the catalog")
        << withCatalog(spm, 0xAF, 4, 1, 2, 0x1000)
        << QStringLiteral("record 3 is a data block for CPM4 segment 1 (module type 1), which the catalog "
                          "does not hold");
    QTest::newRow("segment of an unknown type")
        << withCatalog(CatalogBuilder().other(7, 1).cpm4(1, 0, 0), 0xB0, 7, 1, 0, 0x1000)
        << QStringLiteral("record 3 is a data block for a segment of type 7; only CPM4 (4) and SPM4 (5) "
                          "segments take data");
    // The commands 0xB0 and 0xAF stand for module types 0 and 1, so no block with either of them
    // can reach an entry of type 2.
    QTest::newRow("entry of module type 2 holds no block")
        << withCatalog(CatalogBuilder().cpm4(1, 2, 0), 0xB0, 4, 1, 0, 0x1000)
        << QStringLiteral("record 3 is a data block for CPM4 segment 1 (module type 0), which the catalog "
                          "does not hold");
    // The blocks after a second catalog are placed by it alone.
    QTest::newRow("segment only in an earlier catalog")
        << ImageBuilder()
               .record(0xA0, cpm.data)
               .block(0xB0, 4, 1, 0, 0x1000, "one")
               .record(0xA0, CatalogBuilder().cpm4(2, 0, 0x2000).data)
               .block(0xB0, 4, 1, 0, 0x1010, "two")
               .bytes
        << QStringLiteral("record 4 is a data block for CPM4 segment 1 (module type 0), which the catalog "
                          "does not hold");
}

// Besides the message, both counters must be 0 and the image unusable, so that nothing of it can
// be offered for upload.
void TestImage::unplaceableBlocksRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const ImageCheck check = CheckImage(write(bytes));
    QVERIFY(check.exists);
    QCOMPARE(check.problem, problem);
    QCOMPARE(check.count, 0);
    QCOMPARE(check.blocks, 0);
    QVERIFY(!check.usable());
}

// What is not a regular file is refused at once, without blocking (a pipe
// with no writer) and without being read (a device that never ends, a file
// larger than any image).
void TestImage::specialFilesRefused_data()
{
    // The helper shared with the dialog's test supplies the rows with the columns name and why,
    // which the test fetches. The argument is the size expected in the text for the oversized
    // file.
    AddSpecialFileRows(QStringLiteral("17 MiB"));
}

void TestImage::specialFilesRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    const QString path = MakeSpecialFile(m_dir.path(), name);
    QVERIFY(!path.isEmpty());
    // Counts the progress calls; 0 at the end shows that the refusal came before the first record
    // was read.
    int records = 0;
    const ImageCheck check = CheckImage(path, [&](int) { ++records; });
    QVERIFY(check.exists);
    QCOMPARE(check.readProblem, why);
    QCOMPARE(check.count, 0);
    QCOMPARE(records, 0);
    QVERIFY(!check.usable());
    QCOMPARE(ImageReadText(path, check.readProblem),
             QStringLiteral("Cannot read the image file %1: %2.").arg(path, why));
    // RecordTable has to refuse such a path by itself, since it can be opened without a CheckImage
    // before it.
    RecordTable table;
    QVERIFY(!table.OpenImage(path));
    QVERIFY(!table.imageOpen());
    // The folder lives as long as the test object, so the large file would otherwise take up its
    // space until the end of the run.
    if (name == QLatin1String("huge.mbd"))
        QFile::remove(path);
}

// Follows the two positions in RecordTable: the reader fills slots from the file, and the sender
// takes them in the same order. RecordsLoaded() tells how far the reader is, NextRecord() the
// number, from 1, of the record the sender takes next.
void TestImage::readerLoadsAndSenderTakes()
{
    const QByteArray data = patternData(1001, 3);
    ImageBuilder image;
    // The SPM4 block belongs to no segment of this catalog and is loaded all the same: the table
    // reads records and leaves their placing to others. The odd length, 1001, shows that the last
    // byte is kept too.
    image.record(0xA0, CatalogBuilder().cpm4(1, 0, 0x4000).data)
        .block(0xAF, 5, 2, 7, 0x12345678, data)
        .block(0xB0, 4, 1, 0, 0x4000, {})
        .record(0xC8, "x")
        .block(0xB0, 4, 1, 0, 0x4100, "\xff\xff\x03");
    RecordTable table;
    QVERIFY(!table.OpenImage(m_dir.filePath(QStringLiteral("absent.mbd"))));
    QVERIFY(table.OpenImage(write(image.bytes)));
    QCOMPARE(table.NextRecord(), 1);
    QCOMPARE(table.RecordsLoaded(), 0);
    // The sender never overtakes the reader: nothing to take yet.
    QVERIFY(!table.TakeRecord().Loaded);
    // A take that finds nothing must not move the sender on, or record 1 would be lost once it is
    // loaded.
    QCOMPARE(table.NextRecord(), 1);

    table.LoadNextRecord();
    table.LoadNextRecord();
    QCOMPARE(table.RecordsLoaded(), 2);
    const ImageRecord catalog = table.TakeRecord();
    QVERIFY(catalog.Loaded);
    QCOMPARE(catalog.Command, quint8(0xA0));
    const ImageRecord block = table.TakeRecord();
    QVERIFY(block.Loaded);
    QCOMPARE(block.SegType, quint8(5));
    QCOMPARE(block.SegId, quint8(2));
    QCOMPARE(block.Bank, quint8(7));
    QCOMPARE(block.Address, quint32(0x12345678));
    QCOMPARE(block.DataLength, qint16(1001));
    QCOMPARE(block.Data, data);
    // The expected checksum is worked out here independently: the sum of all data bytes, kept to 8
    // bits by the cast at each step.
    quint8 sum = 0;
    for (const char c : data)
        sum = quint8(sum + quint8(c));
    QCOMPARE(block.DataSum, sum);
    QCOMPARE(table.NextRecord(), 3);

    int ticks = 0;
    // Two of the five records are loaded already. Each tick that loads one returns true; the tick
    // that meets the end returns false and is not counted.
    while (table.ReaderTick())
        ++ticks;
    QCOMPARE(ticks, 3); // three more records, then the end closes the file
    QVERIFY(!table.imageOpen());
    // A record without data still has Loaded set. That flag, not the length, tells a real record
    // from an empty slot.
    const ImageRecord empty = table.TakeRecord();
    QVERIFY(empty.Loaded);
    QCOMPARE(empty.DataLength, qint16(0));
    QCOMPARE(empty.DataSum, quint8(0));
    QCOMPARE(table.TakeRecord().Command, quint8(0xC8));
    QCOMPARE(table.TakeRecord().DataSum, quint8(0x01)); // 0xff + 0xff + 0x03, mod 256
    QVERIFY(!table.TakeRecord().Loaded);

    // A shorter image later in the same dialog sends nothing of the first one.
    QVERIFY(table.OpenImage(
        write(ImageBuilder().record(0xA0, CatalogBuilder().data).bytes, QStringLiteral("short.mbd"))));
    // The file holds one record, so the three further calls run past its end; they must neither
    // count nor fill a slot.
    for (int i = 0; i < 4; ++i)
        table.LoadNextRecord();
    QCOMPARE(table.RecordsLoaded(), 1);
    QVERIFY(!table.ReaderTick());
    QVERIFY(table.TakeRecord().Loaded);
    // Slot 2 held a block of the first image. It must read as not loaded now, or old data would
    // follow the new catalog.
    QVERIFY(!table.TakeRecord().Loaded);
}

void TestImage::readerStopsAtBrokenRecord()
{
    // The file was cut after its check: the reader stops there, says why and
    // reads nothing beyond the end.
    ImageBuilder image;
    // Cutting 10 bytes leaves 290 of the 300 data bytes that the header of record 2 promises.
    image.record(0xA0, CatalogBuilder().data).block(0xAF, 4, 1, 0, 0, patternData(300, 1));
    RecordTable table;
    QVERIFY(table.OpenImage(write(image.bytes.chopped(10))));
    table.LoadNextRecord();
    table.LoadNextRecord();
    QCOMPARE(table.RecordsLoaded(), 1);
    QVERIFY(!table.imageOpen());
    QCOMPARE(table.problem(), QStringLiteral("the file ends inside record 2"));
    // The record read whole before the break can still be taken. The broken one is not handed out,
    // not even in part.
    QVERIFY(table.TakeRecord().Loaded);
    QVERIFY(!table.TakeRecord().Loaded);
}

// Each field gets a value of its own, so that a swapped field or a wrong byte order shows up as a
// mismatch.
void TestImage::catalogEntries()
{
    CatalogBuilder c(0xA1B2C3D4, 0x42, 0x01020304);
    c.cpm4(3, 0, 0x00200000, 0x33333333, 0x10000001, 0x20000002)
        .other(7, 9)
        .spm4(4, 1, 0x0100, 2, 0x44444444, 0x30000003, 0x40000004);
    QStringList messages;
    CatalogTable table;
    table.message = [&](const QString &m) { messages << m; };
    table.ParseCatalog(c.data);
    // The message is a notice and does not stop the parse: all three entries are filled below.
    QCOMPARE(messages, QStringList{QStringLiteral("catalog environemnt mismatch error")});
    QCOMPARE(table.EntryCount(), 3);
    QCOMPARE(table.HeaderValue1(), quint32(0xA1B2C3D4));
    QCOMPARE(table.HeaderByte(), quint8(0x42));
    QCOMPARE(table.HeaderValue2(), quint32(0x01020304));
    // Entries are numbered from 1, like the records.
    const CatalogEntry &cpm = table.entry(1);
    QCOMPARE(cpm.SegType, quint8(4));
    QCOMPARE(cpm.SegId, quint8(3));
    QCOMPARE(cpm.Value1, quint32(0x10000001));
    QCOMPARE(cpm.Value2, quint32(0x20000002));
    QCOMPARE(cpm.Byte1, quint8(0x1B));
    QCOMPARE(cpm.Byte2, quint8(0x2B));
    QCOMPARE(cpm.BaseAddress, quint32(0x00200000));
    QCOMPARE(cpm.Value3, quint32(0x33333333));
    QCOMPARE(table.entry(2).SegType, quint8(7));
    QCOMPARE(table.entry(2).SegId, quint8(9));
    // The entry after the unknown one is read 13 bytes further on, whole.
    const CatalogEntry &spm = table.entry(3);
    QCOMPARE(spm.SegType, quint8(5));
    QCOMPARE(spm.SegId, quint8(4));
    QCOMPARE(spm.ModuleType, quint8(1));
    QCOMPARE(spm.Value1, quint32(0x30000003));
    QCOMPARE(spm.Value4, quint32(0x44444444));
    QCOMPARE(spm.BaseWord, quint16(0x0100));
    QCOMPARE(spm.Bank, quint8(2));

    // A catalog that claims more than its data holds fills what it can and
    // reads nothing beyond.
    CatalogTable cut;
    // Keeps the 10 header bytes, the 21 of the CPM4 entry and 5 of the 13 that the next entry
    // needs. EntryCount() must then give 1, the entries filled, not the 3 that the header claims.
    cut.ParseCatalog(c.data.left(10 + 21 + 5));
    QCOMPARE(cut.EntryCount(), 1);
}

void TestImage::segmentOffsets_data()
{
    QTest::addColumn<QByteArray>("catalog");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("segType");
    QTest::addColumn<int>("bank");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<quint32>("base");
    QTest::addColumn<quint32>("offset");
    QTest::addColumn<int>("messages");

    // The two segments differ in module type alone, so the command decides: 0xAF takes the first
    // with 256 * 3 = 768, 0xB0 the second with 256 * 2 = 512. Address 1000 then gives offset 232
    // or 488.
    const QByteArray spm = CatalogBuilder().spm4(1, 1, 0x0100, 2).spm4(1, 0, 0x0100, 2).data;
    QTest::newRow("SPM4 3 bytes a word") << spm << 0xAF << 5 << 2 << 1000u << 768u << 232u << 0;
    // 700 - 768 would wrap round to a huge unsigned number; the offset is held at 0.
    QTest::newRow("SPM4 below its base") << spm << 0xAF << 5 << 2 << 700u << 768u << 0u << 0;
    QTest::newRow("SPM4 2 bytes a word") << spm << 0xB0 << 5 << 2 << 1000u << 512u << 488u << 0;
    // Without a matching segment the base is 0 and the whole address comes back as the offset.
    // CatalogTable reports nothing here; it is CheckImage that refuses such a block.
    QTest::newRow("SPM4 other bank: no segment") << spm << 0xAF << 5 << 3 << 1000u << 0u << 1000u << 0;
    // 0xFF00 is -256 as a signed word. The base is held at 0 instead of -768, so the offset equals
    // the address.
    QTest::newRow("SPM4 negative base word")
        << CatalogBuilder().spm4(1, 1, 0xFF00, 0).data << 0xAF << 5 << 0 << 1000u << 0u << 1000u << 0;
    // Both entries have the same id and module type, and 0x00200400 lies above both bases. The
    // first in catalog order gives offset 0x400; the second would give 0x00100400.
    const QByteArray cpm = CatalogBuilder().cpm4(1, 0, 0x00200000).cpm4(1, 0, 0x00100000).data;
    // The block carries bank 9, which a CPM4 lookup ignores.
    QTest::newRow("CPM4 at its base") << cpm << 0xB0 << 4 << 9 << 0x00200000u << 0x00200000u << 0u << 0;
    QTest::newRow("CPM4 first match wins")
        << cpm << 0xB0 << 4 << 0 << 0x00200400u << 0x00200000u << 0x400u << 0;
    QTest::newRow("CPM4 module type differs")
        << cpm << 0xAF << 4 << 0 << 0x00200400u << 0u << 0x00200400u << 0;
    // The search reports the entry of module type 2, passes over it and goes on to the second one:
    // 0x300 - 0x200 = 0x100.
    QTest::newRow("module type above 1 told, still matched")
        << CatalogBuilder().cpm4(1, 2, 0x100).cpm4(1, 0, 0x200).data << 0xB0 << 4 << 0 << 0x300u << 0x200u
        << 0x100u << 1;
    // Read as signed, the address is below the base, so the offset is 0 as for any address that is
    // too low.
    QTest::newRow("negative address") << cpm << 0xB0 << 4 << 0 << 0x80000000u << 0x00200000u << 0u << 0;
}

void TestImage::segmentOffsets()
{
    QFETCH(QByteArray, catalog);
    QFETCH(int, command);
    QFETCH(int, segType);
    QFETCH(int, bank);
    QFETCH(quint32, address);
    QFETCH(quint32, base);
    QFETCH(quint32, offset);
    QFETCH(int, messages);
    CatalogTable table;
    int told = 0;
    // Set before the parse, so a message from ParseCatalog would be counted, or fail on its text,
    // as well.
    table.message = [&](const QString &m) {
        QCOMPARE(m, QStringLiteral("!module type unexpected"));
        ++told;
    };
    table.ParseCatalog(catalog);
    ImageRecord block;
    block.Command = quint8(command);
    block.SegType = quint8(segType);
    block.SegId = 1;
    block.Bank = quint8(bank);
    block.Address = address;
    QCOMPARE(table.SegmentBase(block), base);
    QCOMPARE(table.SegmentOffset(block), offset);
    // SegmentBase() and SegmentOffset() each search the catalog, so the one message a row expects
    // is told twice.
    QCOMPARE(told, messages * 2);
}

void TestImage::blockProgressText_data()
{
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("total");
    QTest::addColumn<quint32>("offset");
    QTest::addColumn<QString>("text");
    // The counter is padded to three digits, the total is not, and the offset is shown in units of
    // 1024 bytes: 15360 / 1024 = 15.
    QTest::newRow("example") << 7 << 412 << 15360u << QStringLiteral("Block 007 of 412 segment total 15 KB");
    QTest::newRow("first") << 0 << 600 << 0u << QStringLiteral("Block 000 of 600 segment total 0 KB");
    QTest::newRow("two digits") << 42 << 600 << 1024u
                                << QStringLiteral("Block 042 of 600 segment total 1 KB");
    // The counter may pass the total; the text shows both numbers as they are.
    QTest::newRow("three digits") << 100 << 96 << 2048u
                                  << QStringLiteral("Block 100 of 96 segment total 2 KB");
    // 1536 / 1024 = 1.5 becomes 2, and 2560 / 1024 = 2.5 becomes 2 as well, since a half goes to
    // the even neighbour. One byte more, 2561, gives 3.
    QTest::newRow("half goes to even, up")
        << 1 << 5 << 1536u << QStringLiteral("Block 001 of 5 segment total 2 KB");
    QTest::newRow("half goes to even, down")
        << 1 << 5 << 2560u << QStringLiteral("Block 001 of 5 segment total 2 KB");
    QTest::newRow("above half") << 1 << 5 << 2561u << QStringLiteral("Block 001 of 5 segment total 3 KB");
    // A counter of four digits is not cut, and the offset just short of 4194304 KB rounds up to it
    // without overflow.
    QTest::newRow("largest offset") << 1000 << 700 << 0xFFFFFFFFu
                                    << QStringLiteral("Block 1000 of 700 segment total 4194304 KB");
}

void TestImage::blockProgressText()
{
    QFETCH(int, counter);
    QFETCH(int, total);
    QFETCH(quint32, offset);
    QFETCH(QString, text);
    QCOMPARE(Uploader::BlockProgressText(counter, total, offset), text);
}

void TestImage::wordCount_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("words");
    // A word is two bytes and an odd last byte is not counted: 1001 gives 500, 1 gives 0. The list
    // takes its element type from the first entry, so that one has to spell out std::pair.
    for (const auto &[length, words] :
         {std::pair{1001, 500}, {1003, 502}, {1000, 500}, {1, 0}, {3, 2}, {0, 0}, {5, 2}, {25600, 12800}})
        QTest::addRow("%d bytes", length) << length << words;
}

void TestImage::wordCount()
{
    QFETCH(int, length);
    QFETCH(int, words);
    QCOMPARE(int(Uploader::WordCount(length)), words);
}

void TestImage::remainingTime_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("now");
    QTest::addColumn<QString>("text");
    // The stored 245.6 s counts as 246; less 10 s elapsed that leaves 236 s, which is 3 minutes
    // and 56 seconds.
    QTest::newRow("minutes and seconds")
        << QStringLiteral(" 245.6") << 1000.0 << 1010.0 << QStringLiteral("3 minutes and 56 seconds");
    QTest::newRow("seconds only") << QStringLiteral(" 245.6") << 1000.0 << 1200.0
                                  << QStringLiteral("46 seconds");
    QTest::newRow("whole minutes") << QStringLiteral("120") << 0.0 << 0.0
                                   << QStringLiteral("2 minutes and 0 seconds");
    // 400 s have passed of 246, and the text stays at 0 instead of turning negative.
    QTest::newRow("overdue") << QStringLiteral(" 245.6") << 1000.0 << 1400.0 << QStringLiteral("0 seconds");
    QTest::newRow("nothing stored") << QStringLiteral("") << 1000.0 << 1001.0 << QStringLiteral("0 seconds");
    QTest::newRow("not a number") << QStringLiteral("soon") << 1000.0 << 1001.0
                                  << QStringLiteral("0 seconds");
    // The times are seconds of the day, so past midnight now is less than start. The negative
    // difference counts as no time elapsed, and the full 90 s remain.
    QTest::newRow("after midnight") << QStringLiteral(" 90") << 86390.0 << 5.0
                                    << QStringLiteral("1 minutes and 30 seconds");
    // 2.5 s elapsed is taken as 2, leaving 98 s.
    QTest::newRow("elapsed half to even")
        << QStringLiteral(" 100") << 0.0 << 2.5 << QStringLiteral("1 minutes and 38 seconds");
}

void TestImage::remainingTime()
{
    QFETCH(QString, stored);
    QFETCH(double, start);
    QFETCH(double, now);
    QFETCH(QString, text);
    QCOMPARE(RemainingTimeText(stored, start, now), text);
}

void TestImage::downloadTime_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("text");
    // The difference, 245.609375, is written with the seven digits of a float. The leading space
    // belongs to the stored form, and RemainingTimeText has to read it, as its rows above do.
    QTest::newRow("single precision") << 100.0 << 345.609375 << QStringLiteral(" 245.6094");
    QTest::newRow("whole") << 10.0 << 70.0 << QStringLiteral(" 60");
    QTest::newRow("nothing") << 50.0 << 50.0 << QStringLiteral(" 0");
    // A negative duration is stored as an empty text, which RemainingTimeText later turns into "0
    // seconds".
    QTest::newRow("passed midnight") << 86390.0 << 10.0 << QStringLiteral("");
}

void TestImage::downloadTime()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, text);
    QCOMPARE(Uploader::DownloadTimeText(start, end), text);
}

void TestImage::uploadDoneText_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("took");
    QTest::newRow("seconds") << 6 << qint64(12340) << QStringLiteral("6 data blocks in 12.3 seconds");
    // Rounding is done in tenths of a second: 950 ms is 9.5 tenths and becomes 10, hence 1.0. The
    // noun follows the number of blocks.
    QTest::newRow("one block") << 1 << qint64(950) << QStringLiteral("1 data block in 1.0 seconds");
    // 59.96 s is a minute in tenths, never "60.0 seconds".
    QTest::newRow("rounds up to a minute")
        << 21 << qint64(59960) << QStringLiteral("21 data blocks in 1 minute and 0.0 seconds");
    // 2456 tenths are 4 minutes (2400) and 56 tenths, 5.6 seconds.
    QTest::newRow("minutes") << 412 << qint64(245600)
                             << QStringLiteral("412 data blocks in 4 minutes and 5.6 seconds");
}

// What the operator is told after a complete upload; nothing after one that
// was not complete, whose own report says what happened.
void TestImage::uploadDoneText()
{
    QFETCH(int, blocks);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, took);
    // These fields make up a complete upload: catalog accepted, boot sent and, by default, no
    // block refused.
    UploadResult result;
    result.catalogAccepted = true;
    result.bootSent = true;
    result.blocksSent = blocks;
    result.elapsedMs = elapsedMs;
    QCOMPARE(UploadDoneText(result),
             QStringLiteral("The new software was loaded into the modem unit: %1. The "
                            "unit now starts it; the terminal connects again when it "
                            "is up.")
                 .arg(took));
    // One refused block, with all else unchanged, is enough to make the upload incomplete and the
    // text empty.
    result.crcRefused = 1;
    QCOMPARE(UploadDoneText(result), QString());
}

// Nothing here opens a window, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestImage)
#include "tst_image.moc"
