// The upload against the simulated unit's loader over a real pseudo-terminal:
// the unit parses and checks every byte, so the tests compare what it
// received with the image, and its fault options drive the retries and the
// time limits.

#include "base/Numbers.h"
#include "common/ImageBuilder.h"
#include "common/SimFixture.h"
#include "link/LinkChannel.h"
#include "print/PrintSink.h"
#include "upgrade/Uploader.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace orvel;
using namespace orvel::testing;
using orvel::modemsim::LoadStep;
using orvel::modemsim::SimOptions;

namespace {

// Each callback kind goes to its own list in arrival order, so a test can check the order within
// messages or texts but not between the two.
struct RecordingFront : UploadFront
{
    void message(const QString &text) override { messages << text; }
    void progressText(const QString &text) override { texts << text; }
    void progressChanged(int value, int maximum) override
    {
        values << value;
        max = maximum;
    }
    void countdownStart() override { ++countdowns; }
    void waiting(const QString &text) override { waits << text; }
    QStringList messages;
    QStringList waits;
    QStringList texts;
    QList<int> values;
    int max = 0;
    int countdowns = 0;
};

// Keeps the printed lines, where the uploader logs its retries and wrong echoes; the other sink
// calls are dropped because no test looks at them.
struct RecordingSink : PrintSink
{
    void NewPrintJob() override {}
    void PrintLine(const QString &text) override { lines << text; }
    void PrintJobComplete() override {}
    void SaveLogToFile(const QString &) override {}
    QStringList lines;
};

// The erase and restart times are short enough to end well inside the limits Rig sets (0.2 s
// against 3 s for the erase). A test that wants a limit to run out silences a step instead of
// slowing the unit.
SimOptions quickUnit()
{
    SimOptions o;
    o.eraseSeconds = 0.2;
    o.restartSeconds = 0.5;
    return o;
}

// A catalog of three segments (a CPM4, an SPM4 and one of a type the program
// does not know) and blocks for the first two, with records the upload skips
// in between.
struct SampleImage
{
    // The image has seven records, counted from 1: catalog, block, skipped 0x55, the 0xAF block,
    // skipped 0xC8, block, empty block. Other tests rely on these positions, such as the 0xAF
    // block being the second block, so a change of order here changes their expected values too.
    SampleImage()
    {
        CatalogBuilder catalog(0xCAFEF00D, 0x5A, 0x01020304);
        // For the CPM4 the arguments are segment id, module type and base address. For the SPM4
        // they are id, module type, base word and bank. The last call gives type 7 and id 9.
        catalog.cpm4(1, 0, 0x00100000).spm4(2, 1, 0x0100, 3).other(7, 9);
        image.record(0xA0, catalog.data);
        // The odd lengths 1001 and 1003 are chosen for the word count: they halve to 500.5 and
        // 501.5, which must round in opposite directions to reach an even number.
        block(0xB0, 4, 1, 0, 0x00100000, 1001);
        image.record(0x55, {});
        // The SPM4 segment begins at byte 768, so this block lies at offset 3000 in it and not at
        // its start.
        block(0xAF, 5, 2, 3, 768 + 3000, 1003);
        image.record(0xC8, "skipped");
        block(0xB0, 4, 1, 0, 0x00100000 + 1001, 1000);
        // An empty block right after the segment's data. It still goes out, and it counts as one
        // of the four blocks.
        block(0xB0, 4, 1, 0, 0x00100000 + 2001, 0);
    }
    // Adds the block to the image and keeps the same fields in the list, so a test can compare
    // what the unit received without parsing the image again.
    void block(quint8 command, quint8 type, quint8 id, quint8 bank, quint32 address, int length)
    {
        const QByteArray data = patternData(length, int(address));
        image.block(command, type, id, bank, address, data);
        blocks << Block{command, type, id, bank, address, data};
    }
    struct Block
    {
        quint8 command, type, id, bank;
        quint32 address;
        QByteArray data;
    };
    ImageBuilder image;
    QList<Block> blocks;
};

// Members are built in the order they are declared, and the uploader is given the link, settings,
// tables, front and sink. It has to stay below them, so that they exist before it and are
// destroyed after it.
struct Rig
{
    explicit Rig(const SimOptions &options = quickUnit())
        : f(options), link(f.settings), uploader(link, f.settings, records, catalog, front, &sink)
    {
        UploadLimits limits;
        // The expected texts quote these limits as "3 seconds", "(3 s)" and "(1.5 s)", so changing
        // them here means changing those texts. A test may call setLimits again before run to
        // replace them.
        limits.longAnswerMs = 3000;
        limits.shortAnswerMs = 1500;
        uploader.setLimits(limits);
    }
    // Writes the bytes to a file, because the uploader takes a path, and sets the totals before
    // starting. The default of 8 blocks deliberately differs from the sample's 4, so "of 8" in the
    // texts shows that the given total is displayed and not a count of the image.
    UploadResult run(const QByteArray &bytes, int totalBlocks = 8)
    {
        const QString path = f.dir.filePath(QStringLiteral("image.mbd"));
        QFile file(path);
        // A failure here aborts the program, since QVERIFY returns without a value and cannot be
        // used in a function that returns a result.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the image");
        // QFile buffers its writes, so the file must be closed before the uploader reads it or the
        // end of the image could be absent.
        file.close();
        uploader.setTotalBlocks(totalBlocks);
        // The bar starts at 1 with a maximum of blocks + 96, which is 8 + 96 = 104 by default.
        // That is the last value a complete upload reports.
        uploader.setProgress(1, totalBlocks + 96);
        // waitFor runs an event loop until the upload has finished, so timers started before this
        // call still fire during it. The cancel test depends on that.
        return QCoro::waitFor(uploader.RunUpload(path, &control));
    }
    // This is a reference into the live unit, not a snapshot: what it shows goes on changing while
    // events are processed.
    const orvel::modemsim::SimLoader &loader() { return f.unit().loader(); }

    SimFixture f;
    LinkChannel link;
    RecordTable records;
    CatalogTable catalog;
    RecordingFront front;
    RecordingSink sink;
    Uploader uploader;
    JobControl control;
};

} // namespace

// Each test builds its own Rig, and so its own unit, settings and link, so no test depends on the
// order of the others. Qt Test calls a slot ending in _data only to get the rows for the test of
// the same name.
class TestUpload : public QObject
{
    Q_OBJECT

private slots:
    void wholeImageArrivesAndBoots();
    void refusedBlocksAreRetried_data();
    void refusedBlocksAreRetried();
    void wrongEchoIsRepeated();
    void wrongEchoesOfTheCatalogStop();
    void unitRefusals_data();
    void unitRefusals();
    void timeLimitsEndTheUpload_data();
    void timeLimitsEndTheUpload();
    void droppedLinkEndsTheUpload_data();
    void droppedLinkEndsTheUpload();
    void floodEndsTheWaitForLoadMode();
    void badImageSendsNothing_data();
    void badImageSendsNothing();
    void noLinkNoTransfer();
    void cancelEndsAtOnce_data();
    void cancelEndsAtOnce();
};

void TestUpload::wholeImageArrivesAndBoots()
{
    Rig rig;
    const SampleImage sample;
    const UploadResult result = rig.run(sample.image.bytes);
    QVERIFY2(result.complete(), qPrintable(result.failure + rig.front.messages.join(QLatin1Char('|'))));
    // The empty block counts among the four. The three CRC checks are one for each catalog entry,
    // including the type 7 segment for which the image has no block.
    QCOMPARE(result.blocksSent, 4);
    QCOMPARE(result.crcChecks, 3);

    const auto &loader = rig.loader();
    QVERIFY(loader.synced());
    QVERIFY(loader.booted());
    QVERIFY(loader.unexpected().isEmpty());
    // The catalog as the unit parsed it: numbers most significant byte first,
    // 21 bytes for CPM4, 20 for SPM4, 11 for the unknown type.
    QVERIFY(loader.catalog().has_value());
    const auto &catalog = *loader.catalog();
    QVERIFY(catalog.accepted());
    QCOMPARE(catalog.entryCount, quint8(3));
    QCOMPARE(catalog.headerValue1, quint32(0xCAFEF00D));
    QCOMPARE(catalog.headerByte, quint8(0x5A));
    QCOMPARE(catalog.headerValue2, quint32(0x01020304));
    QCOMPARE(catalog.entries.size(), 3);
    QCOMPARE(catalog.entries[0].raw.size(), 21);
    // Only the base address, module type, base word, bank and type come from the arguments in
    // SampleImage. The other entry values compared here are ones the CatalogBuilder fills in by
    // itself.
    QCOMPARE(catalog.entries[0].baseAddress, quint32(0x00100000));
    QCOMPARE(catalog.entries[0].value1, quint32(0x01020304));
    QCOMPARE(catalog.entries[0].value3, quint32(0xC3C3C3C3));
    QCOMPARE(catalog.entries[0].byte1, quint8(0x1B));
    QCOMPARE(catalog.entries[1].raw.size(), 20);
    QCOMPARE(catalog.entries[1].moduleType, quint8(1));
    QCOMPARE(catalog.entries[1].value4, quint32(0xD4D4D4D4));
    QCOMPARE(catalog.entries[1].baseWord, quint16(0x0100));
    QCOMPARE(catalog.entries[1].bank, quint8(3));
    QCOMPARE(catalog.entries[2].raw.size(), 11);
    QCOMPARE(catalog.entries[2].segType, quint8(7));
    QCOMPARE(catalog.entries[2].value2, quint32(0x35363738));

    // The blocks: offsets inside their segments, word counts rounded half to
    // even, data and sums checked by the unit.
    const QList<quint32> offsets{0, 3000, 1001, 2001};
    // 1001 bytes are 500.5 words and give 500, while 1003 bytes are 501.5 words and give 502.
    // Rounding always up or always down would fail one of the two.
    const QList<quint16> words{500, 502, 500, 0};
    QCOMPARE(loader.blocks().size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto &b = loader.blocks().at(i);
        QVERIFY(b.accepted());
        QCOMPARE(b.command, sample.blocks[i].command);
        QCOMPARE(b.segType, sample.blocks[i].type);
        QCOMPARE(b.segId, sample.blocks[i].id);
        QCOMPARE(b.bank, sample.blocks[i].bank);
        QCOMPARE(b.offset, offsets[i]);
        QCOMPARE(b.words, words[i]);
        // The data is compared at its exact length, so the rounded word count must not add a byte
        // to an odd block or cut one off.
        QCOMPARE(b.data(), sample.blocks[i].data);
    }
    QCOMPARE(loader.crcChecks().size(), 3);
    // The checks follow the order of the catalog, so the SPM4 segment comes second.
    QCOMPARE(loader.crcChecks()[1].segType, quint8(5));
    QCOMPARE(loader.crcChecks()[1].segId, quint8(2));

    // What the operator saw, in order.
    QCOMPARE(rig.front.messages, QStringList{QStringLiteral("catalog environemnt mismatch error")} +
                                     QStringList{QStringLiteral("unexpected")});
    // The block number is the count of blocks taken before this one, so it starts at 000. The KB
    // figures follow the offsets 0, 3000, 1001 and 2001, rounded to 0, 3, 1 and 2, and not the
    // amount sent so far.
    const QStringList expected{QStringLiteral("Sending Catalog"),
                               QStringLiteral("Removing previous installation"),
                               QStringLiteral("Copying Files"),
                               QStringLiteral("Block 000 of 8 segment total 0 KB"),
                               QStringLiteral("Block 001 of 8 segment total 3 KB"),
                               QStringLiteral("Block 002 of 8 segment total 1 KB"),
                               QStringLiteral("Block 003 of 8 segment total 2 KB"),
                               QStringLiteral("Checking CRC"),
                               QStringLiteral("CRC check CPM4 segment 1"),
                               QStringLiteral("CRC check SPM4 segment 2"),
                               QStringLiteral("CRC check CPM4 segment 9"),
                               QStringLiteral("Booting system for the first time")};
    QCOMPARE(rig.front.texts, expected);
    QCOMPARE(rig.front.countdowns, 1);
    // The two long waits are announced, with their limits.
    QCOMPARE(
        rig.front.waits,
        (QStringList{QStringLiteral("Waiting up to 3 seconds for the modem unit to enter its load mode."),
                     QStringLiteral("Waiting up to 3 seconds for the modem unit to remove its previous "
                                    "installation.")}));
    // Progress: 1, an odd catalog entry each, 50 for the erase, a block each,
    // an odd segment's CRC each, then full.
    QCOMPARE(rig.front.values, (QList<int>{1, 2, 3, 53, 54, 55, 56, 57, 58, 59, 104}));
    // A retry or a wrong echo would have left a line here, so an empty list shows that every step
    // went through the first time.
    QVERIFY(rig.sink.lines.isEmpty());
    QVERIFY(!rig.f.settings.downloadTime().isEmpty());
    QVERIFY(WholeNumber(rig.f.settings.downloadTime()).has_value());
    QVERIFY(!rig.link.linkIsOpen());
    // The unit boots its new software and answers again.
    QTRY_VERIFY_WITH_TIMEOUT(
        rig.f.unit().mode() == orvel::modemsim::SimUnit::Mode::Command && !rig.f.unit().isRestarting(), 5000);
}

void TestUpload::refusedBlocksAreRetried_data()
{
    QTest::addColumn<int>("times");
    QTest::addColumn<QStringList>("lines");
    // This counts blocks that were taken after a retry, not the attempts: the "twice" row still
    // expects 1.
    QTest::addColumn<int>("retried");
    QTest::addColumn<int>("refused");
    const QString retry1 = QStringLiteral("\r\n**************retry block1\r\n");
    const QString retry2 = QStringLiteral("\r\n**************retry block2\r\n");
    QTest::newRow("once") << 1 << QStringList{retry1} << 1 << 0;
    QTest::newRow("twice") << 2 << QStringList{retry1, retry2} << 1 << 0;
    // A block gets three attempts at most, so a unit that always refuses still causes only two
    // retry lines. The block then counts as refused and not as retried.
    QTest::newRow("always") << orvel::modemsim::RefuseAlways << QStringList{retry1, retry2} << 0 << 1;
}

void TestUpload::refusedBlocksAreRetried()
{
    QFETCH(int, times);
    QFETCH(QStringList, lines);
    QFETCH(int, retried);
    QFETCH(int, refused);
    SimOptions o = quickUnit();
    // Blocks are counted from 1 here, so this is the 0xAF block, the one shown as "Block 001" with
    // 3 KB.
    o.refuseBlock = 2;
    o.refuseBlockTimes = times;
    Rig rig(o);
    const UploadResult result = rig.run(SampleImage().image.bytes);
    // Even a block that was given up does not set the failure text. Only complete() and
    // blocksRefused tell that something is not there.
    QCOMPARE(result.failure, QString());
    QCOMPARE(rig.sink.lines, lines);
    QCOMPARE(result.blocksRetried, retried);
    QCOMPARE(result.blocksRefused, refused);
    // A block taken on its second or third attempt counts as sent, although BlockCounter leaves it
    // out.
    QCOMPARE(result.blocksSent, 4 - refused);
    // Only blocks taken at the first attempt count and move the bar.
    QCOMPARE(rig.uploader.BlockCounter(), 3);
    // The refused block does not count: the next one shows the same number.
    const QStringList blockTexts = rig.front.texts.filter(QStringLiteral("Block "));
    QCOMPARE(blockTexts, (QStringList{QStringLiteral("Block 000 of 8 segment total 0 KB"),
                                      QStringLiteral("Block 001 of 8 segment total 3 KB"),
                                      QStringLiteral("Block 001 of 8 segment total 1 KB"),
                                      QStringLiteral("Block 002 of 8 segment total 2 KB")}));
    const bool gaveUp = rig.front.messages.contains(
        QStringLiteral("Unrecoverable Error - please load software using alternative means"));
    QCOMPARE(gaveUp, refused > 0);
    // The upload goes on to the end either way.
    QVERIFY(result.bootSent);
    QVERIFY(rig.loader().booted());
    QCOMPARE(result.complete(), refused == 0);
    // The unit records every attempt. One refusal gives 5 blocks and two give 6. With constant
    // refusal the third attempt fails as well, but no fourth follows, so it is 6 again: three
    // attempts and the three other blocks.
    QCOMPARE(rig.loader().blocks().size(), 4 + std::min(times, 2));
    // An upload that was not complete says so last, and what the unit holds.
    if (refused > 0) {
        QCOMPARE(
            rig.front.messages.constLast(),
            QStringLiteral("The upload was not complete.\nThe modem unit was told to boot, but it "
                           "acknowledged 3 of the image's 4 data blocks and 3 of its 3 segment CRC checks, "
                           "so its new software may not start. Load the software again, or by alternative "
                           "means."));
        QCOMPARE(int(rig.loader().receivedData().size()), 3);
    } else {
        QVERIFY(
            !rig.front.messages.contains(QStringLiteral("The upload was not complete."), Qt::CaseSensitive));
    }
}

void TestUpload::wrongEchoIsRepeated()
{
    SimOptions o = quickUnit();
    o.wrongEchoAt = 3; // the catalog, the first block, then the 0xAF block
    Rig rig(o);
    const UploadResult result = rig.run(SampleImage().image.bytes);
    QVERIFY2(result.complete(), qPrintable(result.failure));
    // The numbers are decimal: 176 is 0xB0, the byte the unit answered, and 175 is 0xAF, the
    // command that was sent.
    QCOMPARE(rig.sink.lines,
             QStringList{QStringLiteral("send block cmd unexpected got 176expected was 175")});
    // A wrong echo is settled before the block itself goes out, so it does not use up the block's
    // first attempt and all four blocks count.
    QCOMPARE(rig.uploader.BlockCounter(), 4);
    // The command was sent once for the wrong echo and once more for the right one.
    QCOMPARE(rig.loader().commands().count(char(0xAF)), 2);
}

// The unit answers the catalog's command with other bytes only: after the
// bounded number of tries the upload stops with the catalog's refusal, and
// no block reaches a unit that waits for a catalog.
void TestUpload::wrongEchoesOfTheCatalogStop()
{
    SimOptions o = quickUnit();
    o.wrongEchoAt = 1;
    o.wrongEchoTimes = orvel::modemsim::RefuseAlways;
    Rig rig(o);
    const UploadResult result = rig.run(SampleImage().image.bytes);
    // The limit is the number of wrong echoes that are still answered by a repeat, so the command
    // goes out once more than that. The message below says 9 times, so it has to change along with
    // the constant.
    const int tries = UploadLimits::MaxWrongEchoes + 1;
    QCOMPARE(rig.loader().commands(), QByteArray(tries, char(0xA0)));
    // Each wrong echo that leads to a repeat is logged. The last one leads to none and is told in
    // the message instead.
    QCOMPARE(rig.sink.lines.size(), tries - 1);
    QVERIFY(rig.loader().blocks().isEmpty());
    QVERIFY(!result.catalogAccepted);
    QVERIFY(!result.bootSent);
    QVERIFY(!rig.loader().booted());
    // The unit has synced but has taken no catalog, so the stage goes no further than the load
    // mode.
    QCOMPARE(int(result.stage), int(UnitStage::InLoadMode));
    QVERIFY(!rig.link.linkIsOpen());
    // One message: the catalog's own, why, and what the unit holds.
    const QStringList told = rig.front.messages.filter(QStringLiteral("cat reject"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.constFirst().startsWith(QStringLiteral("cat reject\nThe modem unit answered the catalog's "
                                                         "command 9 times with another byte")),
             qPrintable(told.constFirst()));
    // The reason and the unit's state share one message, so no separate summary follows it.
    QCOMPARE(rig.front.messages.constLast(), told.constFirst());
    QVERIFY(told.constFirst().endsWith(UnitStateText(result)));
}

void TestUpload::unitRefusals_data()
{
    QTest::addColumn<LoadStep>("refuseAt");
    QTest::addColumn<LoadStep>("silentAt");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("crcChecks");
    // A refused catalog: the blocks still go out, as after any refusal of
    // the catalog, but the unit knows no segment to check.
    QTest::newRow("catalog header refused")
        << LoadStep::Catalog << LoadStep::None << QStringLiteral("cat reject") << 0;
    // The spaces around the text are part of the message, and the test counts whole messages equal
    // to it.
    QTest::newRow("erase refused") << LoadStep::Erase << LoadStep::None << QStringLiteral(" send NOK ") << 0;
    QTest::newRow("segment check request refused")
        << LoadStep::Crc << LoadStep::None << QStringLiteral("CRC check failed") << 0;
    // A time limit there is a request not echoed too: the unit has every
    // block and is still told to boot.
    QTest::newRow("segment check request not echoed in time")
        << LoadStep::None << LoadStep::Crc << QStringLiteral("CRC check failed") << 0;
}

// The unit's refusals that decide whether it boots: each is told with its
// own message, and the upload goes on to the boot command.
void TestUpload::unitRefusals()
{
    QFETCH(LoadStep, refuseAt);
    QFETCH(LoadStep, silentAt);
    QFETCH(QString, message);
    QFETCH(int, crcChecks);
    SimOptions o = quickUnit();
    o.loadRefuseAt = refuseAt;
    o.loadSilentAt = silentAt;
    Rig rig(o);
    // The download time is emptied first, so finding it set afterwards proves that this run wrote
    // it.
    rig.f.settings.setDownloadTime(QString());
    const UploadResult result = rig.run(SampleImage().image.bytes);
    QCOMPARE(result.failure, QString());
    QCOMPARE(rig.front.messages.count(message), 1);
    // The refusal must not be the last message, because the summary of what the unit holds comes
    // after it.
    QVERIFY(rig.front.messages.indexOf(message) < rig.front.messages.size() - 1);
    QCOMPARE(result.crcChecks, crcChecks);
    QVERIFY(!result.complete());
    // The catalog counts as taken only with its erase acknowledged.
    QCOMPARE(result.catalogAccepted, refuseAt != LoadStep::Catalog && refuseAt != LoadStep::Erase);
    // Only the two rows for the segment check request expect false, one refused and one never
    // echoed. After a refused catalog or erase the requests are still echoed, but no check
    // succeeds.
    QCOMPARE(result.crcRequestsEchoed, message != QLatin1String("CRC check failed"));
    // Every block went out, and the unit was told to boot.
    QCOMPARE(result.blocksSent + result.blocksRefused, 4);
    QVERIFY(result.bootSent);
    QCOMPARE(int(result.stage), int(UnitStage::BootSent));
    // 0xAD is the boot command. As the last byte received, it shows that nothing follows it on the
    // link.
    QCOMPARE(rig.f.unit().received().back(), char(0xAD));
    // bootSent only means that the command went out. The unit that fell silent gets the byte but
    // does not act on it, so the two values differ in that row.
    QCOMPARE(rig.loader().booted(), silentAt == LoadStep::None);
    QVERIFY(!rig.f.settings.downloadTime().isEmpty());
    QVERIFY(!rig.link.linkIsOpen());
    // Last, what the unit holds.
    QCOMPARE(rig.front.messages.constLast(),
             QStringLiteral("The upload was not complete.\n") + UnitStateText(result));
    QCOMPARE(rig.front.texts.constLast(), QStringLiteral("Booting system for the first time"));
}

void TestUpload::timeLimitsEndTheUpload_data()
{
    QTest::addColumn<LoadStep>("step");
    QTest::addColumn<QString>("named");
    QTest::addColumn<int>("blocksSent");
    QTest::addColumn<QString>("holds");
    const QString requested =
        QStringLiteral("Only the load request was sent to the modem unit: nothing of the "
                       "image reached it, and its software was not erased.");
    const QString loadMode =
        QStringLiteral("The modem unit was put into its load mode but took no catalog, so "
                       "its software was not erased; it may stay in its load mode until "
                       "it is restarted.");
    const QString maybeErased = QStringLiteral(
        "The catalog was sent, so the modem unit may have erased its previous software, but it did not "
        "acknowledge the erase: it may hold no working software now. Load the software again.");
    // The number of acknowledged blocks is the only part of this text that varies between the
    // rows: 0 when the first block gets no answer, 4 when only the CRC check is open.
    const auto erased = [](int blocks) {
        return QStringLiteral(
                   "The modem unit's previous software was erased; it acknowledged %1 of the image's "
                   "4 data blocks and was not told to boot, so it holds no working software and "
                   "waits for a load. Load the software again, or by alternative means.")
            .arg(blocks);
    };
    QTest::newRow("sync") << LoadStep::Sync << QStringLiteral("while waiting for its load mode (3 s)") << 0
                          << requested;
    QTest::newRow("echo") << LoadStep::Echo
                          << QStringLiteral("while waiting for the echo of a record (1.5 s)") << 0
                          << loadMode;
    QTest::newRow("catalog") << LoadStep::Catalog
                             << QStringLiteral("while waiting for the acknowledgement of the catalog (1.5 s)")
                             << 0 << loadMode;
    QTest::newRow("erase") << LoadStep::Erase
                           << QStringLiteral("while it removed the previous installation (3 s)") << 0
                           << maybeErased;
    QTest::newRow("header") << LoadStep::Header
                            << QStringLiteral(
                                   "while waiting for the acknowledgement of a block header (1.5 s)")
                            << 0 << erased(0);
    // The expected part ends before the limit, so the time allowed for a block's data is not
    // compared here.
    QTest::newRow("body") << LoadStep::Body
                          << QStringLiteral("while waiting for the acknowledgement of a block's data") << 0
                          << erased(0);
    // All four blocks are acknowledged, yet the unit is not told to boot. Silence after the
    // request was echoed ends the upload, unlike a request that is not echoed at all, which
    // unitRefusals covers.
    QTest::newRow("crc acknowledgement")
        << LoadStep::CrcAck << QStringLiteral("while it checked a segment's CRC (1.5 s)") << 4 << erased(4);
}

void TestUpload::timeLimitsEndTheUpload()
{
    QFETCH(LoadStep, step);
    QFETCH(QString, named);
    QFETCH(int, blocksSent);
    QFETCH(QString, holds);
    SimOptions o = quickUnit();
    o.loadSilentAt = step;
    Rig rig(o);
    // The time is read before the run, because an upload that ends early must leave the stored
    // value as it was.
    const QString before = rig.f.settings.downloadTime();
    const UploadResult result = rig.run(SampleImage().image.bytes);
    QVERIFY2(result.failure.startsWith(QStringLiteral("No answer from the modem unit ")),
             qPrintable(result.failure));
    QVERIFY2(result.failure.contains(named), qPrintable(result.failure));
    QCOMPARE(result.blocksSent, blocksSent);
    QVERIFY(!result.complete());
    QVERIFY(!result.bootSent);
    QVERIFY(!rig.loader().booted());
    QVERIFY(!rig.link.linkIsOpen());
    // The image must be closed on the failure path too, not only after a complete upload.
    QVERIFY(!rig.records.imageOpen());
    QCOMPARE(rig.f.settings.downloadTime(), before);

    // The operator is told why, and what the unit holds; the unit agrees.
    QCOMPARE(UnitStateText(result), holds);
    QCOMPARE(rig.front.messages.constLast(), result.failure + QLatin1Char('\n') + holds);
    const auto &loader = rig.loader();
    // Counts the blocks from the unit's side. A block it accepted without answering is left out,
    // since the uploader never got an acknowledgement and cannot count it either.
    int acknowledged = 0;
    for (const auto &b : loader.blocks())
        acknowledged += b.accepted() && b.answered ? 1 : 0;
    QCOMPARE(acknowledged, blocksSent);
    switch (result.stage) {
    case UnitStage::LoadRequested:
        // The 25 bytes quoted below are the 16 characters of the command text, three line end
        // bytes, "OK", two more line end bytes, and then 0xFF and 0x00.
        QCOMPARE(loader.loads(), 1);
        QVERIFY(!loader.synced());
        // What the unit sent instead of its sync byte is quoted, escaped.
        QVERIFY2(result.failure.endsWith(QStringLiteral(
                     "the upload was stopped. It sent 25 bytes without its sync byte, beginning: "
                     "\"at+whovracswload\\x0d\\x0d\\x0aOK\\x0d\\x0a\\xff\\x00\"")),
                 qPrintable(result.failure));
        break;
    case UnitStage::InLoadMode:
        QVERIFY(loader.synced());
        // This stage covers two rows: without the echo the unit may hold no catalog at all, and
        // without the acknowledgement it holds one that is not complete.
        QVERIFY(!loader.catalog() || !loader.catalog()->complete());
        break;
    case UnitStage::CatalogSent:
        QVERIFY(loader.catalog() && loader.catalog()->accepted() && !loader.catalog()->erased);
        break;
    case UnitStage::Erased:
        QVERIFY(loader.catalog() && loader.catalog()->erased);
        break;
    default:
        QFAIL("unexpected stage");
    }
    // In the load request case the failure text goes on with the quoted bytes, so only the other
    // stages end with this sentence.
    if (result.stage != UnitStage::LoadRequested)
        QVERIFY(result.failure.endsWith(QStringLiteral("the upload was stopped.")));
}

void TestUpload::droppedLinkEndsTheUpload_data()
{
    QTest::addColumn<LoadStep>("step");
    QTest::newRow("erase") << LoadStep::Erase;
    QTest::newRow("body") << LoadStep::Body;
}

void TestUpload::droppedLinkEndsTheUpload()
{
    QFETCH(LoadStep, step);
    SimOptions o = quickUnit();
    o.loadDropAt = step;
    Rig rig(o);
    // The long limit would take minutes: the lost link must end it at once.
    UploadLimits limits;
    // This replaces the limits Rig set and must come before run. If the lost link went unnoticed,
    // the test would sit for a minute and then fail on the "No answer" text.
    limits.longAnswerMs = limits.shortAnswerMs = 60000;
    rig.uploader.setLimits(limits);
    const UploadResult result = rig.run(SampleImage().image.bytes);
    QVERIFY2(result.failure.startsWith(QStringLiteral("The link to the modem unit was lost while ")),
             qPrintable(result.failure));
    QVERIFY(!result.bootSent);
    QVERIFY(!rig.link.linkIsOpen());
    QCOMPARE(rig.front.messages.constLast(), result.failure + QLatin1Char('\n') + UnitStateText(result));
    // Lost before the erase was acknowledged, the unit may have erased; lost
    // after it, it has.
    QVERIFY(rig.loader().catalog() && rig.loader().catalog()->complete());
    // The stage follows what the uploader was told: until the erase is acknowledged it can only
    // say that the catalog was sent.
    QCOMPARE(result.stage, step == LoadStep::Erase ? UnitStage::CatalogSent : UnitStage::Erased);
    QCOMPARE(rig.loader().catalog()->erased, step != LoadStep::Erase);
}

namespace {

// Whether the unit got nothing but line ends and cancels after the load
// request: no sync byte, no record.
bool onlyCancels(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (c != '\n' && c != '\x18')
            return false;
    }
    // An empty array passes as well: a unit that got nothing before the sync byte is fine.
    return true;
}

} // namespace

// A peer that floods the link instead of entering its load mode: the flood
// is drained, an arrival at a time, and ends the wait; only the load request
// went out.
void TestUpload::floodEndsTheWaitForLoadMode()
{
    SimOptions o = quickUnit();
    // The flood is 16 times the 16 KiB allowed below, so the byte limit is passed long before the
    // unit runs out of data. With both time limits at 60 s, it is the byte limit that ends the
    // wait.
    o.loadFlood = 256 * 1024;
    Rig rig(o);
    UploadLimits limits;
    limits.longAnswerMs = limits.shortAnswerMs = 60000;
    limits.maxBytesAroundSync = 16 * 1024;
    rig.uploader.setLimits(limits);
    const UploadResult result = rig.run(SampleImage().image.bytes);
    QVERIFY2(
        result.failure.startsWith(QStringLiteral("The modem unit sent more than 16384 bytes without entering "
                                                 "its load mode; the upload was stopped. It sent ")),
        qPrintable(result.failure));
    // Quoted short, with the screen's escape sequences shown, not sent on.
    QVERIFY2(result.failure.contains(QStringLiteral(
                 "beginning: \"at+whovracswload\\x0d\\x0d\\x0aOK\\x0d\\x0a\\xff\\x00\\x1b[2J\\x1b[H<hml>")),
             qPrintable(result.failure));
    // The raw escape character must not reach the operator's screen; it may appear only as the
    // four characters \x1b.
    QVERIFY(!result.failure.contains(QChar(0x1b)));
    QVERIFY(result.failure.size() < 600);
    QCOMPARE(result.stage, UnitStage::LoadRequested);
    QCOMPARE(rig.front.messages.constLast(), result.failure + QLatin1Char('\n') + UnitStateText(result));
    QVERIFY(!rig.link.linkIsOpen());
    // Confirms that the unit really sent more than the limit, so the message was not caused by a
    // smaller amount.
    QVERIFY(rig.loader().flooded() > limits.maxBytesAroundSync);
    QVERIFY(!rig.loader().synced());
    QVERIFY2(onlyCancels(rig.loader().beforeSync()), rig.loader().beforeSync().toHex(' ').constData());
}

void TestUpload::badImageSendsNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure");
    // The last record is the empty block, the seventh in the file. With three bytes cut off it is
    // the one that ends too early, although the six before it are whole.
    QTest::newRow("cut") << SampleImage().image.bytes.chopped(3)
                         << QStringLiteral("bad file format: the file ends inside record 7");
    QTest::newRow("no catalog") << ImageBuilder().record(0x00, "boot me").bytes
                                << QStringLiteral("bad file format: the file holds no catalog");
    QTest::newRow("only skipped records") << ImageBuilder().record(0xC8, {}).record(0x55, "x").bytes
                                          << QStringLiteral("bad file format: the file holds no catalog");
    // The first block is valid and the second begins 16 bytes below the base (0x00100000 - 0x10 =
    // 0x000FFFF0). The catalog is record 1, so the bad block is record 3. The good block must not
    // go out either, so the whole file has to be checked before the link is used.
    ImageBuilder below;
    below.record(0xA0, CatalogBuilder().cpm4(1, 0, 0x00100000).data)
        .block(0xB0, 4, 1, 0, 0x00100000, patternData(16, 1))
        .block(0xB0, 4, 1, 0, 0x000FFFF0, patternData(16, 2));
    QTest::newRow("block below its segment's base")
        << below.bytes
        << QStringLiteral("bad file format: record 3 is a data block at address 0x000ffff0, outside CPM4 "
                          "segment 1 (module type 0), which begins at 0x00100000");
    // The catalog holds only segment 1, so the block for segment 2 has no base address from which
    // an offset could be worked out.
    ImageBuilder other;
    other.record(0xA0, CatalogBuilder().cpm4(1, 0, 0x00100000).data)
        .block(0xB0, 4, 1, 0, 0x00100000, patternData(16, 1))
        .block(0xB0, 4, 2, 0, 0x10, patternData(16, 2));
    QTest::newRow("block of a segment not in the catalog")
        << other.bytes
        << QStringLiteral("bad file format: record 3 is a data block for CPM4 segment 2 (module type 0), "
                          "which the catalog does not hold");
}

void TestUpload::badImageSendsNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    Rig rig;
    const UploadResult result = rig.run(bytes);
    QCOMPARE(result.failure, failure);
    QCOMPARE(result.stage, UnitStage::Untouched);
    // The failure is the only message and has no unit state added, because the unit was never
    // touched.
    QCOMPARE(rig.front.messages, QStringList{result.failure});
    QVERIFY(!rig.link.linkIsOpen());
    // Bytes cross the pseudo-terminal with a delay, so the test waits before it concludes that
    // none were sent.
    QTest::qWait(100);
    QVERIFY(rig.f.unit().received().isEmpty());
    QCOMPARE(rig.loader().loads(), 0);
}

void TestUpload::noLinkNoTransfer()
{
    Rig rig;
    // The path lies in the fixture's own directory, where no such device exists, so opening the
    // port fails on any machine.
    rig.f.settings.setPortDevice(rig.f.dir.filePath(QStringLiteral("no-such-device")));
    const UploadResult result = rig.run(SampleImage().image.bytes);
    QCOMPARE(result.failure, QStringLiteral("cannot start transfer"));
    QCOMPARE(rig.front.messages, QStringList{QStringLiteral("cannot start transfer")});
    QVERIFY(!rig.records.imageOpen());
    QVERIFY(rig.f.unit().received().isEmpty());
}

void TestUpload::cancelEndsAtOnce_data()
{
    QTest::addColumn<LoadStep>("quietAt");
    QTest::addColumn<UnitStage>("stage");
    QTest::newRow("waiting for the load mode") << LoadStep::Sync << UnitStage::LoadRequested;
    QTest::newRow("waiting for the erase") << LoadStep::Erase << UnitStage::CatalogSent;
    QTest::newRow("waiting for a block's answer") << LoadStep::Body << UnitStage::Erased;
}

// Cancelled while the unit works on what it got: the upload ends at once the
// way a failure does (the link closed, nothing more sent), tells what the
// unit holds, and never boots it.
void TestUpload::cancelEndsAtOnce()
{
    QFETCH(LoadStep, quietAt);
    QFETCH(UnitStage, stage);
    SimOptions o = quickUnit();
    // The silence keeps the uploader waiting at the chosen step, so the cancel reaches it in the
    // middle of a wait.
    o.loadSilentAt = quietAt;
    Rig rig(o);
    const SampleImage sample;
    // The cancel comes a moment after the unit has everything of the step,
    // well within the time limits, with nothing of the upload under way.
    qsizetype atCancel = -1;
    QElapsedTimer sinceCancel;
    QTimer watch;
    watch.setInterval(5);
    // The lambdas refer to local variables. With rig.control as the context object, Qt drops a
    // pending call once the rig is gone.
    QObject::connect(&watch, &QTimer::timeout, &rig.control, [&] {
        const auto &loader = rig.loader();
        // Each step has its own sign that the unit has everything: the load request counted, the
        // catalog complete, or a first block present.
        const bool there = quietAt == LoadStep::Sync    ? loader.loads() >= 1
                           : quietAt == LoadStep::Erase ? loader.catalog() && loader.catalog()->complete()
                                                        : !loader.blocks().isEmpty();
        if (!there)
            return;
        // The timer must stop here, or each further 5 ms tick would schedule another cancel and
        // overwrite atCancel.
        watch.stop();
        // 300 ms lets bytes still on their way arrive, so atCancel is the final count. It also
        // stays well below the shortest limit of 1.5 s.
        QTimer::singleShot(300, &rig.control, [&] {
            atCancel = rig.f.unit().received().size();
            sinceCancel.start();
            rig.control.cancel();
        });
    });
    // The timer has to be started before run, which returns only when the upload has ended.
    watch.start();
    const UploadResult result = rig.run(sample.image.bytes);
    QVERIFY(atCancel >= 0);
    // At the cancel at least 1.2 s of the shortest limit is left (1500 - 300 ms), so an end within
    // 500 ms cannot come from a time limit.
    QVERIFY2(sinceCancel.elapsed() < 500, "the cancel did not end the wait at once");
    QVERIFY(result.cancelled);
    QVERIFY(!result.complete());
    QCOMPARE(result.failure,
             QStringLiteral("The upload was cancelled; nothing more was sent to the modem unit."));
    QCOMPARE(int(result.stage), int(stage));
    QVERIFY(!result.bootSent);
    QCOMPARE(rig.front.messages.constLast(), result.failure + QLatin1Char('\n') + UnitStateText(result));
    QVERIFY(!rig.link.linkIsOpen());
    // Anything sent after the cancel would need a moment to arrive, so the count is compared only
    // after this wait.
    QTest::qWait(300);
    QCOMPARE(rig.f.unit().received().size(), atCancel);
    QVERIFY(!rig.loader().booted());
}

// Creates a main with an event loop but without a GUI, so the tests run without a display. The
// include after it is needed because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
