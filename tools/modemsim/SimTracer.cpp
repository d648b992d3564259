/*
 * Produces a synthetic trace stream on a timer, numbered from zero at each start. The clock and
 * the count of records sent decide how many are due at a tick, so a late timer changes the burst
 * size, not the average rate. Each burst leaves through output() as one block.
 */
#include "modemsim/SimTracer.h"

#include "modemsim/HmlBytes.h"

#include <algorithm>

namespace orvel::modemsim {

namespace {

// Most records one tick sends, so that a high rate cannot starve the unit's loop.
constexpr qint64 MaxBurst = 2000;

} // namespace

SimTracer::SimTracer(const SimOptions &options, QObject *parent) : QObject(parent), m_options(options)
{
    const double rate = std::max(0.001, m_options.traceRate);
    // A rate of 5 gives a tick every 200 ms; a rate of 1000 is held at 5 ms, so a tick then
    // carries about five records.
    m_timer.setInterval(int(std::clamp(1000.0 / rate, 5.0, 1000.0)));
    connect(&m_timer, &QTimer::timeout, this, &SimTracer::tick);
}

QByteArray SimTracer::TraceRecord(const QByteArray &text)
{
    return "<Trace>" + QByteArray::number(text.size() + 1).rightJustified(4, '0') + text + "\r\n";
}

QByteArray SimTracer::ChannelRecord(int channel, const QByteArray &text)
{
    return HmlPacket("<Channel>", QByteArray::number(channel) + ',' + text);
}

QByteArray SimTracer::record(qint64 n) const
{
    const QByteArray seq = QByteArray::number(n).rightJustified(6, '0');
    if (m_options.traceChannels > 0 && n % 4 == 3) {
        // With two channels, records 3, 7 and 11 go to channels 1, 2 and 1.
        const int channel = int((n / 4) % m_options.traceChannels) + 1;
        return ChannelRecord(channel,
                             "ch" + QByteArray::number(channel) + " burst " + seq + " snr=7.5 ber=1e-6");
    }
    return TraceRecord("DSP " + seq + ": agc=112 afc=-340 lock=1 eirp=1.0");
}

void SimTracer::start()
{
    if (m_options.traceRate <= 0 || m_timer.isActive())
        return;
    m_sent = 0;
    m_clock.start();
    m_timer.start();
}

void SimTracer::stop()
{
    m_timer.stop();
}

void SimTracer::tick()
{
    const qint64 due = qint64(double(m_clock.elapsed()) * m_options.traceRate / 1000.0);
    QByteArray burst;
    for (qint64 n = 0; m_sent < due && n < MaxBurst; ++n)
        burst += record(m_sent++);
    // With 5000 due and none sent, 2000 go out and the count jumps to 3000.
    m_sent = std::max(m_sent, due - MaxBurst); // a unit that fell behind drops, as a real one would
    if (!burst.isEmpty())
        emit output(burst);
}

} // namespace orvel::modemsim
