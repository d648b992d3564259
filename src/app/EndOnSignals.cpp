/*
 * Carries a signal out of its handler into the event loop over a socket pair: the handler writes
 * the signal's number as one byte, and a notifier on the other end reads it and ends the loop. The
 * descriptors are global because a handler is given no object to work on.
 */
#include "app/EndOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvel {

namespace {

constexpr std::array Handled{SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};

// All a signal handler may safely do: hand the number to the event loop.
void onSignal(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    // This end does not block, so a full buffer loses the byte instead of hanging the program
    // inside the handler.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
}

} // namespace

EndOnSignals::EndOnSignals(QObject *parent) : QObject(parent)
{
    // With another instance alive, m_notifier stays null and the destructor leaves that instance's
    // handlers and descriptors alone.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        if (::read(g_pipe[0], &number, 1) != 1)
            return;
        m_received = number;
        // SIGTERM, number 15, gives exit status 143.
        QCoreApplication::exit(128 + number);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Handled)
        ::sigaction(signal, &action, nullptr);
}

EndOnSignals::~EndOnSignals()
{
    if (!m_notifier)
        return;
    // The handlers go first, so that none writes to a descriptor already closed.
    for (const int signal : Handled)
        ::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace orvel
