#include "link/ReplyWait.h"

#include "base/TextUtil.h"
#include "link/LinkChannel.h"
#include "link/Wait.h"

#include <QElapsedTimer>

#include <algorithm>

namespace orvel {

namespace {

// The waits of one reply wait, measured against its overall time limit.
class WaitClock
{
public:
    explicit WaitClock(double limitSeconds) : m_limit(limitSeconds) { m_clock.start(); }

    // Waits the given time, cut to what is left of the limit. True when the
    // limit has passed by the end of the wait.
    bool wait(double seconds)
    {
        if (m_limit <= 0) {
            WaitSeconds(seconds);
            return false;
        }
        const double left = m_limit - double(m_clock.elapsed()) / 1000.0;
        if (left > seconds) {
            WaitSeconds(seconds);
            return false;
        }
        // Even with nothing left, pump once so that data already on its way
        // reaches the buffer for the last look.
        WaitSeconds(std::max(left, 0.0));
        return true;
    }

private:
    double m_limit;
    QElapsedTimer m_clock;
};

} // namespace

bool ReplyPattern::matches(const QByteArray &collected) const
{
    const QByteArray subject = foldCase ? collected.toUpper() : collected;
    const QByteArray wanted = foldCase ? text.toUpper() : text;
    return kind == Kind::Wildcard ? Like(subject, wanted) : subject.contains(wanted);
}

int MatchReply(const std::vector<ReplyPattern> &patterns, const QByteArray &collected)
{
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (patterns[i].matches(collected))
            return int(i);
    }
    return ReplyResult::NoMatch;
}

ReplyResult WaitForReply(LinkChannel &link, const ReplyRequest &request)
{
    ReplyResult result;
    WaitClock clock(request.timeLimitSeconds);
    const auto &resendPolls = request.resend.afterPolls;

    if (!request.command.isEmpty())
        link.LinkSend(request.command);
    int poll = 0;
    while (poll < request.polls) {
        const bool limitPassed = clock.wait(request.pollSeconds);
        const QByteArray arrived = link.RxTake();
        result.text += arrived;
        const bool counts = !request.patientWhileArriving || arrived.isEmpty();
        if (counts)
            ++poll;
        result.polls = poll;
        result.matched = MatchReply(request.patterns, result.text);
        if (result.answered() && request.patterns[std::size_t(result.matched)].endsWait)
            return result;
        if (request.afterPoll)
            request.afterPoll(result);
        result.matched = ReplyResult::NoMatch;
        if (request.abandon && request.abandon()) {
            result.abandoned = true;
            return result;
        }
        if (limitPassed) {
            result.timedOut = true;
            return result;
        }
        // A pause that reaches the limit leaves the next poll no time: it only
        // takes a last look, and nothing more is sent.
        if (request.missPauseSeconds > 0 && clock.wait(request.missPauseSeconds))
            continue;
        // After the last poll nobody would listen to the answer.
        if (counts && poll < request.polls &&
            std::find(resendPolls.begin(), resendPolls.end(), poll) != resendPolls.end()) {
            if (request.resend.restartsAnswer)
                result.text.clear();
            if (request.resend.before)
                request.resend.before();
            if (!request.resend.command.isEmpty())
                link.LinkSend(request.resend.command);
        }
    }
    return result;
}

} // namespace orvel
