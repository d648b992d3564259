#include "modemsim/LinePacer.h"

#include <algorithm>

namespace orvel::modemsim {

namespace {

constexpr qint64 NsPerSecond = 1'000'000'000;
// Let-out bytes are dropped from the front of the queue once this many have
// piled up, so that a long queue is not moved at every tick.
constexpr qsizetype CompactAt = 64 * 1024;

} // namespace

LinePacer::LinePacer(int bytesPerSecond, QObject *parent)
    : QObject(parent), m_rate(std::max(0, bytesPerSecond))
{
    // One shot at a time, set for when bytes are next due: a byte on an idle
    // line comes out when its own time on the line is over, not at the next
    // tick of a fixed clock (which made every one-byte answer of a lock-step
    // dialogue take a tick each way).
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &LinePacer::tick);
}

void LinePacer::push(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    emit pushed(bytes);
    if (m_rate == 0) {
        m_passed += bytes.size();
        emit release(bytes);
        return;
    }
    const bool idle = queued() == 0;
    if (idle) {
        // The line was idle: a new period begins.
        m_period.start();
        m_periodPassed = 0;
    }
    m_queue += bytes;
    if (idle)
        schedule();
}

qint64 LinePacer::dueAtNs(qint64 bytes) const
{
    // The time the nth byte of the period has fully crossed, rounded up.
    return bytes / m_rate * NsPerSecond + (bytes % m_rate * NsPerSecond + m_rate - 1) / m_rate;
}

void LinePacer::schedule()
{
    // Wakes when everything queued is due, but at least every TickMs, so
    // that a long run of bytes comes out in pieces as it crosses. What is
    // due in less than a millisecond waits on a zero timer, for that short
    // while only.
    const qint64 leftNs = dueAtNs(m_periodPassed + queued()) - m_period.nsecsElapsed();
    const qint64 ms = std::clamp<qint64>(leftNs / 1'000'000, 0, TickMs);
    m_tick.start(int(ms));
}

void LinePacer::tick()
{
    // Bytes handed in together arrive together, as a serial driver hands
    // over a short run in one read: a piece of a run would look like a pause
    // of the sender to whoever reads it. Only a run that takes longer than a
    // tick comes out in pieces, one a tick, while it crosses.
    const qint64 leftNs = dueAtNs(m_periodPassed + queued()) - m_period.nsecsElapsed();
    if (leftNs > 0 && leftNs < qint64(TickMs) * 1'000'000) {
        schedule();
        return;
    }
    releaseDue();
}

void LinePacer::releaseDue()
{
    if (queued() == 0)
        return;
    const qint64 ns = m_period.nsecsElapsed();
    // Split so that hours at a high rate do not overflow.
    const qint64 due = ns / NsPerSecond * m_rate + ns % NsPerSecond * m_rate / NsPerSecond;
    const qsizetype n = qsizetype(std::min<qint64>(due - m_periodPassed, queued()));
    if (n <= 0) {
        if (!m_tick.isActive())
            schedule();
        return;
    }
    const QByteArray out = m_queue.mid(m_head, n);
    m_head += n;
    m_passed += n;
    m_periodPassed += n;
    if (queued() == 0) {
        // The line falls idle: the next bytes start a new period.
        m_queue.clear();
        m_head = 0;
        m_tick.stop();
    } else {
        if (m_head >= CompactAt) {
            m_queue.remove(0, m_head);
            m_head = 0;
        }
        schedule();
    }
    // Last, as a receiver may push more.
    emit release(out);
}

} // namespace orvel::modemsim
