// An upload of a realistic image (about 500 KB: a catalog of four segments of
// both types and some two dozen blocks of up to 25600 bytes) to the simulated
// unit over a pseudo-terminal, with the unit's line paced at 115200 baud
// (11520 bytes a second each way). Prints the time of the whole upload, the
// time of its data phase (from the first block to the last block's
// acknowledgement) against the pure wire time of the bytes that crossed the
// line in that phase, the process's CPU time and its peak memory. Asserts
// nothing.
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

    QElapsedTimer started;
    qint64 bytesAtStart = 0;
    qint64 bytesAtEnd = 0;
    double seconds = 0;

private:
    const modemsim::SimLoader &m_loader;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rate = argc > 1 ? std::atoi(argv[1]) : 11520;
    QTemporaryDir dir;
    modemsim::SimOptions options;
    options.lineRate = rate;
    options.eraseSeconds = 0.5;
    options.restartSeconds = 0.5;
    modemsim::ModemSim sim(options);
    if (!sim.openPty(dir.filePath(QStringLiteral("modem-pty")))) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    Settings settings(dir.path());
    settings.setPortDevice(sim.pty()->path());
    const auto [image, blocks] = realisticImage();
    const QString path = dir.filePath(QStringLiteral("realistic.mbd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return 1;
    file.close();

    LinkChannel link(settings);
    RecordTable records;
    CatalogTable catalog;
    MeasuringFront front(sim.serialUnit()->loader());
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
    std::printf("image: %lld bytes, %d data blocks; line: %d bytes/s\n", static_cast<long long>(image.size()),
                blocks, rate);
    std::printf("upload %s: %.2f s in all (with the unit's erase %.1f s and the fixed pauses 2.6 s)\n",
                result.complete() ? "complete" : qPrintable(QStringLiteral("FAILED: ") + result.failure),
                total, options.eraseSeconds);
    std::printf("data phase: %.2f s for %lld bytes on the line, wire time %.2f s: %.1f %% of the line rate\n",
                front.seconds, static_cast<long long>(dataBytes), wire,
                front.seconds > 0 ? 100.0 * wire / front.seconds : 0.0);
    std::printf("CPU: %.2f s (program and simulated unit in one process); peak RSS %ld MiB\n", cpu,
                usage.ru_maxrss / 1024);
    return result.complete() ? 0 : 1;
}
