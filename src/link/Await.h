#pragma once
// What a job awaits: a pause, the unit's reply to a command (the dialogue of
// ReplyWait.h), and one byte with a time limit. Each resumes the job from the one main event loop, which
// keeps running meanwhile; nothing here nests a loop of its own.
//
// A job is cancelled through its JobControl: every await of the job ends at
// once when it is cancelled (a pause or a byte then reports that, a reply
// wait comes back abandoned), and the job runs its own way out.

#include "link/ReplyWait.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <optional>

namespace orvel {

class LinkChannel;

// The cancel switch of one running job.
class JobControl : public QObject
{
    Q_OBJECT

public:
    bool cancelled() const { return m_cancelled; }
    // Ends the job's awaits at once; the job then leaves the dialogue its
    // own way. A second call changes nothing.
    void cancel();

signals:
    void cancelRequested();

private:
    bool m_cancelled = false;
};

// What a job gives back: whether it did what it was asked, why not, and what
// the operator should know beyond that (one line each).
struct JobResult
{
    bool ok = false;
    bool cancelled = false;
    QString reason;
    QStringList details;

    static JobResult success(QStringList details = {}) { return {true, false, {}, std::move(details)}; }
    static JobResult failure(QString reason, QStringList details = {})
    {
        return {false, false, std::move(reason), std::move(details)};
    }
    static JobResult wasCancelled(QString reason) { return {false, true, std::move(reason), {}}; }
};

// Resumes after the given time: true then; false at once when the control
// is (or becomes) cancelled.
QCoro::Task<bool> Pause(double seconds, JobControl *control = nullptr);

// The reply dialogue of the request (ReplyWait.h), its waits awaited. A cancelled control ends it with
// `abandoned` set and nothing more sent.
QCoro::Task<ReplyResult> AwaitReply(LinkChannel &link, ReplyRequest request, JobControl *control = nullptr);

// One byte from the link: at once when one waits, else when it arrives.
// Nothing when the time limit in milliseconds passes (negative: none), the
// link is closed or goes down, or the control is cancelled.
QCoro::Task<std::optional<quint8>> AwaitByte(LinkChannel &link, int timeoutMs, JobControl *control = nullptr);

namespace detail {

// What an await listens to: any of the events that may end it. The job
// resumes from the event loop, once however many of them came meanwhile (an
// event that came while it was not waiting may end its next wait early: the
// job looks again at what it waits for). Nothing of a wake outlives it.
class Wake : public QObject
{
    Q_OBJECT

public:
    Wake();

    struct Awaiter
    {
        Wake &wake;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> job) noexcept { wake.m_waiting = job; }
        void await_resume() const noexcept {}
    };
    // The next wake-up.
    Awaiter next() { return Awaiter{*this}; }

signals:
    void woken();

private:
    void schedule();

    std::coroutine_handle<> m_waiting;
    bool m_scheduled = false;
};

} // namespace detail

} // namespace orvel
