#pragma once
// LAN access to the front end: a TCP server on the loopback address, separate
// from the unit's own port. Each connection gets a front end of its own
// (SimFrontEnd), which greets it with the login prompt; all of them share the
// same four units.

#include "modemsim/SimOptions.h"

#include <QList>
#include <QObject>
#include <QTcpServer>

namespace orvel::modemsim {

class FrontUnits;
class SimFrontEnd;

class FrontTcpEndpoint : public QObject
{
    Q_OBJECT

public:
    FrontTcpEndpoint(FrontUnits &units, const SimOptions &options, QObject *parent = nullptr);

    // Listens on 127.0.0.1 (port 0: any free port). Returns false with errorString().
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    int connectionCount() const { return m_connections; }
    // The front ends of the connections still open, the oldest first.
    const QList<SimFrontEnd *> &frontEnds() const { return m_open; }

private:
    void onNewConnection();

    FrontUnits &m_units;
    SimOptions m_options;
    int m_connections = 0;
    // Before the server: its connections, and their front ends, go first
    // and take themselves off this list as they go.
    QList<SimFrontEnd *> m_open;
    QTcpServer m_server;
};

} // namespace orvel::modemsim
