#pragma once
// The simulated unit's trace output while tracing is on (switched by the
// terminal's control characters during the screen session): general trace
// records ("<Trace>", a four-digit length, the text, CR LF) and per-channel
// records ("<Channel>" packets), at SimOptions::traceRate records a second.
// The rate can be raised far beyond a real unit's for load tests; records are
// sent in bursts of those due since the last tick.

#include "modemsim/SimOptions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace orvel::modemsim {

class SimTracer : public QObject
{
    Q_OBJECT

public:
    explicit SimTracer(const SimOptions &options, QObject *parent = nullptr);

    void start();
    void stop();
    bool isOn() const { return m_timer.isActive(); }
    // Sends the records due now (the timer calls it).
    void tick();

    // A general trace record for text (2..199 characters).
    static QByteArray TraceRecord(const QByteArray &text);
    static QByteArray ChannelRecord(int channel, const QByteArray &text);
    // Record number n of the stream: every fourth a channel record when channels are on.
    QByteArray record(qint64 n) const;

signals:
    void output(const QByteArray &bytes);

private:
    SimOptions m_options;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_sent = 0;
};

} // namespace orvel::modemsim
