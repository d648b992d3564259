#pragma once
// The simulated modem unit as tests and the demo use it: one unit behind a
// pseudo-terminal and/or a loopback TCP server.

#include "modemsim/PtyEndpoint.h"
#include "modemsim/SimOptions.h"
#include "modemsim/SimUnit.h"
#include "modemsim/TcpEndpoint.h"

#include <QObject>

#include <memory>

namespace orvel::modemsim {

class ModemSim : public QObject
{
    Q_OBJECT

public:
    explicit ModemSim(const SimOptions &options, QObject *parent = nullptr);

    // Serial access. Returns false with errorString().
    bool openPty(const QString &linkPath = {});
    // LAN access on 127.0.0.1 (port 0: any free port).
    bool listenTcp(quint16 port = 0);

    PtyEndpoint *pty() const { return m_pty.get(); }
    TcpEndpoint *tcp() const { return m_tcp.get(); }
    // The unit behind the pseudo-terminal.
    SimUnit *serialUnit() const { return m_serialUnit.get(); }
    QString errorString() const { return m_error; }

private:
    SimOptions m_options;
    std::unique_ptr<SimUnit> m_serialUnit;
    std::unique_ptr<PtyEndpoint> m_pty;
    std::unique_ptr<TcpEndpoint> m_tcp;
    QString m_error;
};

} // namespace orvel::modemsim
