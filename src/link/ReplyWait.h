#pragma once
// Waiting for the modem unit's answer to a command: send it, then poll the
// receive buffer at a fixed interval, collecting what arrives and matching it
// against the answers the caller expects, until one of them is there or the
// give-up count of polls is used. The caller describes the dialogue in a plain
// request and decides from the plain result; the wait itself holds no state.
//
// Every interval is awaited (AwaitReply, Await.h), so the event loop keeps
// running and received data flows into the buffer while the wait lasts. The intervals are
// never shortened by early data: the dialogues rely on their fixed rhythm
// (the unit is given time to finish its answer), and only an overall time
// limit may end one early.

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>
#include <optional>
#include <vector>

namespace orvel {

class LinkChannel;

// One answer the caller expects.
struct ReplyPattern
{
    enum class Kind
    {
        Wildcard, // `text` is a Like pattern that must match the whole collected text
        Contains  // `text` must occur somewhere in the collected text
    };

    QByteArray text;
    Kind kind = Kind::Wildcard;
    // Letter case is ignored: the collected text and `text` are both upper-cased.
    bool foldCase = true;
    // Matching ends the wait. A pattern that does not end it stands for an
    // answer after which the caller still wants to hear more: while it
    // matches, the patterns after it are not tried and polling goes on.
    bool endsWait = true;

    static ReplyPattern wildcard(const QByteArray &pattern) { return {pattern, Kind::Wildcard}; }
    static ReplyPattern contains(const QByteArray &reply) { return {reply, Kind::Contains}; }
    ReplyPattern caseSensitive() const
    {
        ReplyPattern p = *this;
        p.foldCase = false;
        return p;
    }
    ReplyPattern keepWaiting() const
    {
        ReplyPattern p = *this;
        p.endsWait = false;
        return p;
    }

    bool matches(const QByteArray &collected) const;
};

struct ReplyResult
{
    static constexpr int NoMatch = -1;

    // Index in the request's patterns of the pattern that ended the wait, or
    // NoMatch when the polls ran out or the time limit passed.
    int matched = NoMatch;
    // Everything taken from the receive buffer during the wait, as received.
    QByteArray text;
    // Polls made (each one wait and one take); with patientWhileArriving,
    // only those that took nothing.
    int polls = 0;
    // The overall time limit ended the wait before the give-up count.
    bool timedOut = false;
    // The request's abandon check ended the wait.
    bool abandoned = false;

    bool answered() const { return matched != NoMatch; }
};

// A second sending of the command (or of another), for units that drop the
// first one: the line may have been busy, or the unit still finishing a
// previous answer.
struct ReplyResend
{
    // After which polls (counted from 1) to send, if another poll follows.
    std::vector<int> afterPolls;
    // Sent as is; empty: only `before` runs.
    QByteArray command;
    // Runs just before the sending, e.g. to cancel the unit's half-read line
    // and give it time to settle.
    std::function<void()> before;
    // A pause after `before`, before the command goes out (the unit takes
    // what `before` sent); 0: none. `before` itself never waits.
    double settleSeconds = 0;
    // The answer starts anew with the sending: what was collected before it
    // is dropped (a listing asked for again must not be joined to the
    // broken one).
    bool restartsAnswer = false;
};

struct ReplyRequest
{
    // Sent as is (with its own line end) before the first poll; empty: nothing
    // is sent and the wait only listens.
    QByteArray command;
    // Tried in this order after every poll; the first that matches decides.
    std::vector<ReplyPattern> patterns;
    // Each poll waits this long, then takes what arrived.
    double pollSeconds = 0.1;
    // The give-up count: at most this many polls.
    int polls = 1;
    // A poll that took bytes counts neither towards the give-up count nor
    // towards a resend: an answer still arriving over a slow line is not cut
    // off. Needs a time limit, or a peer that never stops sending holds the
    // wait for ever.
    bool patientWhileArriving = false;
    // A further wait after every poll that did not end the wait, before any
    // resend; 0: none.
    double missPauseSeconds = 0;
    ReplyResend resend;
    // Ends the wait once this much time has passed since it began (the wait
    // under way is cut short, what arrived is still taken and matched once
    // more, nothing further is sent); 0 or less: no limit.
    double timeLimitSeconds = 0;
    // Asked after every poll that did not end the wait: true gives the wait
    // up at once (the operator cancelled), with `abandoned` set.
    std::function<bool()> abandon;
    // Called after every poll that did not end the wait. In the result so far,
    // `matched` names a pattern that keeps the wait going, or is NoMatch. It
    // returns a further pause to make before the wait goes on (0: none); it
    // may send, but never waits itself.
    std::function<double(const ReplyResult &soFar)> afterPoll;
};

// Index of the first of the patterns that matches the text (whether or not it
// ends a wait), or ReplyResult::NoMatch.
int MatchReply(const std::vector<ReplyPattern> &patterns, const QByteArray &collected);

// The steps of one reply wait apart from the waiting itself (AwaitReply in
// Await.h does the waiting; a test may drive it with waits of its own): the
// caller waits for as long as nextWait says, then runs step, until nextWait
// says no more. Whatever already waited in the receive buffer when the
// dialogue began counts as part of the answer: callers that want only the
// answer discard the buffer first.
class ReplyDialogue
{
public:
    // Sends the request's command. The request must outlive the dialogue.
    ReplyDialogue(LinkChannel &link, const ReplyRequest &request);

    // How long to wait before the next step, in seconds; nothing once the
    // dialogue is over.
    std::optional<double> nextWait();
    // The wait nextWait named has passed: takes what arrived and goes on.
    void step();
    // Ends the dialogue with `abandoned` set; nothing more is sent.
    void abandon();

    const ReplyResult &result() const { return m_result; }

private:
    enum class Phase
    {
        Poll,
        AfterPollPause, // the pause afterPoll asked for
        MissPause,
        ResendSettle, // the resend's pause between `before` and its command
        Done
    };

    double cutToLimit(double seconds);
    void afterPollChecks();
    void resendAndGoOn();
    void sendResendAndGoOn();

    LinkChannel &m_link;
    const ReplyRequest &m_request;
    ReplyResult m_result;
    QElapsedTimer m_clock;
    Phase m_phase = Phase::Poll;
    int m_poll = 0;             // polls counted towards the give-up count
    bool m_counts = false;      // the last poll was counted
    bool m_limitPassed = false; // the wait nextWait named reaches the time limit
    bool m_pollPassedLimit = false;
    double m_extraPause = 0;
};

} // namespace orvel
