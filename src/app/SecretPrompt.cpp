#include "app/SecretPrompt.h"

#include "base/Secrets.h"

#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <string>
#include <utility>

#include <termios.h>
#include <unistd.h>

namespace orvel {

namespace {

// The signals that end the program while it waits at the prompt (Ctrl-C,
// Ctrl-\, a kill, a closed terminal window). Each of them must first give
// the operator's terminal its echo back.
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// State the signal handler reads; set up before echo goes off.
termios g_terminal{};
volatile sig_atomic_t g_echoOff = 0;
struct sigaction g_previous[std::size(EndingSignals)];
bool g_caught[std::size(EndingSignals)] = {};

extern "C" void restoreEchoAndEnd(int signal)
{
    if (g_echoOff != 0) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal);
        g_echoOff = 0;
    }
    // The signal then does what it would have done without the prompt: it
    // is raised again under the handling it had before, and arrives as soon
    // as this handler returns.
    for (size_t i = 0; i < std::size(EndingSignals); ++i) {
        if (EndingSignals[i] == signal)
            ::sigaction(signal, &g_previous[i], nullptr);
    }
    ::raise(signal);
}

// Echo off on the terminal for as long as it lives. Every way out puts the
// terminal back as it was: the end of the line or of the input (the
// destructor), and the signals that end the program (their handler).
class QuietTerminal
{
public:
    QuietTerminal()
    {
        if (::tcgetattr(STDIN_FILENO, &g_terminal) != 0)
            return;
        for (size_t i = 0; i < std::size(EndingSignals); ++i) {
            struct sigaction previous
            {
            };
            ::sigaction(EndingSignals[i], nullptr, &previous);
            // A signal the program ignores ends nothing: it stays ignored.
            if (previous.sa_handler == SIG_IGN)
                continue;
            struct sigaction restore
            {
            };
            restore.sa_handler = restoreEchoAndEnd;
            ::sigemptyset(&restore.sa_mask);
            for (const int other : EndingSignals)
                ::sigaddset(&restore.sa_mask, other);
            g_caught[i] = ::sigaction(EndingSignals[i], &restore, &g_previous[i]) == 0;
        }
        termios quiet = g_terminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        g_echoOff = 1;
        m_active = true;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~QuietTerminal()
    {
        if (!m_active)
            return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminal);
        g_echoOff = 0;
        for (size_t i = 0; i < std::size(EndingSignals); ++i) {
            if (std::exchange(g_caught[i], false))
                ::sigaction(EndingSignals[i], &g_previous[i], nullptr);
        }
    }
    QuietTerminal(const QuietTerminal &) = delete;
    QuietTerminal &operator=(const QuietTerminal &) = delete;

private:
    bool m_active = false;
};

// One line from standard input, read byte by byte from the descriptor: the
// C library's input buffer would keep a copy of the secret that no one
// wipes. False at the end of the input before any byte.
bool readLine(std::string &line)
{
    bool got = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return got;
        got = true;
        if (c == '\n')
            return true;
        line.push_back(c);
    }
}

} // namespace

std::optional<QString> ReadOwnerPassword(QTextStream &prompt)
{
    return ReadSecret(prompt, QStringLiteral("Owner password: "));
}

std::optional<QString> ReadSecret(QTextStream &prompt, const QString &label)
{
    // From here on the process holds a secret until it ends.
    KeepSecretsOutOfCoreDumps();
    std::string line;
    // Room for any password typed, so that the line never moves and leaves
    // a copy behind in freed memory.
    line.reserve(1024);
    bool got = false;
    if (::isatty(STDIN_FILENO) == 1) {
        prompt << label << Qt::flush;
        {
            QuietTerminal quiet;
            got = readLine(line);
        }
        prompt << Qt::endl;
    } else {
        got = readLine(line);
    }
    if (!got) {
        WipeSecret(line);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::optional<QString> secret = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    WipeSecret(line);
    return secret;
}

} // namespace orvel
