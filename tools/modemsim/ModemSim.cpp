#include "modemsim/ModemSim.h"

namespace orvel::modemsim {

ModemSim::ModemSim(const SimOptions &options, QObject *parent) : QObject(parent), m_options(options) {}

bool ModemSim::openPty(const QString &linkPath)
{
    m_pty = std::make_unique<PtyEndpoint>();
    if (!m_pty->open(linkPath)) {
        m_error = m_pty->errorString();
        m_pty.reset();
        return false;
    }
    m_serialUnit = std::make_unique<SimUnit>(m_options);
    connect(m_pty.get(), &PtyEndpoint::received, m_serialUnit.get(), &SimUnit::receive);
    connect(m_serialUnit.get(), &SimUnit::transmit, m_pty.get(), &PtyEndpoint::write);
    connect(m_serialUnit.get(), &SimUnit::hangUp, m_pty.get(), &PtyEndpoint::hangUp);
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

} // namespace orvel::modemsim
