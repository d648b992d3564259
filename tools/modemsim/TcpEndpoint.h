#pragma once
// LAN access to the simulated unit: a TCP server on the loopback address. Each
// connection gets a unit of its own, as the real server starts one dialogue
// per connection.

#include "modemsim/SimOptions.h"

#include <QObject>
#include <QTcpServer>

#include <functional>

namespace orvel::modemsim {

class SimUnit;

class TcpEndpoint : public QObject
{
    Q_OBJECT

public:
    explicit TcpEndpoint(const SimOptions &options, QObject *parent = nullptr);

    // Listens on 127.0.0.1 (port 0: any free port). Returns false with errorString().
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    // The unit of the newest connection (nullptr before the first).
    SimUnit *currentUnit() const { return m_current; }
    int connectionCount() const { return m_connections; }

    // Called for every new unit, so that callers can extend its dialogues.
    std::function<void(SimUnit &)> onNewUnit;

private:
    void onNewConnection();

    SimOptions m_options;
    QTcpServer m_server;
    SimUnit *m_current = nullptr;
    int m_connections = 0;
};

} // namespace orvel::modemsim
