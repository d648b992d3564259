#include "devconf/DeviceConfig.h"

#include "base/Secrets.h"
#include "base/TextUtil.h"
#include "devconf/ConfigFile.h"
#include "link/LinkChannel.h"
#include "link/ReplyWait.h"
#include "link/Wait.h"

#include <QCoreApplication>

namespace orvel {

namespace {

const QByteArray CrLf("\r\n");

QByteArray wire(const QString &text)
{
    return text.toLatin1();
}

} // namespace

DeviceConfig::DeviceConfig(LinkChannel &link, ConfigFront &front) : m_link(link), m_front(front) {}

bool DeviceConfig::WaitReply(const QByteArray &expected, const QByteArray &resend)
{
    return WaitReplyOutcome(expected, resend) == ConfigReply::Expected;
}

ConfigReply DeviceConfig::WaitReplyOutcome(const QByteArray &expected, const QByteArray &resend)
{
    ReplyRequest request;
    // The expected reply first: a reply holding both it and "UF" succeeded.
    request.patterns = {ReplyPattern::contains(expected), ReplyPattern::contains("UF")};
    request.pollSeconds = 0.4;
    request.polls = 20;
    request.resend.afterPolls = {5};
    request.resend.command = resend;
    const ReplyResult result = WaitForReply(m_link, request);
    if (result.matched == 0)
        return ConfigReply::Expected;
    if (result.matched == 1) {
        m_front.message(QLatin1String(UpdateFailed));
        return ConfigReply::Refused;
    }
    // What arrived instead is shown as the unit sent it, but short and with
    // its control bytes escaped: it may be anything, screen codes included.
    m_front.message(result.text.trimmed().isEmpty() ? QStringLiteral("The terminal did not answer.")
                                                    : QuotedFromPeer(result.text.toUpper()));
    return ConfigReply::NoAnswer;
}

bool DeviceConfig::EnterConfigMode()
{
    m_link.LinkSend("at+whovraconfig\r\n\r\n");
    return WaitReply("<CONFIG ACTIVE>", "at+whovraconfig\r\n");
}

bool DeviceConfig::ProbeConfig()
{
    m_link.LinkSend("gfd\r\n");
    return WaitReply("<dd", "gfd\r\n");
}

QByteArray DeviceConfig::FetchAllDevices()
{
    if (!ProbeConfig())
        WaitSeconds(2.0);
    ReplyRequest request;
    request.command = "gadd\r\n";
    request.patterns = {ReplyPattern::wildcard("<SL>*<EOL>*")};
    request.pollSeconds = 0.1;
    request.polls = 41;
    // After twenty polls the listing is asked for again, from the start.
    request.resend.afterPolls = {20};
    request.resend.restartsAnswer = true;
    request.resend.before = [this] { m_link.LinkSend(CrLf); };
    request.resend.command = "gadd\r\n";
    // A long listing takes time over a slow line: later polls wait longer,
    // and a poll that brought part of it counts neither towards asking again
    // nor towards giving up, so a listing still arriving is never cut off
    // and asked for anew. The time limit bounds a peer that never stops.
    request.patientWhileArriving = true;
    request.timeLimitSeconds = ListingSeconds;
    request.afterPoll = [](const ReplyResult &soFar) {
        return soFar.polls > 10 && soFar.polls != 20 ? 0.2 : 0.0;
    };
    return WaitForReply(m_link, request).text;
}

bool DeviceConfig::ReadConfig()
{
    m_configLines.clear();
    const QByteArray listing = FetchAllDevices();
    m_configLines = ExtractConfigLines(listing);
    return ReplyPattern::wildcard("<SL>*<EOL>*").matches(listing);
}

bool DeviceConfig::SendConfigCommand(const QByteArray &text, const QByteArray &expected)
{
    return SendConfigCommandOutcome(text, expected) == ConfigReply::Expected;
}

ConfigReply DeviceConfig::SendConfigCommandOutcome(const QByteArray &text, const QByteArray &expected)
{
    m_link.LinkSend(text + CrLf);
    return WaitReplyOutcome(expected, text + CrLf);
}

bool DeviceConfig::LockDevice(qint16 id)
{
    const QByteArray line = "lckd " + wire(NumText(id)) + CrLf;
    m_link.LinkSend(line);
    return WaitReply("<DD>", line);
}

void DeviceConfig::RemoveDevice(qint16 id)
{
    if (!LockDevice(id))
        return;
    const QByteArray line = "rmdd " + wire(NumText(id)) + CrLf;
    m_link.LinkSend(line);
    WaitReply("uo", line);
}

QByteArray DeviceConfig::WriteLine(const DeviceRecord &r)
{
    const QByteArray fields = wire(DeviceFields(r));
    if (r.TaPort != 255)
        return "upta" + fields + CrLf;
    if (r.HsInstance == 255)
        return wire(BulkWriteLine(r)) + CrLf;
    return "uphs" + fields + CrLf;
}

bool DeviceConfig::WriteDevice(const DeviceRecord &r)
{
    if (const QString problem = CommandFieldProblem(r); !problem.isEmpty()) {
        m_front.message(problem + QStringLiteral("\nNothing was sent to the terminal."));
        return false;
    }
    if (r.TaPort == 255 && r.HsInstance == 255)
        LockDevice(r.Doid); // the write follows whether or not the lock came
    m_link.LinkSend(WriteLine(r));
    return WaitReply("<dduo>", CrLf);
}

BulkLoadResult DeviceConfig::ApplyConfigLines()
{
    BulkLoadResult result;
    if (const QString problem = ConfigLinesProblem(m_configLines); !problem.isEmpty()) {
        result.message = problem + QStringLiteral("\nNothing was sent to the terminal.");
        m_front.message(result.message);
        return result;
    }
    for (const QString &line : std::as_const(m_configLines))
        result.devices += line.isEmpty() ? 0 : 1;

    const ConfigReply lock = SendConfigCommandOutcome("ladd", "<dduo>");
    if (lock != ConfigReply::Expected) {
        m_front.message(QStringLiteral("Unable to lock config"));
        result.answering = lock != ConfigReply::NoAnswer;
        result.message = QStringLiteral("Nothing was changed on the terminal.");
        return result;
    }
    const ConfigReply clear = SendConfigCommandOutcome("cadd", "<dduo>");
    if (clear != ConfigReply::Expected) {
        m_front.message(QStringLiteral("Unable to clear config"));
        result.answering = clear != ConfigReply::NoAnswer;
        result.message = result.answering
                             ? QStringLiteral("The terminal kept its configuration; nothing was written.")
                             : QStringLiteral("The terminal did not answer whether it cleared its "
                                              "configuration; nothing was written. Read it again "
                                              "(Refresh) to see what it holds.");
        return result;
    }
    result.cleared = true;

    for (qsizetype i = 0; i < m_configLines.size(); ++i) {
        const QString &line = m_configLines[i];
        if (line.isEmpty())
            continue;
        const DeviceRecord r = ParseConfigLine(line);
        m_link.LinkSend(wire(BulkWriteLine(r)) + CrLf);
        const ConfigReply reply = WaitReplyOutcome("<dduo>", CrLf);
        if (reply == ConfigReply::Expected) {
            ++result.acknowledged;
        } else if (reply == ConfigReply::Refused) {
            result.refusedLines << i + 1;
        } else {
            // Silence: every further line would wait its full time for
            // nothing, and the unit may be gone. Stop, and say what it holds.
            result.answering = false;
            result.message =
                QStringLiteral("The terminal stopped answering at line %1. Its configuration had been "
                               "cleared: it holds the %2 of %3 devices it acknowledged, and perhaps the "
                               "one of line %1. Check the link, then load the file again or restore the "
                               "factory default.")
                    .arg(i + 1)
                    .arg(result.acknowledged)
                    .arg(result.devices);
            return result;
        }
    }
    const ConfigReply close = SendConfigCommandOutcome("badd", "<dduo>");
    result.answering = close != ConfigReply::NoAnswer;
    QStringList problems;
    if (!result.refusedLines.isEmpty()) {
        QStringList numbers;
        for (const qsizetype n : std::as_const(result.refusedLines))
            numbers << QString::number(n);
        problems << QStringLiteral("The terminal refused line %1: it holds %2 of the %3 devices.")
                        .arg(numbers.join(QStringLiteral(", ")))
                        .arg(result.acknowledged)
                        .arg(result.devices);
    }
    if (close != ConfigReply::Expected)
        problems << QStringLiteral("The terminal did not confirm the end of the load.");
    result.ok = problems.isEmpty();
    result.message = problems.join(QLatin1Char('\n'));
    return result;
}

bool DeviceConfig::RestoreFactoryDefault()
{
    if (!SendConfigCommand("ladd", "<dduo>"))
        return false;
    if (!SendConfigCommand("padd", "<dduo>"))
        return false;
    WaitSeconds(1.0);
    const bool closed = SendConfigCommand("badd", "<dduo>");
    WaitSeconds(2.0);
    return closed;
}

void DeviceConfig::RestartTerminal()
{
    m_link.LinkSend("quit\r\n");
    const struct
    {
        const char *text;
        double wait;
    } steps[] = {
        {"Restarting in 5 seconds", 1.0}, {"Restarting in 4 seconds", 0.9}, {"Restarting in 3 seconds", 0.8},
        {"Restarting in 2 seconds", 0.7}, {"Restarting in 1 second", 0.6},
    };
    for (const auto &step : steps) {
        m_front.status(QLatin1String(step.text));
        WaitSeconds(step.wait);
    }
    m_link.LinkSend("at+whovrareset\r\n");
    m_front.status(QStringLiteral("Restarting terminal..."));
    WaitSeconds(2.0);
}

void DeviceConfig::SendClosingLines(bool entryOwner)
{
    if (!entryOwner)
        m_link.LinkSend("usermode\r\n");
    m_link.LinkSend("quit\r\n");
    // Out before the session takes the link back and may close the port.
    QCoro::waitFor(m_link.LinkDrainSerial());
}

void DeviceConfig::TestHandset(qint16 id)
{
    m_link.LinkSend("tsths " + wire(NumText(id)) + CrLf);
}

void DeviceConfig::StartDistressTest(qint16 id)
{
    m_link.LinkSend("tstDistress " + wire(NumText(id)) + CrLf);
}

void DeviceConfig::EndDistressTest(int n)
{
    m_link.LinkSend("tstDistOff " + wire(NumText(n)) + CrLf);
}

bool DeviceConfig::QueryAccessLevel()
{
    ReplyRequest request;
    request.command = "gtlevel\r\n";
    request.patterns = {ReplyPattern::contains("USER"), ReplyPattern::contains("OWNER")};
    request.pollSeconds = 0.05;
    request.polls = 21;
    // Asked again on every pass, and once more half way.
    for (int poll = 1; poll < request.polls; ++poll)
        request.resend.afterPolls.push_back(poll);
    request.resend.command = "gtlevel\r\n";
    request.afterPoll = [this](const ReplyResult &soFar) {
        if (soFar.polls == 10)
            m_link.LinkSend("gtlevel\r\n");
        return 0.0;
    };
    // Only a reply in capitals grants the owner level.
    m_ownerLevel = WaitForReply(m_link, request).text.contains("OWNER");
    ShowLevel();
    return m_ownerLevel;
}

bool DeviceConfig::TryPassword(const QString &password)
{
    // Built in one buffer of its own, and every copy wiped when done.
    QByteArray clear = password.toLatin1();
    QByteArray line;
    line.reserve(qsizetype(sizeof "trypwd ") + clear.size() + CrLf.size());
    line.append("trypwd ").append(QByteArrayView(clear)).append(CrLf);
    WipeSecret(clear);
    ReplyRequest request;
    m_link.LinkSend(CrLf);
    QCoreApplication::processEvents();
    request.command = line;
    request.patterns = {ReplyPattern::contains("PWDOK")};
    request.pollSeconds = 0.1;
    request.polls = 11;
    for (int poll = 1; poll < request.polls; ++poll)
        request.resend.afterPolls.push_back(poll);
    request.resend.before = [this] {
        m_link.LinkSend(CrLf);
        QCoreApplication::processEvents();
    };
    request.resend.command = line;
    request.afterPoll = [this, &line](const ReplyResult &soFar) {
        if (soFar.polls != 5)
            return 0.0;
        m_link.LinkSend(line);
        return 0.1;
    };
    m_ownerLevel = WaitForReply(m_link, request).answered();
    WipeSecret(request.command);
    WipeSecret(request.resend.command);
    WipeSecret(line);
    return m_ownerLevel;
}

bool DeviceConfig::RequireOwner()
{
    if (!ProbeConfig()) {
        m_front.closeManager();
        return false;
    }
    if (QueryAccessLevel())
        return true;
    std::optional<QString> password = m_front.askOwnerPassword();
    if (!password)
        return false;
    QCoreApplication::processEvents();
    m_front.status(QStringLiteral("Verifying your identity"));
    const bool granted = TryPassword(*password);
    WipeSecret(*password);
    if (granted) {
        m_front.status(QString());
        ShowLevel();
        return true;
    }
    m_front.message(QStringLiteral("Invalid Password, try again!"), QStringLiteral("Login"));
    WaitSeconds(3.0);
    return false;
}

void DeviceConfig::ShowLevel()
{
    m_front.showAccessLevel(QStringLiteral("Device Manager (%1 level access)")
                                .arg(m_ownerLevel ? QLatin1String("Owner") : QLatin1String("User")));
}

} // namespace orvel
