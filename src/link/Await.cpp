/*
 * Lets a coroutine job wait for time, a reply or a received byte while the event loop keeps
 * running. Pause and AwaitByte connect the events that may end a wait to a local Wake, which
 * queues one resumption for them; AwaitReply is built on Pause. A JobControl passed in must
 * outlive the await, as it is read again afterwards.
 */
#include "link/Await.h"

#include "link/LinkChannel.h"

#include <QTimer>

#include <cmath>

namespace orvel {

void JobControl::cancel()
{
    if (m_cancelled)
        return;
    // Set before the signal, so that a handler already sees the job as cancelled.
    m_cancelled = true;
    emit cancelRequested();
}

namespace detail {

Wake::Wake()
{
    connect(this, &Wake::woken, this, &Wake::schedule);
}

void Wake::schedule()
{
    // The job resumes from the event loop, never from within the emitter;
    // events that come before it runs are one wake-up.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Both members are cleared before the job runs: it may wait on this Wake again, or
            // finish and destroy it, so nothing here may touch the object after the resume.
            m_scheduled = false;
            if (std::coroutine_handle<> job = std::exchange(m_waiting, {}))
                job.resume();
        },
        Qt::QueuedConnection);
}

} // namespace detail

QCoro::Task<bool> Pause(double seconds, JobControl *control)
{
    if (control && control->cancelled())
        co_return false;
    detail::Wake wake;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &wake, &detail::Wake::woken);
    if (control)
        QObject::connect(control, &JobControl::cancelRequested, &wake, &detail::Wake::woken);
    timer.start(seconds > 0 ? int(std::lround(seconds * 1000.0)) : 0);
    co_await wake.next();
    // A cancel can still come between the timeout and the queued resumption, so the flag decides,
    // not the event.
    co_return !(control && control->cancelled());
}

QCoro::Task<ReplyResult> AwaitReply(LinkChannel &link, ReplyRequest request, JobControl *control)
{
    ReplyDialogue dialogue(link, request);
    while (const std::optional<double> wait = dialogue.nextWait()) {
        const bool paused = co_await Pause(*wait, control);
        if (!paused) {
            dialogue.abandon();
            break;
        }
        dialogue.step();
    }
    co_return dialogue.result();
}

QCoro::Task<std::optional<quint8>> AwaitByte(LinkChannel &link, int timeoutMs, JobControl *control)
{
    // A byte already waiting is returned even to a cancelled job.
    if (!link.RxHasData()) {
        detail::Wake wake;
        QTimer limit;
        limit.setSingleShot(true);
        bool timedOut = false;
        const auto wakeUp = [&wake] { emit wake.woken(); };
        QObject::connect(&link, &LinkChannel::rxAppended, &wake, wakeUp);
        QObject::connect(&link, &LinkChannel::serialLost, &wake, wakeUp);
        QObject::connect(&link, &LinkChannel::serialClosed, &wake, wakeUp);
        QObject::connect(&link, &LinkChannel::socketDisconnected, &wake, wakeUp);
        QObject::connect(&limit, &QTimer::timeout, &wake, [&] {
            timedOut = true;
            emit wake.woken();
        });
        if (control)
            QObject::connect(control, &JobControl::cancelRequested, &wake, wakeUp);
        if (timeoutMs >= 0)
            limit.start(timeoutMs);
        while (!link.RxHasData() && !timedOut && link.linkIsOpen() && !(control && control->cancelled()))
            co_await wake.next();
        // A byte that came in along with the time limit or the loss of the link still counts;
        // after a cancel it stays in the buffer.
        if (!link.RxHasData() || (control && control->cancelled()))
            co_return std::nullopt;
    }
    co_return link.rx().takeFirst();
}

} // namespace orvel
