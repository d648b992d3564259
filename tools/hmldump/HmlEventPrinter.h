#pragma once

#include "hml/HmlSink.h"

#include <QByteArray>

#include <cstdio>

namespace orvel {

class HmlDecoder;

// Prints what the decoder produces as JSON lines: the effects that leave it at
// once (as the sink) and, after each feed, the pending changes in the order the
// window applies them.
class HmlEventPrinter : public HmlSink
{
public:
    explicit HmlEventPrinter(FILE *out) : m_out(out) {}

    void printChanges(HmlDecoder &decoder);
    void printFinal(HmlDecoder &decoder);

    bool traceActive() const override { return true; }
    void traceText(const QByteArray &text) override;
    void channelTraceText(int channel, const QByteArray &text) override;
    void compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip) override;

private:
    void write(const QByteArray &line);

    FILE *m_out;
};

} // namespace orvel
