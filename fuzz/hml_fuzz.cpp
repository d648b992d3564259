// Fuzz target for everything that reads the modem unit's screen stream: the
// decoder fed in random pieces, the screen record and soft key parsers, the
// escape sequence reader and the DSP word conversion.

#include "hml/HmlDecoder.h"
#include "hml/HmlSink.h"
#include "trace/DspChannel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

using namespace orvel;

namespace {

// Stands in for the window and keeps only a running byte count, so the one property it enforces is
// that a channel number lies between 1 and ChannelCount.
class NullSink : public HmlSink
{
public:
    bool traceActive() const override { return true; }
    void traceText(const QByteArray &text) override { m_bytes += text.size(); }
    void channelTraceText(int channel, const QByteArray &text) override
    {
        if (channel < 1 || channel > HmlDecoder::ChannelCount)
            std::abort();
        m_bytes += text.size();
    }
    void compressionChanged(const QByteArray &caption, bool, const QByteArray &tooltip) override
    {
        m_bytes += caption.size() + tooltip.size();
    }

private:
    qsizetype m_bytes = 0;
};

// Reads what the window would read for each pending change.
void applyChanges(HmlDecoder &decoder)
{
    // Results are thrown away here: the reads only have to run without crashing on whatever state
    // the stream left behind.
    decoder.takeChanges([&](HmlChange change) {
        const ScreenModel &model = decoder.model();
        switch (change) {
        case HmlChange::Text:
            for (int r = 2; r <= 8; ++r)
                decoder.screen().VtTakeRow(r);
            break;
        case HmlChange::Menu:
            ScreenModel::FillMenuList(model.menuRecord, model.mailLabel);
            break;
        case HmlChange::Choice:
            ScreenModel::FillChoiceList(model.choiceRecord);
            ScreenModel::SelectedItemIndex(model.choiceRecord);
            break;
        case HmlChange::DspInfo:
            DspChannel::DspWords(decoder.changes().dspInfoText);
            break;
        default:
            break;
        }
    });
}

// With amplify set, the stream is repeated until it is longer than twice MaxPendingText, whatever
// its original length; an empty stream stays empty.
void feedStream(FuzzedDataProvider &provider, bool amplify)
{
    // Up to 64 bytes go to the decoder in one call first, so the pieces that follow meet whatever
    // state they left. This must be taken before ConsumeRemainingBytesAsString, which empties the
    // provider.
    const std::string seedText = provider.ConsumeRandomLengthString(64);
    const uint32_t chunkSeed = provider.ConsumeIntegral<uint32_t>();
    QByteArray stream = QByteArray::fromStdString(provider.ConsumeRemainingBytesAsString());
    // Repeating the input reaches the bound on pending text with short inputs.
    if (amplify && !stream.isEmpty())
        stream = stream.repeated(int(HmlDecoder::MaxPendingText * 2 / stream.size() + 1));

    HmlDecoder decoder;
    NullSink sink;
    decoder.setSink(&sink);
    decoder.HmlFeed(QByteArray::fromStdString(seedText));
    uint32_t state = chunkSeed | 1;
    for (qsizetype at = 0; at < stream.size();) {
        state = state * 1664525u + 1013904223u;
        // Bit 7 chooses between pieces of 1 to 4096 and 1 to 16 bytes. A state of 0x12390 gives 1
        // + 291 = 292, while 0x12310 gives 1 + 291 % 16 = 4. The last piece may be shorter, since
        // mid() stops at the end of the stream.
        const qsizetype chunk = qsizetype(1 + (state >> 8) % ((state & 0x80) ? 4096 : 16));
        decoder.HmlFeed(stream.mid(at, chunk));
        at += chunk;
        if (decoder.pendingSize() > HmlDecoder::MaxPendingText + chunk)
            std::abort(); // pending text must stay bounded
        // Applying changes after only some pieces lets several pieces' changes pile up before they
        // are taken.
        if (state & 0x10)
            applyChanges(decoder);
    }
    // Takes what is still pending when the last piece did not trigger a read.
    applyChanges(decoder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const QByteArrayView rest(data, qsizetype(size));
    // Values 4 to 7 all run the decoder, so half of the range goes to the stream and the rest to
    // single parsers.
    switch (provider.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: {
        ScreenChanges changes;
        ScreenModel model;
        model.ParseSoftKeys(rest, changes);
        break;
    }
    case 1: {
        const ScreenRecord record = ScreenModel::ParseScreenRecord(rest);
        ScreenModel::FillMenuList(record, "Mail");
        ScreenModel::FillChoiceList(record);
        break;
    }
    case 2: {
        ScreenChanges changes;
        ScreenModel model;
        VtScreen screen(changes, model);
        screen.VtClearRows();
        const QByteArray bytes = QByteArray::fromStdString(provider.ConsumeRemainingBytesAsString());
        for (qsizetype at = 0; at < bytes.size();) {
            const quint8 length = screen.VtEscapeLength(QByteArrayView(bytes).sliced(at));
            // A length of 0 still advances one byte, otherwise the loop would never end. The bytes
            // written next are not skipped, so the following round tries them as an escape too.
            at += length > 0 ? length : 1;
            screen.VtWriteText(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(3, bytes.size() - at)));
        }
        break;
    }
    case 3:
        DspChannel::DspWords(QByteArray::fromStdString(provider.ConsumeRemainingBytesAsString()));
        break;
    case 4:
        feedStream(provider, true);
        break;
    default:
        feedStream(provider, false);
        break;
    }
    return 0;
}
