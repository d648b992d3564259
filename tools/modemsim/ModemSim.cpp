/*
 * Builds the endpoints and units on demand and joins them by signals: bytes received on the
 * pseudo-terminal go to a lone unit or a front end, and what that transmits goes back. The
 * pseudo-terminal's front end and the TCP front ends share one set of units, while the lone unit
 * stands apart. An endpoint that fails to open leaves its error text behind and is dropped.
 */
#include "modemsim/ModemSim.h"

namespace orvel::modemsim {

ModemSim::ModemSim(const SimOptions &options, QObject *parent) : QObject(parent), m_options(options) {}

ModemSim::~ModemSim() = default;

FrontUnits &ModemSim::ensureFrontUnits()
{
    if (!m_frontUnits)
        m_frontUnits = std::make_unique<FrontUnits>(m_options);
    return *m_frontUnits;
}

bool ModemSim::openPty(const QString &linkPath)
{
    m_pty = std::make_unique<PtyEndpoint>();
    if (!m_pty->open(linkPath)) {
        m_error = m_pty->errorString();
        m_pty.reset();
        return false;
    }
    // Made only once the pseudo-terminal is open, so after a failure plugPty() finds neither and
    // starts afresh through openPty().
    if (m_options.frontOnPty)
        m_ptyFront =
            std::make_unique<SimFrontEnd>(ensureFrontUnits(), m_options, SimFrontEnd::Carrier::Serial);
    else
        m_serialUnit = std::make_unique<SimUnit>(m_options);
    attachPty();
    return true;
}

void ModemSim::attachPty()
{
    if (m_ptyFront) {
        connect(m_pty.get(), &PtyEndpoint::received, m_ptyFront.get(), &SimFrontEnd::receive);
        connect(m_ptyFront.get(), &SimFrontEnd::transmit, m_pty.get(), &PtyEndpoint::write);
        return;
    }
    connect(m_pty.get(), &PtyEndpoint::received, m_serialUnit.get(), &SimUnit::receive);
    connect(m_serialUnit.get(), &SimUnit::transmit, m_pty.get(), &PtyEndpoint::write);
    connect(m_serialUnit.get(), &SimUnit::hangUp, m_pty.get(), &PtyEndpoint::hangUp);
}

void ModemSim::pullPty()
{
    // The closed endpoint object stays, and its write() drops what the unit still sends.
    if (m_pty)
        m_pty->hangUp();
}

bool ModemSim::plugPty(const QString &linkPath)
{
    if (!m_serialUnit && !m_ptyFront)
        return openPty(linkPath);
    // What the unit sends meanwhile goes nowhere, as into a pulled cable.
    auto pty = std::make_unique<PtyEndpoint>();
    if (!pty->open(linkPath)) {
        m_error = pty->errorString();
        return false;
    }
    // Destroys the old endpoint and its connections, so attachPty() joins nothing twice. Call
    // pullPty() first: an endpoint still open would remove the new link at the same path as it
    // goes.
    m_pty = std::move(pty);
    attachPty();
    return true;
}

bool ModemSim::listenTcp(quint16 port)
{
    m_tcp = std::make_unique<TcpEndpoint>(m_options);
    if (!m_tcp->listen(port)) {
        m_error = m_tcp->errorString();
        m_tcp.reset();
        return false;
    }
    return true;
}

bool ModemSim::listenFrontTcp(quint16 port)
{
    m_frontTcp = std::make_unique<FrontTcpEndpoint>(ensureFrontUnits(), m_options);
    if (!m_frontTcp->listen(port)) {
        m_error = m_frontTcp->errorString();
        m_frontTcp.reset();
        return false;
    }
    return true;
}

} // namespace orvel::modemsim
