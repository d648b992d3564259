#include "link/Await.h"

#include "link/LinkChannel.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

#include <cmath>

namespace orvel {

void JobControl::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelRequested();
}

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
    co_await qCoro(&wake, &detail::Wake::woken);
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
    if (!link.RxHasData()) {
        detail::Wake wake;
        QTimer limit;
        limit.setSingleShot(true);
        bool timedOut = false;
        const auto wakeUp = [&wake] { emit wake.woken(); };
        QObject::connect(&link, &LinkChannel::rxAppended, &wake, wakeUp);
        QObject::connect(&link, &LinkChannel::serialLost, &wake, wakeUp);
        QObject::connect(&link, &LinkChannel::serialClosed, &wake, wakeUp);
        QObject::connect(&link.sock(), &QTcpSocket::disconnected, &wake, wakeUp);
        QObject::connect(&limit, &QTimer::timeout, &wake, [&] {
            timedOut = true;
            emit wake.woken();
        });
        if (control)
            QObject::connect(control, &JobControl::cancelRequested, &wake, wakeUp);
        if (timeoutMs >= 0)
            limit.start(timeoutMs);
        while (!link.RxHasData() && !timedOut && link.linkIsOpen() && !(control && control->cancelled()))
            co_await qCoro(&wake, &detail::Wake::woken);
        if (!link.RxHasData() || (control && control->cancelled()))
            co_return std::nullopt;
    }
    co_return link.rx().takeFirst();
}

} // namespace orvel
