/*
 * Talks to the unit's configuration interface over a LinkChannel: it sends text commands, waits
 * for replies through AwaitReply() and reports to a ConfigFront. The commands that change devices
 * share WaitReplyOutcome(), which sorts a reply into expected, refused, silent or cancelled.
 * m_left records that the interface was left; send() then drops what it is given, so a method that
 * goes on after a wait has to look at it. A cancel leads through leftOnCancel() to
 * SendClosingLines(). RequireOwner() finds the access level with QueryAccessLevel() and, if
 * needed, raises it with TryPassword().
 */
#include "devconf/DeviceConfig.h"

#include "base/Secrets.h"
#include "base/TextUtil.h"
#include "devconf/ConfigFile.h"
#include "link/LinkChannel.h"
#include "link/ReplyWait.h"

namespace orvel {

namespace {

const QByteArray CrLf("\r\n");

QByteArray wire(const QString &text)
{
    return text.toLatin1();
}

} // namespace

DeviceConfig::DeviceConfig(LinkChannel &link, ConfigFront &front) : m_link(link), m_front(front) {}

void DeviceConfig::send(const QByteArray &bytes)
{
    // Once "quit" went out the unit is back in its screen session: anything
    // more would land there as typed text.
    if (!m_left)
        m_link.LinkSend(bytes);
}

// Returns true for each call after a cancel, but the closing lines go out once, since
// SendClosingLines() does nothing when m_left is set. That is why callers may call it again after
// an inner method already did.
bool DeviceConfig::leftOnCancel(JobControl *control)
{
    if (!control || !control->cancelled())
        return false;
    SendClosingLines(m_entryOwner);
    return true;
}

// Folds refusal, silence and cancel into false; the operator has been told of the first two by
// then, so callers need no message of their own.
QCoro::Task<bool> DeviceConfig::WaitReply(QByteArray expected, QByteArray resend, JobControl *control)
{
    const ConfigReply reply = co_await WaitReplyOutcome(expected, resend, control);
    co_return reply == ConfigReply::Expected;
}

QCoro::Task<ConfigReply> DeviceConfig::WaitReplyOutcome(QByteArray expected, QByteArray resend,
                                                        JobControl *control)
{
    if (leftOnCancel(control) || m_left)
        co_return ConfigReply::Cancelled;
    ReplyRequest request;
    // The expected reply first: a reply holding both it and "UF" succeeded.
    request.patterns = {ReplyPattern::contains(expected), ReplyPattern::contains("UF")};
    // Twenty polls of 0.4 seconds give the unit about 8 seconds; the command is repeated after the
    // fifth, at about 2 seconds.
    request.pollSeconds = 0.4;
    request.polls = 20;
    request.resend.afterPolls = {5};
    request.resend.command = resend;
    const ReplyResult result = co_await AwaitReply(m_link, request, control);
    if (result.abandoned) {
        leftOnCancel(control);
        co_return ConfigReply::Cancelled;
    }
    if (result.matched == 0)
        co_return ConfigReply::Expected;
    if (result.matched == 1) {
        m_front.message(QLatin1String(UpdateFailed));
        co_return ConfigReply::Refused;
    }
    // What arrived instead is shown as the unit sent it, but short and with
    // its control bytes escaped: it may be anything, screen codes included.
    m_front.message(result.text.trimmed().isEmpty() ? QStringLiteral("The terminal did not answer.")
                                                    : QuotedFromPeer(result.text.toUpper()));
    co_return ConfigReply::NoAnswer;
}

QCoro::Task<bool> DeviceConfig::EnterConfigMode(JobControl *control)
{
    if (leftOnCancel(control))
        co_return false;
    send("at+whovraconfig\r\n\r\n");
    co_return co_await WaitReply("<CONFIG ACTIVE>", "at+whovraconfig\r\n", control);
}

QCoro::Task<bool> DeviceConfig::ProbeConfig(JobControl *control)
{
    if (leftOnCancel(control) || m_left)
        co_return false;
    send("gfd\r\n");
    co_return co_await WaitReply("<dd", "gfd\r\n", control);
}

// Returns the raw listing as far as it came, or nothing when the interface was left. Whether it is
// whole is for ReadConfig() to judge. A failed probe does not end it: after 2 seconds the listing
// is asked for all the same.
QCoro::Task<QByteArray> DeviceConfig::FetchAllDevices(JobControl *control)
{
    const bool answering = co_await ProbeConfig(control);
    if (!answering) {
        const bool paused = co_await Pause(2.0, control);
        if (!paused)
            leftOnCancel(control);
    }
    if (m_left)
        co_return QByteArray();
    ReplyRequest request;
    request.command = "gadd\r\n";
    request.patterns = {ReplyPattern::wildcard("<SL>*<EOL>*")};
    request.pollSeconds = 0.1;
    request.polls = 41;
    // After twenty polls the listing is asked for again, from the start.
    request.resend.afterPolls = {20};
    request.resend.restartsAnswer = true;
    request.resend.before = [this] { send(CrLf); };
    request.resend.command = "gadd\r\n";
    // A long listing takes time over a slow line: later polls wait longer,
    // and a poll that brought part of it counts neither towards asking again
    // nor towards giving up, so a listing still arriving is never cut off
    // and asked for anew. The time limit bounds a peer that never stops.
    request.patientWhileArriving = true;
    request.timeLimitSeconds = ListingSeconds;
    // The value is 0.2 after polls 11 and up, except after poll 20, where the listing is asked for
    // again.
    request.afterPoll = [](const ReplyResult &soFar) {
        return soFar.polls > 10 && soFar.polls != 20 ? 0.2 : 0.0;
    };
    const ReplyResult result = co_await AwaitReply(m_link, request, control);
    if (result.abandoned) {
        leftOnCancel(control);
        co_return QByteArray();
    }
    co_return result.text;
}

QCoro::Task<bool> DeviceConfig::ReadConfig(JobControl *control)
{
    // Emptied first, so a cancelled read leaves no lines of an earlier listing behind.
    m_configLines.clear();
    const QByteArray listing = co_await FetchAllDevices(control);
    if (m_left)
        co_return false;
    // Filled even from a listing that broke off; the return value tells whether start and end
    // marks both came, and SaveConfigJob() writes no file without it.
    m_configLines = ExtractConfigLines(listing);
    co_return ReplyPattern::wildcard("<SL>*<EOL>*").matches(listing);
}

QCoro::Task<bool> DeviceConfig::SendConfigCommand(QByteArray text, QByteArray expected, JobControl *control)
{
    const ConfigReply reply = co_await SendConfigCommandOutcome(text, expected, control);
    co_return reply == ConfigReply::Expected;
}

// The command is also its own repeat, so the unit may receive it twice; a command that must go out
// once needs a different resend, as in WriteDevice().
QCoro::Task<ConfigReply> DeviceConfig::SendConfigCommandOutcome(QByteArray text, QByteArray expected,
                                                                JobControl *control)
{
    if (leftOnCancel(control) || m_left)
        co_return ConfigReply::Cancelled;
    send(text + CrLf);
    co_return co_await WaitReplyOutcome(expected, text + CrLf, control);
}

QCoro::Task<bool> DeviceConfig::LockDevice(qint16 id, JobControl *control)
{
    if (leftOnCancel(control) || m_left)
        co_return false;
    // NumText() brings its own blank, so id 17 goes out as lckd, two blanks and 17.
    const QByteArray line = "lckd " + wire(NumText(id)) + CrLf;
    send(line);
    co_return co_await WaitReply("<DD>", line, control);
}

QCoro::Task<bool> DeviceConfig::RemoveDevice(qint16 id, JobControl *control)
{
    const bool locked = co_await LockDevice(id, control);
    if (!locked || m_left)
        co_return false;
    const QByteArray line = "rmdd " + wire(NumText(id)) + CrLf;
    send(line);
    co_return co_await WaitReply("uo", line, control);
}

// Chooses the command by the record. A port other than 255 gives upta, even if a handset instance
// is set; port 255 with instance 255 gives the bulk form; port 255 with, say, instance 3 gives
// uphs.
QByteArray DeviceConfig::WriteLine(const DeviceRecord &r)
{
    const QByteArray fields = wire(DeviceFields(r));
    if (r.TaPort != 255)
        return "upta" + fields + CrLf;
    if (r.HsInstance == 255)
        return wire(BulkWriteLine(r)) + CrLf;
    return "uphs" + fields + CrLf;
}

QCoro::Task<bool> DeviceConfig::WriteDevice(DeviceRecord r, JobControl *control)
{
    if (const QString problem = CommandFieldProblem(r); !problem.isEmpty()) {
        m_front.message(problem + QStringLiteral("\nNothing was sent to the terminal."));
        co_return false;
    }
    // The same case for which WriteLine() picks the bulk form; the other two commands go out
    // without a lock.
    if (r.TaPort == 255 && r.HsInstance == 255)
        co_await LockDevice(r.Doid, control); // the write follows whether or not the lock came
    if (leftOnCancel(control) || m_left)
        co_return false;
    send(WriteLine(r));
    // The repeat is a bare CR LF, so the record itself is sent once.
    co_return co_await WaitReply("<dduo>", CrLf, control);
}

// Replaces the unit's whole table with ConfigLines(): ladd locks it, cadd clears it, one bulk line
// writes each device, badd ends the load. Past cadd the old table is gone, so from there on a
// failure is counted and described, not undone. The caller gets the owner level and fills
// ConfigLines() first, as LoadConfigJob() does.
QCoro::Task<BulkLoadResult> DeviceConfig::ApplyConfigLines(JobControl *control)
{
    BulkLoadResult result;
    if (const QString problem = ConfigLinesProblem(m_configLines); !problem.isEmpty()) {
        result.message = problem + QStringLiteral("\nNothing was sent to the terminal.");
        m_front.message(result.message);
        co_return result;
    }
    for (const QString &line : std::as_const(m_configLines))
        result.devices += line.isEmpty() ? 0 : 1;
    // The method that noticed the cancel has sent the closing lines, so this just fills in the
    // result.
    const auto cancelled = [&result] {
        result.cancelled = true;
        result.message = QStringLiteral("The load was cancelled.");
        return result;
    };

    const ConfigReply lock = co_await SendConfigCommandOutcome("ladd", "<dduo>", control);
    if (lock == ConfigReply::Cancelled)
        co_return cancelled();
    if (lock != ConfigReply::Expected) {
        m_front.message(QStringLiteral("Unable to lock config"));
        // A refusal is still an answer. Silence makes answering false, and LoadConfigJob() then
        // neither reads back nor restarts.
        result.answering = lock != ConfigReply::NoAnswer;
        result.message = QStringLiteral("Nothing was changed on the terminal.");
        co_return result;
    }
    const ConfigReply clear = co_await SendConfigCommandOutcome("cadd", "<dduo>", control);
    if (clear == ConfigReply::Cancelled)
        co_return cancelled();
    if (clear != ConfigReply::Expected) {
        m_front.message(QStringLiteral("Unable to clear config"));
        result.answering = clear != ConfigReply::NoAnswer;
        result.message = result.answering
                             ? QStringLiteral("The terminal kept its configuration; nothing was written.")
                             : QStringLiteral("The terminal did not answer whether it cleared its "
                                              "configuration; nothing was written. Read it again "
                                              "(Refresh) to see what it holds.");
        co_return result;
    }
    result.cleared = true;

    // A copy: the lines are the job's own while it waits.
    const QStringList lines = m_configLines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.isEmpty())
            continue;
        if (leftOnCancel(control) || m_left)
            co_return cancelled();
        const DeviceRecord r = ParseConfigLine(line);
        send(wire(BulkWriteLine(r)) + CrLf);
        // Waits for each line's answer before the next goes out, so a refusal can be tied to its
        // line. The repeat is a bare CR LF, which keeps the device from being sent twice.
        const ConfigReply reply = co_await WaitReplyOutcome("<dduo>", CrLf, control);
        if (reply == ConfigReply::Expected) {
            ++result.acknowledged;
        } else if (reply == ConfigReply::Refused) {
            // Counted from 1 with empty lines included, as in ConfigLinesProblem(). A refusal does
            // not stop the load; the lines after it are still sent.
            result.refusedLines << i + 1;
        } else if (reply == ConfigReply::Cancelled) {
            co_return cancelled();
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
            co_return result;
        }
    }
    const ConfigReply close = co_await SendConfigCommandOutcome("badd", "<dduo>", control);
    if (close == ConfigReply::Cancelled)
        co_return cancelled();
    // Silence here makes answering false even if each device was acknowledged, so LoadConfigJob()
    // skips the read-back in that case too.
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
    co_return result;
}

// Locks with ladd, gives padd and ends with badd, waiting 1 second before badd and 2 after it.
// True means that all three were confirmed and no pause was cut short.
QCoro::Task<bool> DeviceConfig::RestoreFactoryDefault(JobControl *control)
{
    const bool done1 = co_await SendConfigCommand("ladd", "<dduo>", control);
    if (!done1)
        co_return false;
    const bool done2 = co_await SendConfigCommand("padd", "<dduo>", control);
    if (!done2)
        co_return false;
    const bool done3 = co_await Pause(1.0, control);
    if (!done3) {
        leftOnCancel(control);
        co_return false;
    }
    const bool closed = co_await SendConfigCommand("badd", "<dduo>", control);
    const bool done4 = co_await Pause(2.0, control);
    if (!done4) {
        leftOnCancel(control);
        co_return false;
    }
    co_return closed;
}

// Leaves the interface with quit, counts down and then resets the modem. True means the reset
// command was sent; a cancel during the countdown gives false with quit already gone out and no
// reset.
QCoro::Task<bool> DeviceConfig::RestartTerminal(JobControl *control)
{
    if (leftOnCancel(control) || m_left)
        co_return false;
    send("quit\r\n");
    // The interface is left: a cancel from here on only stops the countdown.
    m_left = true;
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
        const bool done5 = co_await Pause(step.wait, control);
        if (!done5)
            co_return false;
    }
    // Past the interface: the restart is the modem's own command.
    m_link.LinkSend("at+whovrareset\r\n");
    m_front.status(QStringLiteral("Restarting terminal..."));
    co_await Pause(2.0, control);
    co_return true;
}

// Gives back a level won by password: entryOwner false means the interface was entered at user
// level, so usermode is sent. That has to come before quit, which ends the interface. A second
// call does nothing.
void DeviceConfig::SendClosingLines(bool entryOwner)
{
    if (m_left)
        return;
    if (!entryOwner)
        m_link.LinkSend("usermode\r\n");
    m_link.LinkSend("quit\r\n");
    m_left = true;
    // The session lets these out before it does anything else with the link
    // (TermSession::resumeAfterLoan).
}

void DeviceConfig::TestHandset(qint16 id)
{
    send("tsths " + wire(NumText(id)) + CrLf);
}

void DeviceConfig::StartDistressTest(qint16 id)
{
    send("tstDistress " + wire(NumText(id)) + CrLf);
}

void DeviceConfig::EndDistressTest(int n)
{
    send("tstDistOff " + wire(NumText(n)) + CrLf);
}

// Runs the buzzer until the operator acknowledges. A cancel is not noticed while that answer is
// awaited; it is looked at once the buzzer has been told to stop. Without a distress box the job
// ends as a failure.
QCoro::Task<JobResult> DeviceConfig::BuzzerTest(qint16 id, bool distress, JobControl *control)
{
    if (leftOnCancel(control) || m_left)
        co_return JobResult::wasCancelled(QStringLiteral("cancelled"));
    int started = 0;
    if (distress) {
        StartDistressTest(id);
        started = id;
        co_await m_front.acknowledge(
            QStringLiteral("The distress buzzer should now sound - press OK to end the test"));
    } else {
        m_front.message(QStringLiteral("This handset is not connected to a distress box."));
    }
    // The buzzer is switched off even when the job was cancelled meanwhile:
    // that is part of leaving the test, and it goes before the way out.
    if (!m_left)
        EndDistressTest(started);
    if (leftOnCancel(control))
        co_return JobResult::wasCancelled(QStringLiteral("cancelled"));
    co_return distress
        ? JobResult::success()
        : JobResult::failure(QStringLiteral("This handset is not connected to a distress box."));
}

// Asks for the level until USER or OWNER is seen, for 21 polls of 0.05 seconds or about 1 second.
// No answer counts as user level.
QCoro::Task<bool> DeviceConfig::QueryAccessLevel(JobControl *control)
{
    if (leftOnCancel(control) || m_left)
        co_return false;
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
            send("gtlevel\r\n");
        return 0.0;
    };
    const ReplyResult result = co_await AwaitReply(m_link, request, control);
    if (result.abandoned) {
        leftOnCancel(control);
        co_return false;
    }
    // Only a reply in capitals grants the owner level.
    m_ownerLevel = result.text.contains("OWNER");
    // The first answer alone fixes the level at entry, which SendClosingLines() goes by later. It
    // has to be taken before TryPassword() can raise the level.
    if (!m_levelKnown) {
        m_levelKnown = true;
        m_entryOwner = m_ownerLevel;
    }
    ShowLevel();
    co_return m_ownerLevel;
}

// Sends a CR LF and then the trypwd line, repeated after each unanswered poll for about 1 second
// until PWDOK comes. Without it the level is set to user.
QCoro::Task<bool> DeviceConfig::TryPassword(QString password, JobControl *control)
{
    // Built in one buffer of its own, and every copy wiped when done.
    QByteArray clear = password.toLatin1();
    WipeSecret(password);
    QByteArray line;
    // Reserved to full length, because growing the buffer would leave part of the password behind
    // in freed memory. sizeof counts the closing zero too, so this is one byte more than needed.
    line.reserve(qsizetype(sizeof "trypwd ") + clear.size() + CrLf.size());
    line.append("trypwd ").append(QByteArrayView(clear)).append(CrLf);
    WipeSecret(clear);
    if (leftOnCancel(control) || m_left) {
        WipeSecret(line);
        co_return false;
    }
    ReplyRequest request;
    send(CrLf);
    request.command = line;
    request.patterns = {ReplyPattern::contains("PWDOK")};
    request.pollSeconds = 0.1;
    request.polls = 11;
    for (int poll = 1; poll < request.polls; ++poll)
        request.resend.afterPolls.push_back(poll);
    request.resend.before = [this] { send(CrLf); };
    request.resend.command = line;
    request.afterPoll = [this, &line](const ReplyResult &soFar) {
        if (soFar.polls != 5)
            return 0.0;
        send(line);
        return 0.1;
    };
    const ReplyResult result = co_await AwaitReply(m_link, request, control);
    // Wiped before the result is looked at, so the cancelled way out is covered too; afterPoll has
    // used line for the last time.
    WipeSecret(request.command);
    WipeSecret(request.resend.command);
    WipeSecret(line);
    if (result.abandoned) {
        leftOnCancel(control);
        co_return false;
    }
    m_ownerLevel = result.answered();
    co_return m_ownerLevel;
}

// Probes the interface, asks for the level and wants a password only at user level. False can mean
// no answer, a cancel or a wrong password; after a false the caller must send no change.
QCoro::Task<bool> DeviceConfig::RequireOwner(JobControl *control)
{
    const bool done6 = co_await ProbeConfig(control);
    if (!done6) {
        if (!m_left)
            m_front.closeManager();
        co_return false;
    }
    const bool done7 = co_await QueryAccessLevel(control);
    if (done7)
        co_return true;
    if (m_left)
        co_return false;
    std::optional<QString> password = co_await m_front.askOwnerPassword();
    if (!password || leftOnCancel(control))
        co_return false;
    m_front.status(QStringLiteral("Verifying your identity"));
    // exchange() hands the text over and leaves an empty string here, so this coroutine's own
    // variable does not hold the password while it waits.
    const bool granted = co_await TryPassword(std::exchange(*password, QString()), control);
    if (m_left)
        co_return false;
    if (granted) {
        m_front.status(QString());
        ShowLevel();
        co_return true;
    }
    m_front.message(QStringLiteral("Invalid Password, try again!"), QStringLiteral("Login"));
    // A wrong password holds the caller for 3 seconds; a cancel in that time still sends the
    // closing lines.
    const bool done8 = co_await Pause(3.0, control);
    if (!done8)
        leftOnCancel(control);
    co_return false;
}

void DeviceConfig::ShowLevel()
{
    m_front.showAccessLevel(QStringLiteral("Device Manager (%1 level access)")
                                .arg(m_ownerLevel ? QLatin1String("Owner") : QLatin1String("User")));
}

} // namespace orvel
