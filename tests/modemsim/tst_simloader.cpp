// The simulated unit's software loader, driven with raw bytes as the terminal
// sends them: what it answers, when it answers (at once, or only after the
// pause that ends a body of uncertain length, or after erasing), what it
// records, each fault option, and the line rate in both directions.

#include "modemsim/SimLoader.h"
#include "modemsim/SimUnit.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <set>
#include <tuple>

using orvel::modemsim::BlockVerdict;
using orvel::modemsim::LinePacer;
using orvel::modemsim::LoadBlock;
using orvel::modemsim::LoadBlockKey;
using orvel::modemsim::LoadStep;
using orvel::modemsim::SimLoader;
using orvel::modemsim::SimOptions;
using orvel::modemsim::SimUnit;

Q_DECLARE_METATYPE(LoadStep)
Q_DECLARE_METATYPE(BlockVerdict)

namespace {

const QByteArray LoadCommand = "at+whovracswload\r\n";
const QByteArray Lead = "\r\nOK\r\n\x13";
const QByteArray Tail = QByteArrayLiteral("\x00\x11");
const QByteArray Sync = "\xaa";
const QByteArray Ack = "\x06";
const QByteArray Nak = "\x15";
const QByteArray Catalog = "\xa0";
const QByteArray BlockAF = "\xaf";
const QByteArray BlockB0 = "\xb0";
const QByteArray Crc = "\xab";
const QByteArray Boot = "\xad";

// What the unit answers to the load command: its echo (up to the CR), the
// bytes before the sync byte, the sync byte, the bytes after it.
const QByteArray LoadAnswer = "at+whovracswload\r" + Lead + Sync + Tail;

// Numbers most significant byte first, written here rather than by the unit.
struct Msb
{
    QByteArray bytes;
    Msb &u8(quint32 v)
    {
        bytes += char(v & 0xff);
        return *this;
    }
    Msb &u16(quint32 v) { return u8(v >> 8).u8(v); }
    Msb &u32(quint32 v) { return u16(v >> 16).u16(v); }
    operator QByteArray() const { return bytes; }
};

// Data bytes that differ from block to block and byte to byte.
QByteArray pattern(qsizetype n, int seed)
{
    QByteArray out(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char((i * 31 + seed * 7 + (i >> 8)) & 0xff);
    return out;
}

quint8 sumOf(const QByteArray &data)
{
    unsigned sum = 0;
    for (char c : data)
        sum += quint8(c);
    return quint8(sum);
}

// A block body: the data, the filler and the sum (both spoilt on request).
QByteArray body(const QByteArray &data, quint8 filler = 0, int sumSlip = 0)
{
    return data + char(filler) + char(sumOf(data) + sumSlip);
}

QByteArray blockHeader(quint8 segType, quint8 segId, quint8 bank, quint32 offset, quint16 words)
{
    return Msb().u8(segType).u8(segId).u8(bank).u32(offset).u16(words);
}

QByteArray catalogHeader(quint8 count)
{
    return Msb().u8(count).u32(0x01020304).u8(0x7e).u32(0xa1b2c3d4);
}

// An entry of a segment that is neither CPM4 nor SPM4: 11 bytes.
QByteArray plainEntry(quint8 segType, quint8 segId)
{
    return Msb().u8(segType).u8(segId).u32(0x11223344).u32(0x55667788).u8(0x09);
}

// A CPM4 entry: 21 bytes.
QByteArray cpm4Entry(quint8 segId)
{
    return QByteArray(1, char(4)) + char(segId) +
           QByteArray::fromHex("00010000 00002000 01 00 00 00800000 00002000");
}

const QByteArray CatalogEnd = QByteArray(2, '\0');

// Quick erasing and restarting, and known bytes around the sync byte.
SimOptions quick()
{
    SimOptions o;
    o.eraseSeconds = 0.03;
    o.restartSeconds = 0.05;
    o.loadLead = Lead;
    o.loadTail = Tail;
    return o;
}

// A unit whose output is collected; bytes go in whole or one at a time.
struct Loader
{
    explicit Loader(const SimOptions &options = quick()) : unit(options)
    {
        QObject::connect(&unit, &SimUnit::transmit, &unit, [this](const QByteArray &b) { out += b; });
    }
    // Sends the bytes; returns what the unit answered before the event loop ran.
    QByteArray send(const QByteArray &bytes)
    {
        out.clear();
        if (!oneByOne) {
            unit.receive(bytes);
            return out;
        }
        for (char c : bytes)
            unit.receive(QByteArray(1, c));
        return out;
    }
    // Sends the bytes and waits for an answer of n bytes; returns everything
    // that came (empty when it did not come in time).
    QByteArray exchange(const QByteArray &bytes, qsizetype n)
    {
        send(bytes);
        return QTest::qWaitFor([&] { return out.size() >= n; }, 5000) ? out : QByteArray();
    }
    // The load command and the terminal's sync byte.
    bool start()
    {
        if (send(LoadCommand) != LoadAnswer)
            return false;
        return send(Sync).isEmpty() && loader().synced();
    }
    const SimLoader &loader() const { return unit.loader(); }

    SimUnit unit;
    QByteArray out;
    bool oneByOne = false;
};

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ');
}

} // namespace

class TestSimLoader : public QObject
{
    Q_OBJECT

private slots:
    void wholeLoad_data();
    void wholeLoad();
    void blockBodies_data();
    void blockBodies();
    void catalogs_data();
    void catalogs();
    void refusedBlock_data();
    void refusedBlock();
    void stopsAtStep_data();
    void stopsAtStep();
    void wrongEcho_data();
    void wrongEcho();
    void refusesOnce_data();
    void refusesOnce();
    void lineRateIn();
    void lineRateOut();
    void shortRunsTakeTheirLineTime();
    void quietPauseCountsFromTakeIn();
    void hangUpAfterOutput();
    void floodInsteadOfSync();
    void stepNames();
    void commandLine();
};

void TestSimLoader::wholeLoad_data()
{
    QTest::addColumn<bool>("oneByOne");
    QTest::newRow("records whole") << false;
    QTest::newRow("one byte at a time") << true;
}

// A load from the command to the restart: catalog with a CPM4, an SPM4 and a
// plain entry, blocks whose length is left open and decided by the pause and
// blocks decided at once, segment checks, boot.
void TestSimLoader::wholeLoad()
{
    QFETCH(bool, oneByOne);
    Loader l;
    l.oneByOne = oneByOne;
    qint64 sentInLoad = 1; // the LF after the load command's CR

    // Any letter case; the LF after the CR is the first byte of the load.
    QCOMPARE(hex(l.send("At+WhovRACSWload\r\n")), hex("At+WhovRACSWload\r" + Lead + Sync + Tail));
    QCOMPARE(l.unit.mode(), SimUnit::Mode::Load);
    const QByteArray noise = "\x55\x00\x0d";
    QVERIFY(l.send(noise + Sync).isEmpty());
    sentInLoad += noise.size() + 1;
    QVERIFY(l.loader().synced());
    QCOMPARE(hex(l.loader().beforeSync()), hex("\n" + noise));

    // Sends bytes of the load; returns what the unit answered at once.
    const auto step = [&](const QByteArray &bytes) {
        sentInLoad += bytes.size();
        return hex(l.send(bytes));
    };

    // The catalog.
    QCOMPARE(step(Catalog), hex(Catalog));
    QCOMPARE(step(catalogHeader(3)), hex(Ack));
    // Type, id, value 1, value 2, module type, two bytes, then the base
    // address and value 3 of a CPM4 or value 4, base word and bank of an SPM4.
    const QByteArray cpm4 = QByteArray::fromHex("04 01 00010000 deadbeef 02 31 32 00800000 cafef00d");
    const QByteArray spm4 = QByteArray::fromHex("05 02 00020000 0badf00d 03 41 42 12345678 1234 03");
    const QByteArray plain = plainEntry(7, 3);
    QCOMPARE(cpm4.size(), 21);
    QCOMPARE(spm4.size(), 20);
    QCOMPARE(plain.size(), 11);
    // Erasing comes first: the acknowledgement only after it.
    QCOMPARE(step(cpm4 + spm4 + plain + CatalogEnd), hex(QByteArray()));
    QVERIFY(QTest::qWaitFor([&] { return !l.out.isEmpty(); }, 5000));
    QCOMPARE(hex(l.out), hex(Ack));

    // An odd byte where a record belongs is passed over.
    QCOMPARE(step("\x42"), hex(QByteArray()));

    // Blocks: 500 words may be 999 to 1001 bytes, so 1001 are the longest
    // possible and decided at once; 502 words may be 1003 to 1005 bytes, so
    // 1003 leave the length open until the pause, as do 500 bytes for 250
    // words; 3 words can only be 6 bytes.
    struct Sent
    {
        QByteArray command;
        QByteArray header;
        QByteArray data;
        bool atOnce;
    };
    const QList<Sent> blocks = {
        {BlockAF, blockHeader(4, 1, 0, 0, 500), pattern(1001, 1), true},
        {BlockB0, blockHeader(5, 2, 3, 0x100, 502), pattern(1003, 2), false},
        {BlockAF, blockHeader(7, 3, 0, 0x200, 250), pattern(500, 3), false},
        {BlockAF, blockHeader(4, 1, 0, 0x1f5, 3), pattern(6, 4), true},
    };
    for (const Sent &b : blocks) {
        QCOMPARE(step(b.command), hex(b.command));
        QCOMPARE(step(b.header), hex(Ack));
        QCOMPARE(step(body(b.data)), hex(b.atOnce ? Ack : QByteArray()));
        if (!b.atOnce) {
            QVERIFY(QTest::qWaitFor([&] { return !l.out.isEmpty(); }, 5000));
            QCOMPARE(hex(l.out), hex(Ack));
        }
    }

    // Segment checks: one in the catalog, one not.
    QCOMPARE(step(Crc), hex(Crc));
    QCOMPARE(step("\x04\x01"), hex(Ack));
    QCOMPARE(step(Crc), hex(Crc));
    QCOMPARE(step("\x09\x09"), hex(Nak));

    // Boot: no answer, silence for the restart, then command mode again.
    QSignalSpy back(&l.unit, &SimUnit::restarted);
    QCOMPARE(step(Boot), hex(QByteArray()));
    QVERIFY(l.unit.isRestarting());
    QVERIFY(back.wait(5000));
    QCOMPARE(l.unit.mode(), SimUnit::Mode::Command);
    QCOMPARE(l.send("AT\r"), QByteArray("AT\r\r\nOK\r\n"));

    // The record.
    const SimLoader &r = l.loader();
    QCOMPARE(r.loads(), 1);
    QVERIFY(r.booted());
    QCOMPARE(r.bytesReceived(), sentInLoad);
    QCOMPARE(hex(r.commands()), hex(Catalog + BlockAF + BlockB0 + BlockAF + BlockAF + Crc + Crc + Boot));
    QCOMPARE(hex(r.unexpected()), hex("\x42"));
    QCOMPARE(r.fellSilentAt(), LoadStep::None);
    QCOMPARE(r.droppedAt(), LoadStep::None);

    QVERIFY(r.catalog().has_value());
    const auto &cat = *r.catalog();
    QCOMPARE(cat.entryCount, 3);
    QCOMPARE(cat.headerValue1, 0x01020304u);
    QCOMPARE(cat.headerByte, 0x7e);
    QCOMPARE(cat.headerValue2, 0xa1b2c3d4u);
    QVERIFY(cat.accepted() && cat.erased);
    QCOMPARE(cat.entries.size(), 3);
    const auto &e0 = cat.entries.at(0);
    QCOMPARE(e0.raw, cpm4);
    QCOMPARE(
        std::tuple(e0.segType, e0.segId, e0.value1, e0.value2, e0.moduleType, e0.byte1, e0.byte2),
        std::tuple(quint8(4), quint8(1), 0x00010000u, 0xdeadbeefu, quint8(2), quint8(0x31), quint8(0x32)));
    QCOMPARE(std::tuple(e0.baseAddress, e0.value3), std::tuple(0x00800000u, 0xcafef00du));
    const auto &e1 = cat.entries.at(1);
    QCOMPARE(e1.raw, spm4);
    QCOMPARE(
        std::tuple(e1.segType, e1.segId, e1.value1, e1.value2, e1.moduleType, e1.byte1, e1.byte2),
        std::tuple(quint8(5), quint8(2), 0x00020000u, 0x0badf00du, quint8(3), quint8(0x41), quint8(0x42)));
    QCOMPARE(std::tuple(e1.value4, e1.baseWord, e1.bank),
             std::tuple(0x12345678u, quint16(0x1234), quint8(3)));
    const auto &e2 = cat.entries.at(2);
    QCOMPARE(e2.raw, plain);
    QCOMPARE(std::tuple(e2.segType, e2.segId, e2.value1, e2.value2, e2.moduleType),
             std::tuple(quint8(7), quint8(3), 0x11223344u, 0x55667788u, quint8(9)));

    QCOMPARE(r.blocks().size(), blocks.size());
    std::map<LoadBlockKey, QByteArray> expected;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const LoadBlock &got = r.blocks().at(i);
        const Sent &sent = blocks.at(i);
        const QByteArray header =
            Msb().u8(got.segType).u8(got.segId).u8(got.bank).u32(got.offset).u16(got.words);
        QCOMPARE(hex(header), hex(sent.header));
        QCOMPARE(got.command, quint8(sent.command.at(0)));
        QCOMPARE(got.data(), sent.data);
        QCOMPARE(got.sum(), sumOf(sent.data));
        QVERIFY(got.accepted() && got.answered);
        QCOMPARE(std::pair(got.number, got.attempt), std::pair(int(i) + 1, 1));
        expected[{got.command, got.segType, got.segId, got.bank, got.offset}] = sent.data;
    }
    QVERIFY(r.receivedData() == expected);

    QCOMPARE(r.crcChecks().size(), 2);
    QVERIFY(r.crcChecks().at(0).accepted && r.crcChecks().at(0).answered);
    QCOMPARE(std::pair(r.crcChecks().at(1).segType, r.crcChecks().at(1).segId),
             std::pair(quint8(9), quint8(9)));
    QVERIFY(!r.crcChecks().at(1).accepted);
}

void TestSimLoader::blockBodies_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("atOnce"); // answered as soon as the body is in, else after the pause
    QTest::addColumn<BlockVerdict>("verdict");
    QTest::addColumn<QByteArray>("data"); // as recorded

    const QByteArray d1000 = pattern(1000, 5);
    const auto row = [](const char *name, int words, const QByteArray &sent, bool atOnce, BlockVerdict v,
                        const QByteArray &data) {
        QTest::newRow(name) << words << sent << atOnce << v << data;
    };
    const auto ok = BlockVerdict::Accepted;

    // Even word count: 2w-1, 2w and 2w+1 data bytes fit.
    row("w 500, 999 bytes", 500, body(d1000.left(999)), false, ok, d1000.left(999));
    row("w 500, 1000 bytes", 500, body(d1000), false, ok, d1000);
    row("w 500, 1001 bytes: the longest, at once", 500, body(d1000 + 'x'), true, ok, d1000 + 'x');
    row("w 500, 998 bytes", 500, body(d1000.left(998)), false, BlockVerdict::BadLength, d1000.left(998));
    row("w 0, no data", 0, body({}), false, ok, {});
    row("w 0, 1 byte: at once", 0, body("\x7f"), true, ok, "\x7f");
    row("w 2, 3 bytes", 2, body("abc"), false, ok, "abc");
    row("w 2, 5 bytes", 2, body("abcde"), true, ok, "abcde");
    // Odd word count: only 2w fits, and the unit need not wait.
    row("w 501, 1002 bytes: at once", 501, body(d1000 + "yz"), true, ok, d1000 + "yz");
    row("w 501, 1001 bytes", 501, body(d1000 + 'y'), false, BlockVerdict::BadLength, d1000 + 'y');
    row("w 1, 1 byte", 1, body("q"), false, BlockVerdict::BadLength, "q");
    row("a body of one byte", 500, QByteArray(1, '\0'), false, BlockVerdict::BadLength, {});

    // The body's own checks.
    row("wrong sum", 500, body(d1000, 0, 1), false, BlockVerdict::BadSum, d1000);
    row("wrong sum, odd w", 501, body(d1000 + "yz", 0, -1), true, BlockVerdict::BadSum, d1000 + "yz");
    row("filler not zero", 500, body(d1000, 0x01), false, BlockVerdict::BadFiller, d1000);
}

void TestSimLoader::blockBodies()
{
    QFETCH(int, words);
    QFETCH(QByteArray, sent);
    QFETCH(bool, atOnce);
    QFETCH(BlockVerdict, verdict);
    QFETCH(QByteArray, data);

    Loader l;
    QVERIFY(l.start());
    QCOMPARE(hex(l.send(BlockB0)), hex(BlockB0));
    QCOMPARE(hex(l.send(blockHeader(9, 4, 1, 0x10000, quint16(words)))), hex(Ack));
    const QByteArray answer = verdict == BlockVerdict::Accepted ? Ack : Nak;
    if (atOnce) {
        QCOMPARE(hex(l.send(sent)), hex(answer));
    } else {
        QVERIFY(l.send(sent).isEmpty());
        QVERIFY(l.loader().blocks().last().verdict == BlockVerdict::Pending);
        QVERIFY(QTest::qWaitFor([&] { return !l.out.isEmpty(); }, 5000));
        QCOMPARE(hex(l.out), hex(answer));
    }
    QCOMPARE(l.loader().blocks().size(), 1);
    const LoadBlock &b = l.loader().blocks().first();
    QCOMPARE(b.verdict, verdict);
    QVERIFY(b.answered);
    QCOMPARE(b.data(), data);
    QCOMPARE(b.body, sent);
    QCOMPARE(l.loader().receivedData().size(), verdict == BlockVerdict::Accepted ? 1u : 0u);

    // Whatever the verdict, the unit is back at a record: the block again,
    // sound, is taken as its second attempt.
    QCOMPARE(hex(l.send(BlockB0)), hex(BlockB0));
    QCOMPARE(hex(l.send(blockHeader(9, 4, 1, 0x10000, 1))), hex(Ack));
    QCOMPARE(hex(l.send(body("ab"))), hex(Ack));
    QCOMPARE(std::pair(l.loader().blocks().last().number, l.loader().blocks().last().attempt),
             std::pair(1, 2));
    QCOMPARE(l.loader().receivedData().begin()->second, QByteArray("ab"));
}

void TestSimLoader::catalogs_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("checks"); // answers to the checks of segments 4/1 and 7/3

    const QByteArray two = cpm4Entry(1) + plainEntry(7, 3);
    QTest::newRow("accepted") << two << CatalogEnd << true << QByteArray(Ack + Ack);
    QTest::newRow("no entries") << QByteArray() << CatalogEnd << true << QByteArray(Nak + Nak);
    QTest::newRow("end 00 01") << two << QByteArray("\x00\x01", 2) << false << QByteArray(Nak + Nak);
    QTest::newRow("end 01 00") << two << QByteArray("\x01\x00", 2) << false << QByteArray(Nak + Nak);
}

// The catalog's end decides: zero bytes are acknowledged after erasing, and
// the catalog's segments pass their checks; anything else is refused at once
// and no segment passes. Records sent while the unit erases wait for it.
void TestSimLoader::catalogs()
{
    QFETCH(QByteArray, entries);
    QFETCH(QByteArray, end);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, checks);

    Loader l;
    QVERIFY(l.start());
    QCOMPARE(hex(l.send(Catalog)), hex(Catalog));
    const quint8 count = entries.isEmpty() ? 0 : 2;
    QCOMPARE(hex(l.send(catalogHeader(count))), hex(Ack));
    // The first check goes along with the catalog's end.
    const QByteArray firstCheck = Crc + "\x04\x01";
    const QByteArray atOnce = l.send(entries + end + firstCheck);
    QVERIFY(l.loader().catalog().has_value());
    QCOMPARE(l.loader().catalog()->entries.size(), count);
    QCOMPARE(l.loader().catalog()->accepted(), accepted);
    if (accepted) {
        QVERIFY(atOnce.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return l.out.size() >= 3; }, 5000));
        QCOMPARE(hex(l.out), hex(Ack + Crc + checks.at(0)));
        QVERIFY(l.loader().catalog()->erased);
    } else {
        QCOMPARE(hex(atOnce), hex(Nak + Crc + checks.at(0)));
        QVERIFY(!l.loader().catalog()->erased);
    }
    QCOMPARE(hex(l.send(Crc + "\x07\x03")), hex(Crc + checks.at(1)));
    QCOMPARE(l.loader().crcChecks().size(), 2);
}

void TestSimLoader::refusedBlock_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("times");
    QTest::addColumn<QList<int>>("sent");    // block numbers in the order sent
    QTest::addColumn<QByteArray>("answers"); // to their bodies

    const QByteArray A = Ack, N = Nak;
    QTest::newRow("3rd once") << 3 << 1 << QList<int>{1, 2, 3, 3, 4} << QByteArray(A + A + N + A + A);
    QTest::newRow("3rd twice") << 3 << 2 << QList<int>{1, 2, 3, 3, 3} << QByteArray(A + A + N + N + A);
    QTest::newRow("1st always") << 1 << orvel::modemsim::RefuseAlways << QList<int>{1, 1, 1, 1, 2}
                                << QByteArray(N + N + N + N + A);
    // A block sent again after it was accepted is still the same block, so
    // the next new one is the 2nd.
    QTest::newRow("2nd, after a repeat of the 1st")
        << 2 << 1 << QList<int>{1, 1, 2, 2} << QByteArray(A + A + N + A);
}

// Only sound bodies are refused by the option, block by block in the order
// they first came; the record tells each attempt.
void TestSimLoader::refusedBlock()
{
    QFETCH(int, block);
    QFETCH(int, times);
    QFETCH(QList<int>, sent);
    QFETCH(QByteArray, answers);

    SimOptions o = quick();
    o.refuseBlock = block;
    o.refuseBlockTimes = times;
    Loader l(o);
    QVERIFY(l.start());
    QByteArray got;
    for (int n : sent) {
        QCOMPARE(hex(l.send(BlockAF)), hex(BlockAF));
        QCOMPARE(hex(l.send(blockHeader(4, 1, 0, quint32(n) * 0x40, 3))), hex(Ack));
        got += l.send(body(pattern(6, n)));
    }
    QCOMPARE(hex(got), hex(answers));
    const QList<LoadBlock> &blocks = l.loader().blocks();
    QCOMPARE(blocks.size(), sent.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        QCOMPARE(blocks.at(i).number, sent.at(i));
        QCOMPARE(blocks.at(i).attempt, int(std::count(sent.begin(), sent.begin() + i + 1, sent.at(i))));
        QCOMPARE(blocks.at(i).verdict,
                 answers.at(i) == Ack.at(0) ? BlockVerdict::Accepted : BlockVerdict::Refused);
    }
}

void TestSimLoader::stopsAtStep_data()
{
    QTest::addColumn<bool>("drop"); // else silent
    QTest::addColumn<LoadStep>("step");

    const QList<std::pair<const char *, LoadStep>> steps = {
        {"sync", LoadStep::Sync},   {"echo", LoadStep::Echo},     {"catalog", LoadStep::Catalog},
        {"erase", LoadStep::Erase}, {"header", LoadStep::Header}, {"body", LoadStep::Body},
        {"crc", LoadStep::Crc},     {"crcack", LoadStep::CrcAck},
    };
    for (const bool drop : {false, true}) {
        for (const auto &[name, step] : steps)
            QTest::addRow("%s at %s", drop ? "drop" : "silent", name) << drop << step;
    }
}

// A load of one record of each kind, with the unit stopping at one step:
// everything before it is answered as always, at the step the answer is
// missing and the unit is silent or has hung up, and it answers nothing
// after (the rest still arrives, and is counted).
void TestSimLoader::stopsAtStep()
{
    QFETCH(bool, drop);
    QFETCH(LoadStep, step);

    SimOptions o = quick();
    (drop ? o.loadDropAt : o.loadSilentAt) = step;
    Loader l(o);
    QSignalSpy hangUps(&l.unit, &SimUnit::hangUp);

    struct Exchange
    {
        LoadStep step; // what this answer is, as a step
        QByteArray sent;
        QByteArray answer; // with the step's own bytes last
        qsizetype stepBytes;
    };
    const QByteArray data = pattern(6, 1);
    const QList<Exchange> script = {
        {LoadStep::Sync, LoadCommand, LoadAnswer, Sync.size() + Tail.size()},
        {LoadStep::None, Sync, {}, 0},
        {LoadStep::Echo, Catalog, Catalog, 1},
        {LoadStep::Catalog, catalogHeader(1), Ack, 1},
        {LoadStep::Erase, cpm4Entry(1) + CatalogEnd, Ack, 1},
        {LoadStep::None, BlockAF, BlockAF, 0},
        {LoadStep::Header, blockHeader(4, 1, 0, 0, 3), Ack, 1},
        {LoadStep::Body, body(data), Ack, 1},
        {LoadStep::Crc, Crc, Crc, 1},
        {LoadStep::CrcAck, "\x04\x01", Ack, 1},
    };
    bool stopped = false;
    qint64 sentInLoad = 1 - LoadCommand.size(); // the load begins after the command's CR
    for (const Exchange &x : script) {
        sentInLoad += x.sent.size();
        if (stopped) {
            QVERIFY(l.send(x.sent).isEmpty());
            continue;
        }
        const bool here = x.step == step;
        const QByteArray expected = here ? x.answer.chopped(x.stepBytes) : x.answer;
        l.send(x.sent);
        // The catalog's end is answered after erasing, the rest at once.
        if (x.step == LoadStep::Erase)
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return !l.out.isEmpty() || l.loader().fellSilentAt() == step ||
                           l.loader().droppedAt() == step;
                },
                5000));
        QCOMPARE(hex(l.out), hex(expected));
        if (here) {
            stopped = true;
            QCOMPARE(l.loader().fellSilentAt(), drop ? LoadStep::None : step);
            QCOMPARE(l.loader().droppedAt(), drop ? step : LoadStep::None);
            QCOMPARE(l.unit.isSilent(), !drop);
            QCOMPARE(hangUps.size(), drop ? 1 : 0);
        }
    }
    QVERIFY(stopped);
    QCOMPARE(hangUps.size(), drop ? 1 : 0);
    QCOMPARE(l.loader().bytesReceived(), sentInLoad);
    // Not even command mode answers any more.
    QVERIFY(l.send("\xad"
                   "AT\r")
                .isEmpty());
    QVERIFY(!l.loader().booted());
}

void TestSimLoader::wrongEcho_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("times");
    QTest::addColumn<QByteArray>("wrong");
    QTest::newRow("the catalog") << 1 << 1 << BlockB0;
    QTest::newRow("a block AF") << 2 << 1 << BlockB0;
    QTest::newRow("a block B0") << 3 << 1 << BlockAF;
    QTest::newRow("a segment check") << 4 << 1 << BlockB0;
    QTest::newRow("beyond the load") << 9 << 1 << QByteArray();
    QTest::newRow("the catalog, 12 times in a row") << 1 << 12 << BlockB0;
    QTest::newRow("a block B0, 3 times in a row") << 3 << 3 << BlockAF;
}

// The nth echoed command is echoed wrongly, once or as many times in a row
// as asked; the unit then waits for a command again, and the same command
// sent again goes on as always.
void TestSimLoader::wrongEcho()
{
    QFETCH(int, at);
    QFETCH(int, times);
    QFETCH(QByteArray, wrong);

    SimOptions o = quick();
    o.eraseSeconds = 0;
    o.wrongEchoAt = at;
    o.wrongEchoTimes = times;
    Loader l(o);
    QVERIFY(l.start());
    const QList<std::pair<QByteArray, QByteArray>> records = {
        {Catalog, catalogHeader(0)},
        {BlockAF, blockHeader(4, 1, 0, 0, 1)},
        {BlockB0, blockHeader(4, 1, 0, 0, 1)},
        {Crc, "\x04\x01"},
    };
    QByteArray commands;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const auto &[command, rest] = records.at(i);
        if (i + 1 == at) {
            for (int k = 0; k < times; ++k) {
                QCOMPARE(hex(l.send(command)), hex(wrong));
                commands += command;
            }
        }
        QCOMPARE(hex(l.send(command)), hex(command));
        commands += command;
        if (command == Catalog) {
            QCOMPARE(hex(l.send(rest)), hex(Ack));
            QVERIFY(l.send(CatalogEnd).isEmpty());
            QVERIFY(QTest::qWaitFor([&] { return l.out == Ack; }, 5000));
        } else if (command == Crc) {
            QCOMPARE(hex(l.send(rest)), hex(Nak));
        } else {
            QCOMPARE(hex(l.send(rest)), hex(Ack));
            QCOMPARE(hex(l.send(body("ab"))), hex(Ack));
        }
    }
    QCOMPARE(hex(l.loader().commands()), hex(commands));
    QCOMPARE(l.loader().blocks().size(), 2);
    QVERIFY(l.loader().unexpected().isEmpty());
    QCOMPARE(l.loader().wrongEchoes(), wrong.isEmpty() ? 0 : times);
}

void TestSimLoader::refusesOnce_data()
{
    QTest::addColumn<LoadStep>("step");
    QTest::newRow("catalog header") << LoadStep::Catalog;
    QTest::newRow("erase") << LoadStep::Erase;
    QTest::newRow("block header") << LoadStep::Header;
    QTest::newRow("block body") << LoadStep::Body;
    QTest::newRow("segment check request") << LoadStep::Crc;
    QTest::newRow("segment check") << LoadStep::CrcAck;
}

// A load of a catalog, a block and a segment check, as the terminal sends it
// on each refusal: the unit refuses once at the step with the refusal byte,
// then takes the next record command as always. A refused catalog is not
// taken, so its segment's check is refused too.
void TestSimLoader::refusesOnce()
{
    QFETCH(LoadStep, step);
    SimOptions o = quick();
    o.loadRefuseAt = step;
    Loader l(o);
    QVERIFY(l.start());
    const auto answer = [&](LoadStep at) { return hex(at == step ? Nak : Ack); };

    QCOMPARE(hex(l.send(Catalog)), hex(Catalog));
    QCOMPARE(hex(l.send(catalogHeader(1))), answer(LoadStep::Catalog));
    const bool catalogTaken = step != LoadStep::Catalog && step != LoadStep::Erase;
    if (step != LoadStep::Catalog) {
        QVERIFY(l.send(cpm4Entry(1) + CatalogEnd).isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !l.out.isEmpty(); }, 5000));
        QCOMPARE(hex(l.out), answer(LoadStep::Erase));
    }
    QCOMPARE(l.loader().catalog()->erased, catalogTaken);

    const QByteArray data = pattern(4, 2);
    QCOMPARE(hex(l.send(BlockB0)), hex(BlockB0));
    QCOMPARE(hex(l.send(blockHeader(4, 1, 0, 0, 2))), answer(LoadStep::Header));
    if (step == LoadStep::Header) {
        // Sent again from its command, the block is taken.
        QCOMPARE(hex(l.send(BlockB0 + blockHeader(4, 1, 0, 0, 2))), hex(BlockB0 + Ack));
    }
    QCOMPARE(hex(l.exchange(body(data), 1)), answer(LoadStep::Body));
    if (step == LoadStep::Body) {
        QCOMPARE(hex(l.send(BlockB0 + blockHeader(4, 1, 0, 0, 2))), hex(BlockB0 + Ack));
        QCOMPARE(hex(l.exchange(body(data), 1)), hex(Ack));
    }
    QCOMPARE(int(l.loader().receivedData().size()), 1);

    if (step == LoadStep::Crc)
        QCOMPARE(hex(l.send(Crc)), hex(Nak));
    QCOMPARE(hex(l.send(Crc)), hex(Crc));
    QCOMPARE(hex(l.send("\x04\x01")), catalogTaken && step != LoadStep::CrcAck ? hex(Ack) : hex(Nak));
    QVERIFY(l.send(Boot).isEmpty());
    QVERIFY(l.loader().booted());
    QCOMPARE(l.loader().refusedAt(), step);
    QVERIFY(l.loader().unexpected().isEmpty());
}

namespace {

// Watches one direction of the unit's line: at every release, the bytes let
// out in the busy period must not outrun the period's length at the rate.
struct RateWatch
{
    explicit RateWatch(const LinePacer &line)
    {
        QObject::connect(&line, &LinePacer::release, &line, [this, &line](const QByteArray &bytes) {
            ++releases;
            got += bytes;
            const qint64 allowed = line.rate() * line.periodNsecs() / 1'000'000'000 + 1;
            if (line.periodPassed() > allowed)
                outran = QStringLiteral("%1 bytes let out after %2 ns")
                             .arg(line.periodPassed())
                             .arg(line.periodNsecs());
        });
    }
    int releases = 0;
    QByteArray got;
    QString outran;
};

} // namespace

// What arrives all at once is taken in over time, in order and complete, in
// any mode.
void TestSimLoader::lineRateIn()
{
    SimOptions o = quick();
    o.lineRate = 1000;
    Loader l(o);
    RateWatch watch(l.unit.inputLine());
    const QByteArray junk = pattern(200, 9).replace('\xaa', 'x');
    QByteArray sent = LoadCommand + junk;
    QVERIFY(l.send(LoadCommand + junk).isEmpty());
    QVERIFY(l.unit.received().isEmpty());
    QCOMPARE(l.unit.inputLine().queued(), sent.size());
    // At the first bytes taken in, not all are in.
    QVERIFY(QTest::qWaitFor([&] { return !l.unit.received().isEmpty(); }, 5000));
    QVERIFY2(l.unit.received().size() < sent.size() ||
                 l.unit.inputLine().periodNsecs() >= sent.size() * 1'000'000'000 / o.lineRate,
             qPrintable(QString::number(l.unit.received().size())));
    QVERIFY(QTest::qWaitFor([&] { return l.unit.inputLine().queued() == 0; }, 10000));
    QVERIFY2(watch.outran.isEmpty(), qPrintable(watch.outran));
    QCOMPARE(l.unit.received(), sent);
    QCOMPARE(watch.got, sent);
    QCOMPARE(l.loader().beforeSync(), "\n" + junk);
    QCOMPARE(l.loader().bytesReceived(), junk.size() + 1);
}

// A lock-step dialogue sends one byte, then waits: a byte on an idle line
// takes its own time (87 us at 115200 baud), not a tick of the pacer's clock;
// and a short run handed in together, in pieces, arrives whole, as a serial
// driver delivers it, so that its reader sees no pause inside it.
void TestSimLoader::shortRunsTakeTheirLineTime()
{
    LinePacer line(11520);
    RateWatch watch(line);
    QList<qint64> took;
    QElapsedTimer clock;
    QByteArrayList runs;
    connect(&line, &LinePacer::release, &line, [&](const QByteArray &bytes) {
        took << clock.nsecsElapsed();
        runs << bytes;
    });
    for (int i = 0; i < 21; ++i) {
        // Waited for in a loop of its own: a poll would add its own sleeps.
        QEventLoop loop;
        const QMetaObject::Connection quit = connect(&line, &LinePacer::release, &loop, &QEventLoop::quit);
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        clock.start();
        line.push(QByteArray(1, char(i)));
        loop.exec();
        disconnect(quit);
        QCOMPARE(took.size(), i + 1);
    }
    std::sort(took.begin(), took.end());
    QVERIFY2(took.first() >= 1'000'000'000 / 11520, qPrintable(QString::number(took.first())));
    // Before, every one waited for the clock's next tick of 5 ms.
    QVERIFY2(took.at(took.size() / 2) < 2'000'000, qPrintable(QString::number(took.at(took.size() / 2))));

    // The loader's lead, its sync byte and its tail, handed in one after the
    // other: 27 bytes, 2.3 ms on the line, come out at once.
    runs.clear();
    line.push(QByteArray(17, 'e'));
    line.push(Lead);
    line.push(Sync + Tail);
    QVERIFY(QTest::qWaitFor([&] { return line.queued() == 0; }, 1000));
    QCOMPARE(runs, QByteArrayList{QByteArray(17, 'e') + Lead + Sync + Tail});
    QVERIFY2(watch.outran.isEmpty(), qPrintable(watch.outran));
}

// What the unit sends goes out over time too, and a command that arrives
// while it still sends is answered after what went before.
void TestSimLoader::lineRateOut()
{
    SimOptions o = quick();
    o.lineRate = 4000;
    Loader fast;
    fast.send("AT+SIMFLOOD=300\rAT\r");
    const QByteArray full = fast.out;
    QVERIFY(full.endsWith("AT\r\r\nOK\r\n"));

    Loader l(o);
    RateWatch watch(l.unit.outputLine());
    QVERIFY(l.send("AT+SIMFLOOD=300\rAT\r").isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !l.out.isEmpty(); }, 5000));
    QVERIFY(l.out.size() < full.size() ||
            l.unit.outputLine().periodNsecs() >= full.size() * 1'000'000'000 / o.lineRate);
    QVERIFY(QTest::qWaitFor([&] { return l.out.size() >= full.size(); }, 10000));
    QCOMPARE(l.out, full);
    QVERIFY2(watch.outran.isEmpty(), qPrintable(watch.outran));
}

// With a slow line a body that arrived at once is taken in over longer than
// the pause: the pause counts from the last byte taken in, so the unit waits
// for the whole body before it decides its length.
void TestSimLoader::quietPauseCountsFromTakeIn()
{
    SimOptions o = quick();
    o.lineRate = 2000;
    o.loadQuietMs = 20;
    Loader l(o);
    l.send(LoadCommand + Sync + BlockB0);
    QVERIFY(QTest::qWaitFor([&] { return l.out.endsWith(BlockB0); }, 5000));
    l.out.clear();
    l.unit.receive(blockHeader(5, 2, 0, 0, 100));
    QVERIFY(QTest::qWaitFor([&] { return l.out == Ack; }, 5000));
    // 199 bytes: 2w-1, so the length stays open until the pause.
    const QByteArray data = pattern(199, 4);
    l.out.clear();
    l.unit.receive(body(data));
    QVERIFY(QTest::qWaitFor([&] { return !l.out.isEmpty(); }, 5000));
    QCOMPARE(hex(l.out), hex(Ack));
    QCOMPARE(l.loader().blocks().last().data(), data);
}

// A hang-up comes after what the unit sent before it, however slow the line.
void TestSimLoader::hangUpAfterOutput()
{
    SimOptions o = quick();
    o.lineRate = 500;
    o.loadDropAt = LoadStep::Sync;
    Loader l(o);
    QByteArray atHangUp;
    QObject::connect(&l.unit, &SimUnit::hangUp, &l.unit, [&] { atHangUp = l.out; });
    QSignalSpy hangUps(&l.unit, &SimUnit::hangUp);
    l.send(LoadCommand);
    QVERIFY(hangUps.wait(5000));
    QCOMPARE(hex(atHangUp), hex("at+whovracswload\r" + Lead));
    QCOMPARE(hangUps.size(), 1);
}

// The flooding peer: after its lead the unit sends screen text with escape
// sequences, as much as asked and never the sync byte, then nothing.
void TestSimLoader::floodInsteadOfSync()
{
    SimOptions o = quick();
    o.loadFlood = 100000;
    Loader l(o);
    l.send(LoadCommand);
    QVERIFY(QTest::qWaitFor([&] { return l.loader().flooded() == o.loadFlood; }, 5000));
    QTest::qWait(50);
    const QByteArray expected = "at+whovracswload\r" + Lead + SimLoader::FloodBytes(0, 100000);
    QCOMPARE(l.out.size(), expected.size());
    QVERIFY(l.out == expected);
    QVERIFY(!l.out.contains(Sync));
    QVERIFY(l.out.contains("\x1b[2J\x1b[H<hml>"));
    QCOMPARE(l.loader().flooded(), 100000);
    QVERIFY(!l.loader().synced());
    // The flood's text runs on across pieces.
    QCOMPARE(SimLoader::FloodBytes(0, 300).mid(123, 50), SimLoader::FloodBytes(123, 50));
    // What the terminal sends meanwhile comes before any sync byte (after the
    // line feed of the load command).
    l.send("\x18"
           "at\r\n");
    QCOMPARE(l.loader().beforeSync(), QByteArray("\n\x18"
                                                 "at\r\n"));
}

void TestSimLoader::stepNames()
{
    using orvel::modemsim::LoadStepName;
    using orvel::modemsim::ParseLoadStep;
    const QStringList names = orvel::modemsim::LoadStepNames().split(QStringLiteral(", "));
    QCOMPARE(names.size(), 8);
    std::set<LoadStep> seen;
    for (const QString &name : names) {
        LoadStep step = LoadStep::None;
        QVERIFY2(ParseLoadStep(name.toUpper(), step), qPrintable(name));
        QVERIFY(step != LoadStep::None);
        QCOMPARE(LoadStepName(step), name);
        seen.insert(step);
    }
    QCOMPARE(seen.size(), 8);
    LoadStep step = LoadStep::Body;
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("none"), QStringLiteral("crc ack")})
        QVERIFY(!ParseLoadStep(bad, step));
    QCOMPARE(step, LoadStep::Body);

    using orvel::modemsim::ParseRefuseBlock;
    int block = 0, times = 0;
    QVERIFY(ParseRefuseBlock(QStringLiteral("3"), block, times));
    QCOMPARE(std::pair(block, times), std::pair(3, 1));
    QVERIFY(ParseRefuseBlock(QStringLiteral("4:2"), block, times));
    QCOMPARE(std::pair(block, times), std::pair(4, 2));
    QVERIFY(ParseRefuseBlock(QStringLiteral("5:Always"), block, times));
    QCOMPARE(std::pair(block, times), std::pair(5, orvel::modemsim::RefuseAlways));
    for (const QString &bad : {QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("2:0"),
                               QStringLiteral("2:"), QStringLiteral("2:1:1"), QStringLiteral("-1")})
        QVERIFY2(!ParseRefuseBlock(bad, block, times), qPrintable(bad));
    QCOMPARE(std::pair(block, times), std::pair(5, orvel::modemsim::RefuseAlways));
}

// The options on the command line, over the TCP port: bad values stop the
// start; good ones shape the load.
void TestSimLoader::commandLine()
{
    const QString program = QStringLiteral(ORVEL_BIN_DIR "/modemsim");
    const QList<QStringList> refusedArgs = {
        {QStringLiteral("--load-silent-at"), QStringLiteral("boot")},
        {QStringLiteral("--load-drop-at"), QStringLiteral("")},
        {QStringLiteral("--refuse-block"), QStringLiteral("0")},
        {QStringLiteral("--refuse-block"), QStringLiteral("2:never")},
        {QStringLiteral("--wrong-echo"), QStringLiteral("0")},
        {QStringLiteral("--wrong-echo"), QStringLiteral("1:0")},
        {QStringLiteral("--load-refuse-at"), QStringLiteral("boot")},
        {QStringLiteral("--line-rate"), QStringLiteral("-1")},
        {QStringLiteral("--line-rate"), QStringLiteral("11520.5")},
        {QStringLiteral("--erase-time"), QStringLiteral("1,5")},
        {QStringLiteral("--load-quiet"), QStringLiteral("0")},
        {QStringLiteral("--load-lead"), QStringLiteral("0d0")},
        {QStringLiteral("--load-lead"), QStringLiteral("0d aa")},
        {QStringLiteral("--load-lead"), QStringLiteral("4f4baa")},
        {QStringLiteral("--load-tail"), QStringLiteral("zz")},
        {QStringLiteral("--load-flood"), QStringLiteral("0")},
        {QStringLiteral("--load-flood"), QStringLiteral("many")},
    };
    for (const QStringList &args : refusedArgs) {
        QProcess refused;
        QSignalSpy finished(&refused, &QProcess::finished);
        refused.start(program, QStringList{QStringLiteral("--tcp"), QStringLiteral("0")} + args);
        QVERIFY(finished.wait(10000));
        QVERIFY2(refused.exitCode() == 2, qPrintable(args.join(QLatin1Char(' '))));
        QVERIFY(!refused.readAllStandardError().isEmpty());
    }

    const auto run = [&](const QStringList &args, const QList<std::pair<QByteArray, QByteArray>> &exchanges,
                         bool dropsAtEnd) {
        QProcess sim;
        sim.start(program, QStringList{QStringLiteral("--tcp"), QStringLiteral("0")} + args);
        QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 10000));
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^tcp: 127.0.0.1:(\\d+)"))
                                              .match(QString::fromLatin1(sim.readLine()));
        QVERIFY(m.hasMatch());
        QTcpSocket socket;
        QByteArray in;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { in += socket.readAll(); });
        QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
        socket.connectToHost(QStringLiteral("127.0.0.1"), m.captured(1).toUShort());
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
        for (const auto &[sent, answer] : exchanges) {
            in.clear();
            socket.write(sent);
            QVERIFY2(QTest::qWaitFor([&] { return in.size() >= answer.size(); }, 5000),
                     sent.toHex().constData());
            QCOMPARE(hex(in), hex(answer));
        }
        QVERIFY(!dropsAtEnd || disconnected.size() == 1 || disconnected.wait(5000));
        sim.terminate();
        QSignalSpy finished(&sim, &QProcess::finished);
        QVERIFY(sim.state() == QProcess::NotRunning || finished.wait(5000));
    };

    // Every option of the loader at once, the catalog empty; the segment
    // check gets its echo, then the unit falls silent.
    const QByteArray command = "AT+WHOVRACSWLOAD\r";
    run({QStringLiteral("--line-rate"), QStringLiteral("50000"), QStringLiteral("--load-lead"),
         QStringLiteral("4F4b"), QStringLiteral("--load-tail"), QStringLiteral("01"),
         QStringLiteral("--erase-time"), QStringLiteral("0.05"), QStringLiteral("--load-quiet"),
         QStringLiteral("10"), QStringLiteral("--wrong-echo"), QStringLiteral("1"),
         QStringLiteral("--refuse-block"), QStringLiteral("1:always"), QStringLiteral("--load-silent-at"),
         QStringLiteral("CrcAck")},
        {
            {command + '\n', command + "OK" + Sync + "\x01"},
            {Sync + Catalog, BlockB0},
            {Catalog, Catalog},
            {catalogHeader(0), Ack},
            {CatalogEnd, Ack},
            {BlockAF + blockHeader(4, 1, 0, 0, 2), BlockAF + Ack},
            {body("abcd"), Nak},
            {Crc + "\x04\x01", Crc},
        },
        false);
    run({QStringLiteral("--load-lead"), QStringLiteral("4f4b"), QStringLiteral("--load-flood"),
         QStringLiteral("5000")},
        {{command + '\n', command + "OK" + SimLoader::FloodBytes(0, 5000)}}, false);
    // Wrong echoes in a row, then a refused catalog header.
    run({QStringLiteral("--wrong-echo"), QStringLiteral("1:2"), QStringLiteral("--load-refuse-at"),
         QStringLiteral("catalog")},
        {
            {command + '\n', command + "\r\nOK\r\n\xff" + QByteArray(1, '\0') + Sync + QByteArray(2, '\0')},
            {Sync + Catalog, BlockB0},
            {Catalog, BlockB0},
            {Catalog, Catalog},
            {catalogHeader(1), Nak},
            {BlockB0, BlockB0},
        },
        false);
    run({QStringLiteral("--load-drop-at"), QStringLiteral("catalog")},
        {
            {command + '\n', command + "\r\nOK\r\n\xff" + QByteArray(1, '\0') + Sync + QByteArray(2, '\0')},
            {Sync + Catalog, Catalog},
            {catalogHeader(1), {}},
        },
        true);
}

QTEST_GUILESS_MAIN(TestSimLoader)
#include "tst_simloader.moc"
