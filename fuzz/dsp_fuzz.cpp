// Fuzz target for the DSP word conversion: "n,w1,w2,..." read as n + 1 words.
// What it accepts has the count it names, and the words written back as text
// read again as the same words.

#include "FuzzCheck.h"
#include "trace/DspChannel.h"

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView text(data, qsizetype(size));
    const std::optional<QList<qint16>> words = DspChannel::DspWords(text);
    if (!words)
        return 0;
    FUZZ_CHECK(!words->isEmpty());
    // The count is read as unsigned above 32767, as the library reads it.
    const qsizetype count = quint16(words->at(0));
    FUZZ_CHECK(words->size() == count + 1);
    FUZZ_CHECK(text.count(',') <= count);

    QByteArray back = QByteArray::number(count);
    for (qsizetype i = 1; i < words->size(); ++i)
        back += ',' + QByteArray::number(words->at(i));
    FUZZ_CHECK(DspChannel::DspWords(back) == words);
    return 0;
}
