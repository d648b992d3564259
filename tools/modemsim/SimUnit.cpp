/*
 * Runs the unit as a state machine fed by bytes. Input passes from receive() through the paced
 * input line to takeIn(), which hands it to the loader, the screen session or the line reader
 * according to m_mode. Completed lines go to the test mode, the configuration interface or the
 * command table. Answers take the way back through send(), the queue of held pieces, transmitNow()
 * and the paced output line to transmit(). Silence and restarting are checked at the entrance to
 * that way, so output already accepted still goes out when the unit falls silent.
 */
#include "modemsim/SimUnit.h"

#include "modemsim/SimPrintJob.h"

#include "modemsim/HmlBytes.h"

#include <QTimer>

#include <algorithm>

namespace orvel::modemsim {

namespace {

constexpr char CtrlR = 18;
constexpr char CtrlX = 24;
constexpr char TraceOn = 3;
constexpr char TraceOff = 4;
constexpr char TraceFlush = 5;
// Most bytes the flood command sends (a guard against a typing slip).
constexpr qint64 MaxFlood = qint64(1) << 30;

// Where a split reply is cut: in the middle of its last tag, so that the
// terminal sees a tag it waits for only once both pieces are in; a reply
// without a tag is cut in the middle of its text.
qsizetype splitPoint(const QByteArray &reply)
{
    // For "\r\n<ACT>\r\n" the tag spans 2 to 7, so the cut is at 4 and the pieces are "\r\n<A" and
    // "CT>\r\n". For "\r\nUF\r\n" the line ends are left out of the reckoning and the cut falls at
    // 3, between U and F.
    const qsizetype open = reply.lastIndexOf('<');
    const qsizetype close = open < 0 ? -1 : reply.indexOf('>', open);
    qsizetype from = open;
    qsizetype to = close + 1;
    if (close < 0) {
        from = 0;
        to = reply.size();
        while (from < to && (reply.at(from) == '\r' || reply.at(from) == '\n'))
            ++from;
        while (to > from && (reply.at(to - 1) == '\r' || reply.at(to - 1) == '\n'))
            --to;
    }
    // The clamp keeps both pieces non-empty. It needs a reply of at least two bytes, which
    // sendReply() ensures.
    return std::clamp<qsizetype>((from + to) / 2, 1, reply.size() - 1);
}

} // namespace

SimUnit::SimUnit(const SimOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_session(options), m_tracer(options), m_config(options),
      m_loader(options), m_inputLine(options.lineRate), m_outputLine(options.lineRate)
{
    m_silent = options.silent;
    m_delayTimer.setSingleShot(true);
    m_delayTimer.setInterval(SplitReplyGapMs);
    connect(&m_delayTimer, &QTimer::timeout, this, &SimUnit::sendDelayed);
    if (!options.logPath.isEmpty()) {
        m_log.setFileName(options.logPath);
        // Unbuffered, so that another process can read the log while the unit runs.
        m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
    if (!options.timedLogPath.isEmpty()) {
        m_timedLog.setFileName(options.timedLogPath);
        m_timedLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
    m_started.start();
    connect(&m_session, &SimSession::output, this, &SimUnit::send);
    connect(&m_tracer, &SimTracer::output, this, &SimUnit::send);
    connect(&m_loader, &SimLoader::output, this, &SimUnit::send);
    connect(&m_loader, &SimLoader::boot, this, &SimUnit::restart);
    connect(&m_loader, &SimLoader::fallSilent, this, [this] { m_silent = true; });
    connect(&m_loader, &SimLoader::dropLink, this, &SimUnit::dropLink);
    // Lets the loader pull in bytes that the line rate already allows but that no timer has
    // delivered yet. The result tells it whether more input is still waiting on the line.
    m_loader.catchUpInput = [this] {
        m_inputLine.releaseDue();
        return m_inputLine.queued() > 0;
    };
    connect(&m_inputLine, &LinePacer::release, this, &SimUnit::takeIn);
    connect(&m_outputLine, &LinePacer::release, this, &SimUnit::lineSent);
    installStandardCommands();
}

void SimUnit::addCommand(const QByteArray &command, CommandHandler handler, bool prefix)
{
    // The text is stored in upper case because runLine() compares it with the upper-cased line. An
    // earlier entry of the same text stays in the table but is no longer reached.
    m_commands.push_back({command.toUpper(), std::move(handler), prefix});
}

void SimUnit::installStandardCommands()
{
    addCommand("ATE1", [this](const QByteArray &) {
        m_echo = true;
        answer("OK");
    });
    addCommand("ATE0", [this](const QByteArray &) {
        m_echo = false;
        answer("OK");
    });
    addCommand("AT", [this](const QByteArray &) { answer("OK"); });
    addCommand("AT+GMM", [this](const QByteArray &) {
        answer(m_options.partNumber);
        answer("OK");
    });
    addCommand("AT+WHOVRACSWVLOAD", [this](const QByteArray &) {
        switch (m_options.upload) {
        case UploadAnswer::Protocol:
            answer("PROTOCOL 2");
            break;
        case UploadAnswer::Disallowed:
            answer("DISALLOWED");
            break;
        case UploadAnswer::PwDisallowed:
            answer("PWDISALLOWED");
            break;
        case UploadAnswer::Error:
            answer("ERROR");
            return;
        }
        answer("OK");
    });
    addCommand("AT+WHOVRASTARTHMLB", [this](const QByteArray &) {
        // Repeats without a cancel count as one attempt. With confirmAttempt 2, the first start
        // and its repeats stay at 1 and get no answer; after a Ctrl-X the next start makes it 2
        // and is confirmed. The count is not reset when a session ends, so later starts are
        // confirmed at once.
        if (m_cancelSinceStart) {
            ++m_startAttempts;
            m_cancelSinceStart = false;
        }
        if (m_startAttempts < m_options.confirmAttempt)
            return; // not confirmed yet: the terminal will try again
        // OK must go out before the session starts, or screen output could precede the
        // confirmation.
        answer("OK");
        startSession();
    });
    addCommand("ATI", [this](const QByteArray &) {
        answer("Hovra mobile satellite modem unit " + m_options.partNumber);
        answer("OK");
    });
    addCommand("AT+GMI", [this](const QByteArray &) {
        answer("Hovra");
        answer("OK");
    });
    addCommand("AT+GMR", [this](const QByteArray &) {
        answer("MUB 4.12 build 0318");
        answer("OK");
    });
    addCommand("AT+WHOVRATEST", [this](const QByteArray &) {
        m_mode = Mode::Test;
        answer("TEST MODE");
        answer("OK");
    });
    // A simulator-only command for load tests: n bytes at full speed, then OK.
    addCommand(
        "AT+SIMFLOOD=",
        [this](const QByteArray &line) {
            bool ok = false;
            // The prefix "AT+SIMFLOOD=" is 12 characters long, so the number starts at index 12.
            const qint64 n = line.mid(12).trimmed().toLongLong(&ok);
            if (!ok || n < 0 || n > MaxFlood) {
                answer("ERROR");
                return;
            }
            send(FloodText(n));
            answer("OK");
        },
        true);
    addCommand("AT+WHOVRACONFIG", [this](const QByteArray &) {
        m_mode = Mode::Config;
        sendReply({SimConfig::ActiveReply()});
    });
    addCommand("AT+WHOVRARESET", [this](const QByteArray &) { restart(); });
    addCommand("AT+WHOVRACSWLOAD", [this](const QByteArray &) {
        // The mode changes before the loader begins, so bytes that follow this line in the same
        // arrival already reach the loader. The loader's boot signal leads to restart(), which
        // brings the unit back to command mode.
        m_mode = Mode::Load;
        m_loader.begin();
    });
    // Addressed to the LAN front end; the unit itself takes no notice.
    addCommand("AT+ERB_TRANSPARENT_MODE", [](const QByteArray &) {});
}

void SimUnit::send(const QByteArray &bytes)
{
    if (m_silent || m_restarting || bytes.isEmpty())
        return;
    // While a split reply still has a piece waiting, later output queues behind it, or an echo or
    // a next answer would land inside the reply.
    if (!m_delayed.isEmpty()) {
        m_delayed << bytes;
        return;
    }
    transmitNow(bytes);
}

void SimUnit::sendReply(const QByteArrayList &pieces)
{
    if (m_silent || m_restarting)
        return;
    if (!m_options.splitReplies) {
        for (const QByteArray &piece : pieces)
            send(piece);
        return;
    }
    const QByteArray reply = pieces.join();
    if (reply.size() < 2) {
        send(reply);
        return;
    }
    const qsizetype cut = splitPoint(reply);
    // If an earlier split reply is still waiting, send() queues this first piece as well, so the
    // order holds across several replies.
    send(reply.left(cut));
    m_delayed << reply.mid(cut);
    if (!m_delayTimer.isActive())
        m_delayTimer.start();
}

void SimUnit::sendDelayed()
{
    if (m_delayed.isEmpty())
        return;
    // Goes past the silence check in send(): a reply begun before the unit fell silent is still
    // completed.
    transmitNow(m_delayed.takeFirst());
    if (!m_delayed.isEmpty())
        m_delayTimer.start();
}

void SimUnit::transmitNow(const QByteArray &bytes)
{
    if (m_options.garbled) {
        // What a wrong line speed makes of any answer: noise, never OK/ERROR.
        QByteArray noise;
        // Each byte becomes one byte with its top bit set, so no ASCII text survives and the
        // length on the line stays the same. "OK" turns into a9 8d.
        for (char c : bytes)
            noise += char(0x80 | ((c * 7) & 0x7f));
        m_outputLine.push(noise);
        return;
    }
    m_outputLine.push(bytes);
}

void SimUnit::lineSent(const QByteArray &bytes)
{
    emit transmit(bytes);
    // A hang-up asked for while output was queued happens here, after the last bytes have been
    // passed on.
    if (m_hangUpDue && m_outputLine.queued() == 0) {
        m_hangUpDue = false;
        emit hangUp();
    }
}

void SimUnit::dropLink()
{
    if (m_outputLine.queued() > 0) {
        m_hangUpDue = true;
        return;
    }
    emit hangUp();
}

void SimUnit::receive(const QByteArray &bytes)
{
    m_inputLine.push(bytes);
}

void SimUnit::release()
{
    // Other modes outlive the connection: a unit left in test or configuration mode is still there
    // for the next client.
    if (m_mode == Mode::HmlSession)
        leaveSession();
    m_line.clear();
}

void SimUnit::takeIn(const QByteArray &bytes)
{
    // Recorded before any mode sees the bytes, so received() and the logs also hold input that a
    // restarting unit then ignores.
    m_received += bytes;
    if (m_log.isOpen())
        m_log.write(bytes);
    if (m_timedLog.isOpen()) {
        QByteArray line = QByteArray::number(m_started.elapsed()) + '\t';
        for (const char c : bytes) {
            const auto u = quint8(c);
            // The backslash is escaped too, so a typed "\x0d" cannot be confused with a carriage
            // return. "AT" and CR at 1500 ms give "1500", a tab and "AT\x0d".
            if (u >= 0x20 && u < 0x7f && c != '\\')
                line += c;
            else
                line += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        }
        m_timedLog.write(line + '\n');
    }
    qsizetype i = 0;
    while (i < bytes.size()) {
        // A restarting unit takes nothing, not even the rest of this arrival.
        if (m_restarting)
            return;
        if (m_mode == Mode::Load) {
            // The load is binary: no echo, no line, no cancel.
            m_loader.receive(QByteArrayView(bytes).sliced(i));
            return;
        }
        // Byte by byte, because a finished line can change the mode, and the rest of the arrival
        // then belongs to the new mode.
        if (m_mode != Mode::HmlSession) {
            receiveCommandByte(bytes.at(i++));
            continue;
        }
        // The session takes the keys of this arrival up to a cancel, which
        // ends the session; what follows the cancel is a command again.
        const qsizetype cancel = bytes.indexOf(CtrlX, i);
        // For "ab", Ctrl-X, "AT" and CR the session gets "ab", the cancel at index 2 ends it, and
        // reading goes on at index 3 as a command line.
        const qsizetype end = cancel < 0 ? bytes.size() : cancel;
        m_session.receive(takeTraceControls(QByteArrayView(bytes).sliced(i, end - i)));
        if (cancel >= 0 && m_mode == Mode::HmlSession)
            leaveSession();
        i = cancel < 0 ? end : end + 1;
    }
}

void SimUnit::receiveCommandByte(char c)
{
    if (c == CtrlX) {
        m_line.clear();
        m_lineTooLong = false;
        m_cancelSinceStart = true;
        return;
    }
    // CR alone ends a line. Dropping LF lets a terminal send CR LF without a stray byte at the
    // start of the next line.
    if (c == '\n' || c == CtrlR)
        return;
    // The configuration interface does not echo: its listing must be the
    // first thing the terminal reads after asking, and a password typed there
    // is not sent back.
    if (m_echo && m_mode != Mode::Config)
        send(QByteArray(1, c));
    if (c != '\r') {
        // The first 4096 bytes are kept; the next one sets the flag and the rest is discarded
        // until CR.
        if (m_line.size() < MaxLineBytes)
            m_line += c;
        else
            m_lineTooLong = true;
        return;
    }
    // A line longer than the unit's buffer is refused whole: run cut short,
    // it could end like a complete command and store a piece of it.
    if (m_lineTooLong) {
        m_line.clear();
        m_lineTooLong = false;
        if (m_mode == Mode::Config)
            sendReply({QByteArray("\r\nUF\r\n")});
        else
            answer("ERROR");
        return;
    }
    // A password is everything after the first blank, its blanks included.
    const QByteArray line = m_mode == Mode::Config ? m_line : m_line.trimmed();
    m_line.clear();
    // A blank line gets no answer beyond its echo.
    if (!line.trimmed().isEmpty())
        runLine(line);
}

QByteArray SimUnit::FloodText(qint64 n)
{
    static const QByteArray line = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.\r\n";
    QByteArray out;
    out.reserve(n);
    // The pattern is 65 bytes long, so n = 100 gives one whole line and 35 bytes of the next,
    // without a line end.
    while (out.size() + line.size() <= n)
        out += line;
    out += line.left(n - out.size());
    return out;
}

QByteArray SimUnit::takeTraceControls(QByteArrayView keys)
{
    QByteArray rest;
    // The controls act at once, in the order they arrive, and the remaining keys close up: "a", 3,
    // "b" starts the tracer and returns "ab".
    for (char c : keys) {
        switch (c) {
        case TraceOn:
            m_tracer.start();
            break;
        case TraceOff:
            m_tracer.stop();
            break;
        case TraceFlush:
            m_tracer.tick();
            break;
        default:
            rest += c;
            break;
        }
    }
    return rest;
}

void SimUnit::runTestLine(const QByteArray &line)
{
    const SimTestMode::Reply reply = m_testMode.answer(line);
    for (const QByteArray &l : reply.lines)
        answer(l);
    if (reply.leave)
        m_mode = Mode::Command;
}

void SimUnit::runConfigLine(const QByteArray &line)
{
    const SimConfig::Reply reply = m_config.answer(line);
    sendReply(reply.pieces);
    static const QByteArrayList writeWords = {"updd", "upta", "uphs", "wtbook"};
    // Writes are counted by their command word, whatever the reply was. The count comes after
    // sendReply(), so with silentAfterWrites 2 the second write is still answered and the silence
    // starts behind it.
    if (writeWords.contains(SplitCommandLine(line).first)) {
        ++m_writes;
        if (m_writes == m_options.silentAfterWrites)
            m_silent = true;
        if (m_writes == m_options.dropAfterWrites)
            dropLink();
    }
    // The mode change comes last, because after restart() send() drops everything.
    switch (reply.then) {
    case SimConfig::Then::Stay:
        break;
    case SimConfig::Then::Leave:
        m_mode = Mode::Command;
        break;
    case SimConfig::Then::Restart:
        restart();
        break;
    }
}

void SimUnit::restart()
{
    // From here takeIn() and send() discard what they get until the timer fires. Pieces held for a
    // split reply are dropped as well.
    m_restarting = true;
    m_mode = Mode::Command;
    m_session.stop();
    m_tracer.stop();
    m_line.clear();
    m_delayed.clear();
    m_delayTimer.stop();
    QTimer::singleShot(int(m_options.restartSeconds * 1000), this, [this] {
        // Brings back the power-on state of echo, test mode, configuration and write count.
        // Silence, the start attempts and m_sessionEverStarted are kept: a silent unit stays
        // silent, and the timed faults are not armed again.
        m_restarting = false;
        m_echo = true;
        m_cancelSinceStart = true;
        m_testMode = SimTestMode();
        m_config.powerOn();
        m_writes = 0;
        emit restarted();
    });
}

void SimUnit::runLine(const QByteArray &line)
{
    if (m_mode == Mode::Test) {
        runTestLine(line);
        return;
    }
    if (m_mode == Mode::Config) {
        runConfigLine(line);
        return;
    }
    // The unit whose configuration interface is broken neither enters it nor
    // answers its commands.
    if (m_options.configSilent && SimConfig::IsConfigCommand(line))
        return;
    const QByteArray upper = line.toUpper();
    // Newer registrations take precedence, so a test or a later dialogue can
    // replace a standard answer.
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
        const Command &cmd = *it;
        // Without the prefix flag the whole line must match, so "ATX" does not run "AT" but ends
        // in ERROR. The handler gets the line as typed, since its argument may depend on case.
        if (cmd.prefix ? upper.startsWith(cmd.text) : upper == cmd.text) {
            cmd.handler(line);
            return;
        }
    }
    answer("ERROR");
}

void SimUnit::startSession()
{
    m_mode = Mode::HmlSession;
    m_line.clear();
    // The timed faults are armed by the first session alone, so a client that reconnects can be
    // watched recovering. A negative time means off; 0 fires as soon as the event loop runs again.
    if (!m_sessionEverStarted) {
        m_sessionEverStarted = true;
        if (m_options.silentAfter >= 0)
            QTimer::singleShot(int(m_options.silentAfter * 1000), this, [this] {
                m_silent = true;
                m_session.stop();
            });
        if (m_options.dropAfter >= 0)
            QTimer::singleShot(int(m_options.dropAfter * 1000), this, [this] {
                leaveSession();
                dropLink();
            });
        if (m_options.printAfter >= 0)
            QTimer::singleShot(int(m_options.printAfter * 1000), this, [this] {
                // The session may have ended before the time is up, and a print job makes no sense
                // in command mode.
                if (m_mode == Mode::HmlSession && !m_silent)
                    m_session.sendPrintJob(
                        CallLogLines(m_options.printLines, QDateTime::currentDateTimeUtc()));
            });
        if (m_options.shutdownAfter >= 0)
            QTimer::singleShot(int(m_options.shutdownAfter * 1000), this, [this] {
                if (m_mode != Mode::HmlSession)
                    return;
                // The packet goes out before the session is left, so it follows the last screen
                // output.
                send(HmlPacket("<Shutdown>"));
                leaveSession();
            });
    }
    m_session.start();
    // A silent unit still takes commands and can get here; stopping the session keeps it from
    // streaming for nothing.
    if (m_silent)
        m_session.stop();
}

void SimUnit::leaveSession()
{
    m_mode = Mode::Command;
    m_session.stop();
    m_tracer.stop();
    // The Ctrl-X that ended the session does not reach receiveCommandByte(), so the next start is
    // marked as a new attempt here.
    m_cancelSinceStart = true;
}

} // namespace orvel::modemsim
