#include "link/ModemDetector.h"

#include "base/TextUtil.h"
#include "link/Await.h"
#include "link/LinkChannel.h"
#include "settings/Settings.h"

namespace orvel {

const QByteArray ModemDetector::StartCommand("AT+WHOVRASTARTHMLB");

ModemDetector::ModemDetector(LinkChannel &link, Settings &settings, QObject *parent)
    : QObject(parent), m_link(link), m_settings(settings)
{
}

void ModemDetector::sendLine(const QByteArray &command)
{
    m_link.LinkSend(command + "\r\n");
}

void ModemDetector::setUpgradeEntry(bool visible, bool enabled)
{
    m_upgradeVisible = visible;
    m_upgradeEnabled = enabled;
    emit upgradeEntryChanged(visible, enabled);
}

int ModemDetector::DetectModel(const QByteArray &answer)
{
    static const struct
    {
        const char *pattern;
        int model;
    } table[] = {{"*7420318*", 4}, {"*505120*", 0}, {"*505230*", 1},
                 {"*505340*", 3},  {"*505450*", 5}, {"*505580*", 6}};
    const QByteArray upper = answer.toUpper();
    for (const auto &row : table) {
        if (Like(upper, QByteArray(row.pattern)))
            return row.model;
    }
    return UnknownModel;
}

QString ModemDetector::ModelTitle(int model, const QString &brand)
{
    switch (model) {
    case 0:
        return brand + QStringLiteral(" Korro ");
    case 1:
    case 2:
        return brand + QStringLiteral(" Wenta ");
    case 3:
        return brand + QStringLiteral(" Tulva ");
    case 4:
        return brand + QStringLiteral(" Gabrio ");
    case 5:
        return QStringLiteral(" Rovena");
    case 6:
        return QStringLiteral(" Skelda");
    default:
        return QStringLiteral(" Hovra Terminal Emulator");
    }
}

QString ModemDetector::ModelTitle() const
{
    return ModelTitle(m_model, m_settings.brand());
}

QCoro::Task<QString> ModemDetector::DetectModem(JobControl *control)
{
    emit linkIndicatorBlanked();
    const bool opened = co_await m_link.LinkOpen();
    // A port that opened and was closed again by a login that failed is no
    // busy port: openFailure says whether the port itself refused.
    if (!m_link.lanAccess() && !m_link.serialOpen() &&
        m_link.openFailure().kind != PortOpenFailure::Kind::None)
        co_return QStringLiteral("busy");
    if (!opened)
        co_return QStringLiteral("none");

    co_await m_link.LinkCancel();
    const bool paused = co_await Pause(0.1, control);
    if (!paused)
        co_return QStringLiteral("none");
    m_link.RxDiscard();

    sendLine("ate1");
    const bool pausedAgain = co_await Pause(0.1, control);
    if (!pausedAgain)
        co_return QStringLiteral("none");
    // The answer to "ate1" is no answer to the model query: left in the
    // buffer, its "OK" would end the query before the unit said its model.
    m_link.RxDiscard();

    // A unit that let the first query pass (a line left half-typed, an answer
    // still going out) is cancelled and asked once more after the third poll.
    ReplyRequest model;
    model.command = "at+gmm\r\n";
    model.patterns = {ReplyPattern::wildcard("*ERROR*"), ReplyPattern::wildcard("*OK*")};
    model.pollSeconds = 0.1;
    model.polls = 6;
    model.missPauseSeconds = 0.1;
    // The cancel key, then the unit's 0.05 s to take it and 0.2 s more to
    // settle, in one pause: nothing is sent in between.
    model.resend = {{3}, model.command, [this] { m_link.SendCancel(); }, 0.05 + 0.2};
    const ReplyResult answer = co_await AwaitReply(m_link, model, control);
    if (answer.abandoned)
        co_return QStringLiteral("none");
    if (!answer.answered()) {
        // Characters without an OK or ERROR are what a wrong line speed makes.
        co_return answer.text.isEmpty() ? QStringLiteral("none") : QStringLiteral("check speed");
    }

    m_model = DetectModel(answer.text);
    emit applicationTitleChanged(ModelTitle());
    const auto result = co_await queryUploadSupport(control);
    co_return result;
}

QCoro::Task<QString> ModemDetector::queryUploadSupport(JobControl *control)
{
    enum
    {
        Error,
        PwDisallowed,
        Disallowed,
        Protocol
    };
    ReplyRequest query;
    query.command = "at+whovracswvload\r\n";
    // "PWDISALLOWED" must be tried before "DISALLOWED", which it contains. An
    // ERROR is no verdict: the query keeps listening until its polls run out.
    query.patterns = {ReplyPattern::wildcard("*ERROR*").keepWaiting(),
                      ReplyPattern::wildcard("*PWDISALLOWED*"), ReplyPattern::wildcard("*DISALLOWED*"),
                      ReplyPattern::wildcard("*PROTOCOL*")};
    query.pollSeconds = 0.1;
    query.polls = 6;
    // Until the unit has said that it takes uploads, the entry stays disabled.
    query.afterPoll = [this](const ReplyResult &soFar) {
        if (soFar.matched != Error)
            setUpgradeEntry(m_upgradeVisible, false);
        return 0.0;
    };
    const ReplyResult reply = co_await AwaitReply(m_link, query, control);
    if (reply.abandoned)
        co_return QStringLiteral("none");
    switch (reply.matched) {
    case PwDisallowed:
        setUpgradeEntry(true, false);
        break;
    case Disallowed:
        setUpgradeEntry(false, false);
        break;
    case Protocol:
        setUpgradeEntry(m_upgradeVisible, true);
        break;
    default:
        setUpgradeEntry(m_upgradeVisible, false);
        break;
    }
    co_return QStringLiteral("ok");
}

QCoro::Task<bool> ModemDetector::StartSession(const QByteArray &command, JobControl *control)
{
    co_await m_link.LinkCancel();
    m_link.RxDiscard();
    ReplyRequest start;
    start.command = command + "\r\n";
    // The unit confirms with OK, or at once starts streaming; the stream's
    // own tag is lower case, so "<HML>" alone is not taken for it.
    start.patterns = {ReplyPattern::wildcard("*OK*"), ReplyPattern::wildcard("*<hml>*").caseSensitive()};
    start.pollSeconds = 0.05;
    start.polls = 8;
    start.resend = {{3}, start.command, {}};
    const ReplyResult started = co_await AwaitReply(m_link, start, control);
    if (!started.answered())
        co_return false;
    m_link.LinkSend(QByteArray(1, char(18))); // ask for the whole screen
    co_return true;
}

QCoro::Task<bool> ModemDetector::StartHmlSession(JobControl *control)
{
    // Both phases send the same start command on purpose: the unit answers
    // this one command whichever phase it is in. The second attempt stands
    // for the other phase all the same, and the stored phase is rewritten to
    // it only when that attempt succeeds, so that what is stored follows what
    // worked.
    const int phase = m_settings.mmiPhase();
    const bool started = co_await StartSession(StartCommand, control);
    if (started)
        co_return true;
    if (control && control->cancelled())
        co_return false;
    // The other of the two phases. A stored value that is no phase (a hand
    // edit, a huge number) counts as phase 2, whose other is 1; computing
    // 3 - phase for it could overflow.
    const int other = phase == 1 ? 2 : 1;
    const bool otherStarted = co_await StartSession(StartCommand, control);
    if (otherStarted) {
        m_settings.setMmiPhase(other);
        co_return true;
    }
    co_return false;
}

} // namespace orvel
