/*
 * Carries bytes between a pseudo-terminal's master side and Qt signals without blocking the event
 * loop. A read notifier drains what arrives into received(), while outgoing bytes queue up and a
 * write notifier resumes them when the line was full. Failed opens, the destructor and callers all
 * end in hangUp(), which returns the object to its closed state.
 */
#include "modemsim/PtyEndpoint.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace orvel::modemsim {

PtyEndpoint::PtyEndpoint(QObject *parent) : QObject(parent) {}

PtyEndpoint::~PtyEndpoint()
{
    hangUp();
}

bool PtyEndpoint::open(const QString &linkPath)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        // Taken before hangUp(), whose own system calls may change errno.
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        hangUp();
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        hangUp();
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveHold >= 0) {
        // Raw line: no echo, no CR/LF translation, until the terminal sets its own.
        termios tio{};
        if (::tcgetattr(m_slaveHold, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_slaveHold, TCSANOW, &tio);
        }
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    if (!linkPath.isEmpty()) {
        // A link cannot be made over an existing path, so the old one goes first.
        QFile::remove(linkPath);
        if (!QFile::link(m_slavePath, linkPath)) {
            m_error = QStringLiteral("cannot create the link %1").arg(linkPath);
            hangUp();
            return false;
        }
        // Set only once the link exists, so hangUp() removes no path that open() failed to link.
        m_linkPath = linkPath;
    }

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyEndpoint::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // Enabled only while bytes wait: a line with room would otherwise wake the event loop
    // continually.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyEndpoint::flushPending);
    return true;
}

void PtyEndpoint::onReadable()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            emit received(QByteArray(buf, n));
            if (m_master < 0)
                return; // hung up by a handler
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // EAGAIN: drained
    }
}

void PtyEndpoint::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    // New bytes join behind those still waiting, which keeps their order.
    m_pending += bytes;
    flushPending();
}

void PtyEndpoint::flushPending()
{
    while (!m_pending.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            // A write may take only part: if 4 of 10 bytes go, the other 6 stay at the front for
            // the next round.
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // the line is full: go on when it drains
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pending.isEmpty());
}

void PtyEndpoint::hangUp()
{
    // The notifiers go before the descriptor they watch is closed. Each member is reset, so a
    // second call, or one after a half-finished open(), does no harm.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    m_slaveHold = -1;
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    m_pending.clear();
    // The path goes with the device, as an unplugged adapter's does. A link
    // left behind would lead a terminal that retries it to whatever
    // pseudo-terminal is given that number next, another program's.
    if (!m_linkPath.isEmpty())
        QFile::remove(std::exchange(m_linkPath, {}));
}

} // namespace orvel::modemsim
