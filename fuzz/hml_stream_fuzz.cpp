// Fuzz target for the screen stream decoder. The same stream is decoded twice:
// in one call, and in pieces of random sizes with the window's reads of the
// pending changes in between. Both must leave the same screen, model and
// trace output (the decoder keeps unfinished items for the next call, so how
// the bytes arrive must not matter), and the pending text must stay within
// its bound after every piece.
//
// One cut is left out by design: inside the first 13 characters of a trace
// record. Until they are there the decoder reads what follows the marker
// (an escape or a packet) as it stands, and the unfinished header becomes
// plain text, so there the result may depend on the cut.
//
// The input's last bytes choose the piece sizes and, for one input in
// sixteen, a run of MaxPendingText filler bytes inserted into the stream, so
// that the bound is reached without every input growing to 64 KiB.

#include "FuzzCheck.h"
#include "hml/HmlDecoder.h"
#include "hml/HmlSink.h"

#include <QList>

#include <fuzzer/FuzzedDataProvider.h>

using namespace orvel;

namespace {

class RecordingSink : public HmlSink
{
public:
    bool traceActive() const override { return true; }
    void traceText(const QByteArray &text) override { trace += text; }
    void channelTraceText(int channel, const QByteArray &text) override
    {
        FUZZ_CHECK(channel >= 1 && channel <= HmlDecoder::ChannelCount);
        channels += QByteArray::number(channel) + ':' + text + '\n';
    }
    void compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip) override
    {
        compression += caption + (visible ? "+" : "-") + tooltip + '\n';
    }

    QByteArray trace;
    QByteArray channels;
    QByteArray compression;
};

// Reads what the window reads for each pending change; none of it changes
// the state the two runs are compared on.
void applyChanges(HmlDecoder &decoder)
{
    decoder.takeChanges([&](HmlChange change) {
        const ScreenModel &model = decoder.model();
        switch (change) {
        case HmlChange::Text:
            for (int r = 2; r <= 8; ++r)
                FUZZ_CHECK(decoder.screen().VtTakeRow(r) == decoder.screen().row(r).mid(1));
            break;
        case HmlChange::Menu:
            ScreenModel::FillMenuList(model.menuRecord, model.mailLabel);
            break;
        case HmlChange::Choice:
            ScreenModel::FillChoiceList(model.choiceRecord);
            ScreenModel::SelectedItemIndex(model.choiceRecord);
            break;
        default:
            break;
        }
    });
}

void checkSame(HmlDecoder &a, const RecordingSink &sa, HmlDecoder &b, const RecordingSink &sb)
{
    for (int r = 1; r <= VtScreen::Rows; ++r)
        FUZZ_CHECK(a.screen().row(r) == b.screen().row(r));
    FUZZ_CHECK(a.screen().cursorRow() == b.screen().cursorRow());
    FUZZ_CHECK(a.screen().cursorColumn() == b.screen().cursorColumn());
    const ScreenModel &ma = a.model();
    const ScreenModel &mb = b.model();
    FUZZ_CHECK(ma.screenKind == mb.screenKind && ma.previousScreenKind == mb.previousScreenKind);
    FUZZ_CHECK(ma.awaitPaint == mb.awaitPaint);
    FUZZ_CHECK(ma.menuRecord == mb.menuRecord && ma.choiceRecord == mb.choiceRecord);
    FUZZ_CHECK(ma.mailLabel == mb.mailLabel);
    for (int k = 1; k <= ScreenModel::SoftKeyCount; ++k)
        FUZZ_CHECK(ma.softKeyLabel(k) == mb.softKeyLabel(k) && ma.softKeyKind(k) == mb.softKeyKind(k));
    const ScreenChanges &ca = a.changes();
    const ScreenChanges &cb = b.changes();
    FUZZ_CHECK(ca.signalText == cb.signalText && ca.messageText == cb.messageText);
    FUZZ_CHECK(ca.printJobText == cb.printJobText && ca.timeText == cb.timeText);
    FUZZ_CHECK(ca.dspInfoText == cb.dspInfoText && ca.unitInfoText == cb.unitInfoText);
    FUZZ_CHECK(sa.trace == sb.trace && sa.channels == sb.channels && sa.compression == sb.compression);
    FUZZ_CHECK(a.state() == b.state() && a.pendingSize() == b.pendingSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const uint8_t flags = provider.ConsumeIntegral<uint8_t>();
    const uint32_t chunkSeed = provider.ConsumeIntegral<uint32_t>();
    QByteArray stream = QByteArray::fromStdString(provider.ConsumeRemainingBytesAsString());
    if ((flags & 0x0f) == 0) {
        // Filler of one byte value: a run without markers when it is plain
        // text, or an endless packet when the stream before it opened one.
        const qsizetype at = stream.isEmpty() ? 0 : qsizetype(chunkSeed % uint32_t(stream.size() + 1));
        const char filler = (flags & 0x10) ? char(0xb0 + (flags >> 5)) : 'x';
        stream.insert(at, QByteArray(HmlDecoder::MaxPendingText + (chunkSeed >> 24), filler));
    }

    HmlDecoder whole;
    RecordingSink wholeSink;
    whole.setSink(&wholeSink);
    whole.HmlFeed(stream);
    FUZZ_CHECK(whole.pendingSize() <= HmlDecoder::MaxPendingText);

    // Where the trace records begin, for the cuts that are left out.
    const QByteArray lower = stream.toLower();
    QList<qsizetype> traces;
    for (qsizetype b = lower.indexOf("<trace>"); b >= 0; b = lower.indexOf("<trace>", b + 1))
        traces.append(b);
    const auto cutAllowed = [&](qsizetype end) {
        for (qsizetype b : std::as_const(traces)) {
            if (end > b && end <= b + 13)
                return false;
        }
        return true;
    };

    HmlDecoder pieces;
    RecordingSink piecesSink;
    pieces.setSink(&piecesSink);
    uint32_t state = chunkSeed | 1;
    for (qsizetype at = 0; at < stream.size();) {
        state = state * 1664525u + 1013904223u;
        qsizetype chunk = qsizetype(1 + (state >> 8) % ((state & 0x80) ? 4096 : 16));
        while (at + chunk < stream.size() && !cutAllowed(at + chunk))
            ++chunk;
        pieces.HmlFeed(stream.mid(at, chunk));
        at += chunk;
        FUZZ_CHECK(pieces.pendingSize() <= HmlDecoder::MaxPendingText);
        if (state & 0x10)
            applyChanges(pieces);
    }
    checkSame(whole, wholeSink, pieces, piecesSink);
    return 0;
}
