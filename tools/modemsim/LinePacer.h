#pragma once
// One direction of a serial line at a fixed speed: bytes handed in all at once
// come out no faster than the line could carry them. The simulated unit puts
// one on what it takes in and one on what it sends, so that a transfer takes
// as long as on the real line and a pause in the data is a pause the unit sees.
//
// Without a rate the bytes pass straight through, in the same call.
//
// A timer lets out at each tick as many bytes as the time since the line last
// fell idle allows, less those already let out; a tick that comes late lets
// out what is due, so the line keeps step with the clock however the event
// loop is loaded. It is set for when the queued bytes are due, and at most a
// few milliseconds ahead while a long run crosses, so that a single byte
// takes its own time on the line and no more; a run shorter than that comes
// out whole, when its last byte is due. Nothing accumulates while the line
// is idle.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace orvel::modemsim {

class LinePacer : public QObject
{
    Q_OBJECT

public:
    // Bytes a second (0: no limit).
    explicit LinePacer(int bytesPerSecond = 0, QObject *parent = nullptr);

    int rate() const { return m_rate; }
    void push(const QByteArray &bytes);
    // Lets out now what is due, without waiting for the next tick.
    void releaseDue();

    // Bytes waiting to be let out.
    qsizetype queued() const { return m_queue.size() - m_head; }
    // Bytes let out since the pacer was made.
    qint64 passed() const { return m_passed; }
    // The bookkeeping of the last busy period (from the first bytes pushed
    // while the line was idle): bytes let out in it, and the time since it
    // began. At any time, periodPassed() <= rate() * periodNsecs() / 1e9,
    // rounded down.
    qint64 periodPassed() const { return m_periodPassed; }
    qint64 periodNsecs() const { return m_period.isValid() ? m_period.nsecsElapsed() : 0; }

    // How often, at most, the timer lets bytes out while a long run of them
    // crosses, in milliseconds.
    static constexpr int TickMs = 5;

signals:
    void release(const QByteArray &bytes);
    // Bytes handed in (before they cross): what a measurement of the other
    // end's answer times counts from.
    void pushed(const QByteArray &bytes);

private:
    // Nanoseconds from the start of the busy period until that many bytes
    // have crossed.
    qint64 dueAtNs(qint64 bytes) const;
    // Sets the timer for the next release.
    void schedule();
    // The timer's release: a short run whole, a long one as it crosses.
    void tick();

    int m_rate;
    QByteArray m_queue;
    qsizetype m_head = 0; // bytes at the front of m_queue already let out
    qint64 m_passed = 0;
    qint64 m_periodPassed = 0;
    QElapsedTimer m_period;
    QTimer m_tick;
};

} // namespace orvel::modemsim
