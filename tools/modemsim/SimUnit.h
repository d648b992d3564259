#pragma once
// The simulated modem unit's side of the dialogue, independent of the carrier:
// bytes in through receive(), bytes out through transmit(). The unit is in one
// mode at a time; each mode handles the bytes it gets. Command mode reads AT
// command lines from a table of handlers, so that new dialogues register their
// commands; the screen session (SimSession) streams HML and takes the keys;
// the configuration interface (SimConfig) answers its short commands; the
// software loader (SimLoader) takes a new installation byte by byte.
//
// With a line rate, what arrives waits in the unit's input line and is taken
// in no faster than that rate, and what the unit sends goes out no faster
// either (LinePacer), in every mode.

#include "modemsim/LinePacer.h"
#include "modemsim/SimConfig.h"
#include "modemsim/SimLoader.h"
#include "modemsim/SimOptions.h"
#include "modemsim/SimSession.h"
#include "modemsim/SimTestMode.h"
#include "modemsim/SimTracer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace orvel::modemsim {

class SimUnit : public QObject
{
    Q_OBJECT

public:
    // The longest command line the unit takes, its line end not counted; a
    // longer one is refused whole.
    static constexpr qsizetype MaxLineBytes = 4096;

    enum class Mode
    {
        Command,
        HmlSession,
        Test,
        Config,
        Load
    };

    // A command handler gets the whole line as received (without CR/LF).
    using CommandHandler = std::function<void(const QByteArray &line)>;

    explicit SimUnit(const SimOptions &options, QObject *parent = nullptr);

    const SimOptions &options() const { return m_options; }
    Mode mode() const { return m_mode; }
    // Everything taken in so far, in order (with a line rate, what has come
    // through the input line; the rest waits in inputLine()).
    const QByteArray &received() const { return m_received; }
    void clearReceived() { m_received.clear(); }
    bool isSilent() const { return m_silent; }
    // The unit stops answering, or answers again (switched off and on).
    void setSilent(bool silent) { m_silent = silent; }
    int startAttempts() const { return m_startAttempts; }
    SimSession &session() { return m_session; }
    SimTracer &tracer() { return m_tracer; }
    const SimTestMode &testMode() const { return m_testMode; }
    // The configuration interface: the device table, the level.
    SimConfig &config() { return m_config; }
    const SimConfig &config() const { return m_config; }
    // The software loader and its record of the last load.
    const SimLoader &loader() const { return m_loader; }
    // The line each way (see SimOptions::lineRate).
    const LinePacer &inputLine() const { return m_inputLine; }
    const LinePacer &outputLine() const { return m_outputLine; }
    // Between the restart command and restarted(): the unit takes nothing and
    // answers nothing.
    bool isRestarting() const { return m_restarting; }

    // Text of the unit's answer to the flood command: n bytes of lines.
    static QByteArray FloodText(qint64 n);

    // Registers a command: a line whose upper-cased text equals `command`
    // (or, with prefix set, begins with it) goes to the handler. A later
    // registration of the same command replaces the earlier one.
    void addCommand(const QByteArray &command, CommandHandler handler, bool prefix = false);

    // Bytes from the terminal, as they arrive on the carrier.
    void receive(const QByteArray &bytes);
    // The connection to the unit ended without the terminal saying goodbye
    // (the front end let go of it): nobody watches a screen session any
    // more, so it ends as with a cancel, and a half-typed line is dropped.
    void release();

    // Sends text to the terminal unless the unit is silent.
    void send(const QByteArray &bytes);
    // "\r\n" + text + "\r\n", the unit's way of answering a command.
    void answer(const QByteArray &text) { send("\r\n" + text + "\r\n"); }

signals:
    void transmit(const QByteArray &bytes);
    // The unit drops the connection (fault injection).
    void hangUp();
    // The unit is back after a restart, in command mode as after power-on.
    void restarted();

private:
    // Bytes the unit takes in from its input line.
    void takeIn(const QByteArray &bytes);
    void receiveCommandByte(char c);
    void runLine(const QByteArray &line);
    void startSession();
    void leaveSession();
    void installStandardCommands();
    void runTestLine(const QByteArray &line);
    void runConfigLine(const QByteArray &line);
    // Sends a reply of the configuration interface, split when the fault asks.
    void sendReply(const QByteArrayList &pieces);
    void transmitNow(const QByteArray &bytes);
    void sendDelayed();
    void restart();
    // Hangs up once what the unit has sent is out.
    void dropLink();
    void lineSent(const QByteArray &bytes);
    // Takes the trace control characters out of session keys and acts on them.
    QByteArray takeTraceControls(QByteArrayView keys);

    struct Command
    {
        QByteArray text;
        CommandHandler handler;
        bool prefix;
    };

    SimOptions m_options;
    Mode m_mode = Mode::Command;
    std::vector<Command> m_commands;
    QByteArray m_line;
    QByteArray m_received;
    QFile m_log;
    QFile m_timedLog;
    QElapsedTimer m_started;
    bool m_echo = true;
    bool m_silent = false;
    bool m_lineTooLong = false;     // the line being received overflowed MaxLineBytes
    int m_writes = 0;               // device and phone book writes answered since power-on
    bool m_cancelSinceStart = true; // a start command after a cancel is a new attempt
    int m_startAttempts = 0;
    bool m_sessionEverStarted = false;
    SimSession m_session;
    SimTestMode m_testMode;
    SimTracer m_tracer;
    SimConfig m_config;
    SimLoader m_loader;
    bool m_restarting = false;
    LinePacer m_inputLine;
    LinePacer m_outputLine;
    bool m_hangUpDue = false;
    // Output held back behind the second piece of a split reply, so that
    // nothing overtakes it; sent one piece per tick of the timer.
    QByteArrayList m_delayed;
    QTimer m_delayTimer;
};

} // namespace orvel::modemsim
