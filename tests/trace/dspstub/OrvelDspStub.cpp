// Stand-in for the outside DSP library: records the last word array it is given.
// Built once with the message function and once without it.

#include <algorithm>
#include <cstdint>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int16_t lastWords[65536];
int lastCount = 0;
int calls = 0;
} // namespace

#ifdef STUB_WITH_FUNCTION
STUB_EXPORT void OrvelDspMsg(int16_t *words)
{
    // Word 0 is the count of the words that follow it.
    lastCount = int(uint16_t(words[0])) + 1;
    std::copy(words, words + lastCount, lastWords);
    ++calls;
}
#endif

// The number of calls so far; copies at most max words of the last message.
STUB_EXPORT int OrvelDspStubCalls(int16_t *out, int max, int *count)
{
    *count = lastCount;
    std::copy(lastWords, lastWords + std::min(max, lastCount), out);
    return calls;
}
