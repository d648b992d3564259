// Decoding throughput of HmlFeed, fed in pieces as the terminal window does, with
// the pending changes taken after every call.

#include "hml/HmlDecoder.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <vector>

using namespace orvel;

namespace {

constexpr qsizetype MiB = 1024 * 1024;

// The test capture (menus, soft keys, painted text screens, status packets and
// trace records) repeated to about 1 MB.
const QByteArray &realisticStream()
{
    // Built on the first call and kept, so later benchmark runs don't read the file again.
    static const QByteArray stream = [] {
        QFile file(QStringLiteral(ORVEL_SESSION_CAPTURE));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the session capture");
        const QByteArray session = file.readAll();
        QByteArray s;
        // Whole captures are appended, so the stream can pass 1 MiB by less than one capture; the
        // capture must not be empty, or this loop never ends.
        while (s.size() < MiB)
            s += session;
        return s;
    }();
    return stream;
}

// The last piece may be shorter; chunk must be positive for the loop to advance.
std::vector<QByteArray> split(const QByteArray &input, qsizetype chunk)
{
    std::vector<QByteArray> pieces;
    for (qsizetype i = 0; i < input.size(); i += chunk)
        pieces.push_back(input.mid(i, chunk));
    return pieces;
}

void decode(benchmark::State &state, const QByteArray &input, qsizetype chunk)
{
    // Cut up before the timed loop, so the copying isn't measured.
    const std::vector<QByteArray> pieces = split(input, chunk);
    qsizetype pendingMax = 0;
    for (auto _ : state) {
        // A fresh decoder each iteration keeps leftover state from carrying over; its construction
        // is timed too.
        HmlDecoder decoder;
        for (const QByteArray &piece : pieces) {
            decoder.HmlFeed(piece);
            decoder.takeChanges([](HmlChange) {});
            // Sampled after the changes are taken, so this is the peak left over between calls.
            pendingMax = std::max(pendingMax, decoder.pendingSize());
        }
        benchmark::DoNotOptimize(decoder.changes().signalText.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
    state.counters["pending_max_bytes"] = double(pendingMax);
}

void BM_Realistic(benchmark::State &state)
{
    decode(state, realisticStream(), state.range(0));
}
BENCHMARK(BM_Realistic)
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Arg(4096)
    ->Arg(MiB)
    ->Unit(benchmark::kMillisecond);

void BM_PlainTextNoMarker(benchmark::State &state)
{
    decode(state, QByteArray(MiB, 'x'), state.range(0));
}
BENCHMARK(BM_PlainTextNoMarker)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_PacketEndAfterOneMiB(benchmark::State &state)
{
    // The end marker comes only in the last piece: with 64-byte pieces, 16384 calls pass before
    // it, so rescanning from the packet's start each time would show.
    decode(state, "<hml><Sig>" + QByteArray(MiB, 'p') + "</hml>", state.range(0));
}
BENCHMARK(BM_PacketEndAfterOneMiB)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_UnrecognisedEscapes(benchmark::State &state)
{
    QByteArray s;
    // The unit is 14 bytes long, so 64-byte pieces cut the escapes at varying places.
    while (s.size() < MiB)
        s += "\x1b[5nabc\x1b[?1;2z";
    decode(state, s, state.range(0));
}
BENCHMARK(BM_UnrecognisedEscapes)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
