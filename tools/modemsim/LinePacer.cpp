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
    m_tick.setInterval(TickMs);
    connect(&m_tick, &QTimer::timeout, this, &LinePacer::releaseDue);
}

void LinePacer::push(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_rate == 0) {
        m_passed += bytes.size();
        emit release(bytes);
        return;
    }
    if (queued() == 0) {
        // The line was idle: a new period begins.
        m_period.start();
        m_periodPassed = 0;
        m_tick.start();
    }
    m_queue += bytes;
}

void LinePacer::releaseDue()
{
    if (queued() == 0)
        return;
    const qint64 ns = m_period.nsecsElapsed();
    // Split so that hours at a high rate do not overflow.
    const qint64 due = ns / NsPerSecond * m_rate + ns % NsPerSecond * m_rate / NsPerSecond;
    const qsizetype n = qsizetype(std::min<qint64>(due - m_periodPassed, queued()));
    if (n <= 0)
        return;
    const QByteArray out = m_queue.mid(m_head, n);
    m_head += n;
    m_passed += n;
    m_periodPassed += n;
    if (queued() == 0) {
        // The line falls idle: the next bytes start a new period.
        m_queue.clear();
        m_head = 0;
        m_tick.stop();
    } else if (m_head >= CompactAt) {
        m_queue.remove(0, m_head);
        m_head = 0;
    }
    // Last, as a receiver may push more.
    emit release(out);
}

} // namespace orvel::modemsim
