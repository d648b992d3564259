#pragma once

#include <QByteArray>

namespace orvel {

// The way out of the decoder for effects that do not wait for the window's pass
// over the pending changes: trace records, per-channel trace records and the
// compression indicator. The terminal window implements it.
class HmlSink
{
public:
    virtual ~HmlSink() = default;

    // General trace records are handed out only while this is true.
    virtual bool traceActive() const = 0;
    virtual void traceText(const QByteArray &text) = 0;
    // channel is 1..10; records for other channels are dropped by the decoder.
    virtual void channelTraceText(int channel, const QByteArray &text) = 0;
    // The tooltip is empty when the indicator is hidden.
    virtual void compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip) = 0;
};

} // namespace orvel
