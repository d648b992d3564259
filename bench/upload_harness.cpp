// Uploads to the simulated unit over a pseudo-terminal, with the unit's line
// paced at 115200 baud (11520 bytes a second each way), of two images: a
// realistic one (about 500 KB: a catalog of four segments of both types and
// some two dozen blocks of up to 25600 bytes) and one of 1 KB blocks, where
// the program's own time between the unit's answer and its next bytes
// weighs most. For each: the time of the whole upload, the time of its data
// phase (from the first block to the last block's acknowledgement) against
// the pure wire time of the bytes that crossed the line in that phase, the
// program's own time per block (from the unit's last byte of an answer to
// the program's next byte reaching the unit, summed over the three answers
// of a block), the process's CPU time and its peak memory. Asserts nothing.
//
// Usage: upload_harness [line rate in bytes a second, default 11520]

#include "link/LinkChannel.h"
#include "modemsim/ModemSim.h"
#include "settings/Settings.h"
#include "upgrade/Uploader.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

using namespace orvel;

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void putLe(QByteArray &out, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xff);
}

void record(QByteArray &out, quint8 command, const QByteArray &data, quint8 segType = 0, quint8 segId = 0,
            quint8 bank = 0, quint32 address = 0)
{
    out += char(segType);
    out += char(segId);
    out += char(bank);
    putLe(out, address, 4);
    putLe(out, quint64(data.size()), 2);
    putLe(out, 0, 2);
    out += char(command);
    out += data;
}

QByteArray data(int length, int seed)
{
    QByteArray d(length, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(seed) * 7919u;
    for (int i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        d[i] = char(x);
    }
    return d;
}

// The image and the number of data blocks in it.
std::pair<QByteArray, int> realisticImage()
{
    QByteArray catalog;
    catalog += char(4);
    putLe(catalog, 0x20261215, 4);
    catalog += char(1);
    putLe(catalog, 0x00000002, 4);
    const auto cpm4 = [&](quint8 id, quint32 base) {
        catalog += char(4);
        catalog += char(id);
        catalog += char(0);
        putLe(catalog, 0x1000 + id, 4);
        putLe(catalog, 0x2000 + id, 4);
        catalog += char(1);
        catalog += char(2);
        putLe(catalog, base, 4);
        putLe(catalog, 0x3000 + id, 4);
    };
    const auto spm4 = [&](quint8 id, quint16 baseWord, quint8 bank) {
        catalog += char(5);
        catalog += char(id);
        catalog += char(1);
        putLe(catalog, 0x4000 + id, 4);
        putLe(catalog, 0x5000 + id, 4);
        catalog += char(3);
        catalog += char(4);
        putLe(catalog, 0x6000 + id, 4);
        putLe(catalog, baseWord, 2);
        catalog += char(bank);
        catalog += char(0);
    };
    cpm4(1, 0x00100000);
    cpm4(2, 0x00400000);
    spm4(3, 0x0800, 0);
    spm4(4, 0x0800, 1);

    QByteArray image;
    record(image, 0xA0, catalog);
    int blocks = 0;
    const auto fill = [&](quint8 command, quint8 type, quint8 id, quint8 bank, quint32 base, int bytes) {
        for (int at = 0; at < bytes; at += 25600) {
            const int length = std::min(25600, bytes - at);
            record(image, command, data(length, blocks), type, id, bank, base + quint32(at));
            ++blocks;
        }
    };
    fill(0xB0, 4, 1, 0, 0x00100000, 230000);
    fill(0xB0, 4, 2, 0, 0x00400000, 100000);
    record(image, 0xC8, data(64, 99));
    fill(0xAF, 5, 3, 0, 0x0800 * 3, 120001);
    fill(0xAF, 5, 4, 1, 0x0800 * 3, 51203);
    return {image, blocks};
}

// One CPM4 segment loaded in blocks of 1024 bytes, a layout an image may
// have: the line carries little per answer, so the time between answers
// shows.
std::pair<QByteArray, int> smallBlockImage(int blocks)
{
    QByteArray catalog;
    catalog += char(1);
    putLe(catalog, 0x20261215, 4);
    catalog += char(1);
    putLe(catalog, 0x00000002, 4);
    catalog += char(4);
    catalog += char(1);
    catalog += char(0);
    putLe(catalog, 0x1001, 4);
    putLe(catalog, 0x2001, 4);
    catalog += char(1);
    catalog += char(2);
    putLe(catalog, 0x00100000, 4);
    putLe(catalog, 0x3001, 4);
    QByteArray image;
    record(image, 0xA0, catalog);
    for (int i = 0; i < blocks; ++i)
        record(image, 0xB0, data(1024, i), 4, 1, 0, 0x00100000 + quint32(i) * 1024);
    return {image, blocks};
}

// Notes when the data phase begins (the first block's progress text) and ends
// (the CRC checks follow the last block's acknowledgement at once), with the
// bytes the unit had taken in by then.
struct MeasuringFront : UploadFront
{
    explicit MeasuringFront(const modemsim::SimLoader &loader) : m_loader(loader) {}
    void message(const QString &text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void progressText(const QString &text) override
    {
        if (text.startsWith(QLatin1String("Block ")) && !started.isValid()) {
            started.start();
            bytesAtStart = m_loader.bytesReceived();
        }
        if (text == QLatin1String("Checking CRC") && started.isValid()) {
            seconds = double(started.nsecsElapsed()) / 1e9;
            bytesAtEnd = m_loader.bytesReceived();
        }
    }
    void progressChanged(int, int) override {}

    bool inDataPhase() const { return started.isValid() && seconds == 0; }

    QElapsedTimer started;
    qint64 bytesAtStart = 0;
    qint64 bytesAtEnd = 0;
    double seconds = 0;

private:
    const modemsim::SimLoader &m_loader;
};

// The program's own time at each turn of the dialogue in the data phase:
// from the moment the unit's answer has wholly crossed its line to the moment
// the program's next bytes reach the unit. Both ends run in this process, so
// the pseudo-terminal's two hops are in it too.
struct TurnWatch
{
    TurnWatch(const modemsim::SimUnit &unit, const MeasuringFront &front)
    {
        clock.start();
        const modemsim::LinePacer &out = unit.outputLine();
        QObject::connect(&out, &modemsim::LinePacer::release, &out, [this, &out, &front] {
            if (front.inDataPhase() && out.queued() == 0)
                answeredAt = clock.nsecsElapsed();
        });
        QObject::connect(&unit.inputLine(), &modemsim::LinePacer::pushed, &unit.inputLine(), [this] {
            if (answeredAt < 0)
                return;
            const qint64 ns = clock.nsecsElapsed() - answeredAt;
            totalNs += ns;
            maxNs = std::max(maxNs, ns);
            ++turns;
            answeredAt = -1;
        });
    }
    QElapsedTimer clock;
    qint64 answeredAt = -1;
    qint64 totalNs = 0;
    qint64 maxNs = 0;
    int turns = 0;
};

// The simulated unit takes a block body whose word count is even as complete
// only after its quiet pause (the data may be one byte longer): time of the
// unit, not of the line.
int quietBodies(const QByteArray &image)
{
    int n = 0;
    for (qsizetype at = 0; at + 12 <= image.size();) {
        const int length = quint8(image.at(at + 7)) | quint8(image.at(at + 8)) << 8;
        const quint8 command = quint8(image.at(at + 11));
        if ((command == 0xAF || command == 0xB0) && Uploader::WordCount(length) % 2 == 0)
            ++n;
        at += 12 + length;
    }
    return n;
}

bool measure(const char *name, const QByteArray &image, int blocks, int rate)
{
    QTemporaryDir dir;
    modemsim::SimOptions options;
    options.lineRate = rate;
    options.eraseSeconds = 0.5;
    options.restartSeconds = 0.5;
    modemsim::ModemSim sim(options);
    if (!sim.openPty(dir.filePath(QStringLiteral("modem-pty")))) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return false;
    }
    Settings settings(dir.path());
    settings.setPortDevice(sim.pty()->path());
    const QString path = dir.filePath(QStringLiteral("image.mbd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return false;
    file.close();

    LinkChannel link(settings);
    RecordTable records;
    CatalogTable catalog;
    MeasuringFront front(sim.serialUnit()->loader());
    TurnWatch turns(*sim.serialUnit(), front);
    Uploader uploader(link, settings, records, catalog, front, nullptr);
    uploader.setTotalBlocks(blocks);
    uploader.setProgress(1, blocks + 96);

    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const UploadResult result = QCoro::waitFor(uploader.RunUpload(path));
    const double total = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    // The unit's answers in the data phase: an echo and two acknowledgements a block.
    const qint64 dataBytes = front.bytesAtEnd - front.bytesAtStart + 3 * blocks;
    const double wire = double(dataBytes) / rate;
    std::printf("%s image: %lld bytes, %d data blocks; line: %d bytes/s\n", name,
                static_cast<long long>(image.size()), blocks, rate);
    std::printf("  upload %s: %.2f s in all (with the unit's erase %.1f s and the fixed pauses 2.6 s)\n",
                result.complete() ? "complete" : qPrintable(QStringLiteral("FAILED: ") + result.failure),
                total, options.eraseSeconds);
    std::printf("  data phase: %.2f s for %lld bytes on the line, wire time %.2f s: %.1f %% of the line "
                "rate\n",
                front.seconds, static_cast<long long>(dataBytes), wire,
                front.seconds > 0 ? 100.0 * wire / front.seconds : 0.0);
    std::printf("  program's own time: %.3f ms per block (%d turns, %.3f ms each on average, at most "
                "%.3f ms)\n",
                blocks > 0 ? double(turns.totalNs) / 1e6 / blocks : 0.0, turns.turns,
                turns.turns > 0 ? double(turns.totalNs) / 1e6 / turns.turns : 0.0, double(turns.maxNs) / 1e6);
    const int quiet = quietBodies(image);
    const double unitSeconds = quiet * options.loadQuietMs / 1000.0;
    const double lineSeconds = front.seconds - unitSeconds;
    std::printf("  the simulated unit's quiet pauses: %d of %d ms (%.2f s); without them %.1f %% of the line "
                "rate\n",
                quiet, options.loadQuietMs, unitSeconds, lineSeconds > 0 ? 100.0 * wire / lineSeconds : 0.0);
    std::printf("  CPU: %.2f s (program and simulated unit in one process); peak RSS %ld MiB\n", cpu,
                usage.ru_maxrss / 1024);
    return result.complete();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rate = argc > 1 ? std::atoi(argv[1]) : 11520;
    const auto [realistic, realisticBlocks] = realisticImage();
    const auto [small, smallBlocks] = smallBlockImage(100);
    const bool realisticDone = measure("realistic", realistic, realisticBlocks, rate);
    const bool smallDone = measure("1 KB-block", small, smallBlocks, rate);
    return realisticDone && smallDone ? 0 : 1;
}
