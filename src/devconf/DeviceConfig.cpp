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
    ReplyRequest request;
    // The expected reply first: a reply holding both it and "UF" succeeded.
    request.patterns = {ReplyPattern::contains(expected), ReplyPattern::contains("UF")};
    request.pollSeconds = 0.4;
    request.polls = 20;
    request.resend.afterPolls = {5};
    request.resend.command = resend;
    const ReplyResult result = WaitForReply(m_link, request);
    if (result.matched == 0)
        return true;
    if (result.matched == 1) {
        m_front.message(QLatin1String(UpdateFailed));
        return false;
    }
    m_front.message(QString::fromLatin1(result.text.toUpper()));
    return false;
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
    // A long listing takes time over a slow line: later polls wait longer.
    request.afterPoll = [](const ReplyResult &soFar) {
        if (soFar.polls > 10 && soFar.polls != 20)
            WaitSeconds(0.2);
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
    m_link.LinkSend(text + CrLf);
    return WaitReply(expected, text + CrLf);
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
        return "updd" + fields + " 0 0 " + CrLf;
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

bool DeviceConfig::ApplyConfigLines()
{
    if (const QString problem = ConfigLinesProblem(m_configLines); !problem.isEmpty()) {
        m_front.message(problem + QStringLiteral("\nNothing was sent to the terminal."));
        return false;
    }
    if (!SendConfigCommand("ladd", "<dduo>")) {
        m_front.message(QStringLiteral("Unable to lock config"));
        return false;
    }
    if (!SendConfigCommand("cadd", "<dduo>")) {
        m_front.message(QStringLiteral("Unable to clear config"));
        return false;
    }
    bool allWritten = true;
    for (const QString &line : std::as_const(m_configLines)) {
        if (line.isEmpty())
            continue;
        const DeviceRecord r = ParseConfigLine(line);
        m_link.LinkSend("updd" + wire(DeviceFields(r)) + " 0 0 " + CrLf);
        allWritten = WaitReply("<dduo>", CrLf) && allWritten;
    }
    SendConfigCommand("badd", "<dduo>");
    return allWritten;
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
    m_link.LinkDrainSerial();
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
        if (soFar.polls == 5) {
            m_link.LinkSend(line);
            WaitSeconds(0.1);
        }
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
