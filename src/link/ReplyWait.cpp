/*
 * Runs a send-and-poll dialogue as a state machine that does no waiting itself. nextWait turns the
 * current phase into a duration, and step, called once that time has passed, acts on the phase and
 * picks the next one, so the two must alternate. A poll that does not end the wait goes through
 * afterPollChecks, an optional pause and a possible resend before polling resumes. cutToLimit
 * records in m_limitPassed whether the wait just named uses up the time limit, and the following
 * step reads it.
 */
#include "link/ReplyWait.h"

#include "base/TextUtil.h"
#include "link/LinkChannel.h"

#include <algorithm>

namespace orvel {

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

ReplyDialogue::ReplyDialogue(LinkChannel &link, const ReplyRequest &request)
    : m_link(link), m_request(request)
{
    m_clock.start();
    if (!request.command.isEmpty())
        link.LinkSend(request.command);
    // The command has already gone out here; with no polls allowed nothing listens for its answer
    // and the result stays NoMatch.
    if (request.polls <= 0)
        m_phase = Phase::Done;
}

double ReplyDialogue::cutToLimit(double seconds)
{
    m_limitPassed = false;
    if (m_request.timeLimitSeconds <= 0)
        return seconds;
    // With a limit of 1 s, 0.95 s gone and a poll of 0.1 s, 0.05 s is left: the wait shrinks to
    // that and is flagged.
    const double left = m_request.timeLimitSeconds - double(m_clock.elapsed()) / 1000.0;
    if (left > seconds)
        return seconds;
    // Even with nothing left, one more turn of the event loop, so that data
    // already on its way reaches the buffer for the last look.
    m_limitPassed = true;
    return std::max(left, 0.0);
}

std::optional<double> ReplyDialogue::nextWait()
{
    switch (m_phase) {
    case Phase::Poll:
        return cutToLimit(m_request.pollSeconds);
    case Phase::AfterPollPause:
        return m_extraPause;
    case Phase::MissPause:
        return cutToLimit(m_request.missPauseSeconds);
    case Phase::ResendSettle:
        return m_request.resend.settleSeconds;
    case Phase::Done:
        break;
    }
    return std::nullopt;
}

void ReplyDialogue::step()
{
    switch (m_phase) {
    case Phase::Poll: {
        m_pollPassedLimit = m_limitPassed;
        const QByteArray arrived = m_link.RxTake();
        m_result.text += arrived;
        m_counts = !m_request.patientWhileArriving || arrived.isEmpty();
        if (m_counts)
            ++m_poll;
        m_result.polls = m_poll;
        m_result.matched = MatchReply(m_request.patterns, m_result.text);
        if (m_result.answered() && m_request.patterns[std::size_t(m_result.matched)].endsWait) {
            m_phase = Phase::Done;
            return;
        }
        m_extraPause = m_request.afterPoll ? m_request.afterPoll(m_result) : 0;
        // Only afterPoll gets to see a keep-waiting match; left in place, it would make answered()
        // true if the polls then ran out.
        m_result.matched = ReplyResult::NoMatch;
        if (m_extraPause > 0) {
            m_phase = Phase::AfterPollPause;
            return;
        }
        afterPollChecks();
        return;
    }
    case Phase::AfterPollPause:
        afterPollChecks();
        return;
    case Phase::MissPause:
        // A pause that reached the limit leaves the next poll no time: it
        // only takes a last look, and nothing more is sent.
        if (m_limitPassed) {
            // The next cutToLimit yields 0 and flags the limit again, so that last poll ends as
            // timedOut unless it matches or is abandoned.
            m_phase = m_poll < m_request.polls ? Phase::Poll : Phase::Done;
            return;
        }
        resendAndGoOn();
        return;
    case Phase::ResendSettle:
        sendResendAndGoOn();
        return;
    case Phase::Done:
        return;
    }
}

void ReplyDialogue::afterPollChecks()
{
    // Asked before the limit is checked, so a cancelled wait reports abandoned even when its time
    // is also up.
    if (m_request.abandon && m_request.abandon()) {
        abandon();
        return;
    }
    if (m_pollPassedLimit) {
        m_result.timedOut = true;
        m_phase = Phase::Done;
        return;
    }
    if (m_request.missPauseSeconds > 0) {
        m_phase = Phase::MissPause;
        return;
    }
    resendAndGoOn();
}

void ReplyDialogue::resendAndGoOn()
{
    // m_counts keeps one poll number from triggering twice: after a resend at poll 3, a patient
    // poll that takes bytes leaves m_poll at 3 and must not send again.
    const auto &resendPolls = m_request.resend.afterPolls;
    // After the last poll nobody would listen to the answer.
    if (m_counts && m_poll < m_request.polls &&
        std::find(resendPolls.begin(), resendPolls.end(), m_poll) != resendPolls.end()) {
        if (m_request.resend.restartsAnswer)
            m_result.text.clear();
        if (m_request.resend.before)
            m_request.resend.before();
        if (m_request.resend.settleSeconds > 0) {
            m_phase = Phase::ResendSettle;
            return;
        }
        sendResendAndGoOn();
        return;
    }
    m_phase = m_poll < m_request.polls ? Phase::Poll : Phase::Done;
}

void ReplyDialogue::sendResendAndGoOn()
{
    if (!m_request.resend.command.isEmpty())
        m_link.LinkSend(m_request.resend.command);
    m_phase = m_poll < m_request.polls ? Phase::Poll : Phase::Done;
}

void ReplyDialogue::abandon()
{
    m_result.abandoned = true;
    m_phase = Phase::Done;
}

} // namespace orvel
