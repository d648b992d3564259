/*
 * Accepts loopback connections and ties a fresh unit to each socket, passing bytes both ways until
 * the socket's end deletes both.
 */
#include "modemsim/TcpEndpoint.h"

#include "modemsim/SimUnit.h"

#include <QTcpSocket>

namespace orvel::modemsim {

TcpEndpoint::TcpEndpoint(const SimOptions &options, QObject *parent) : QObject(parent), m_options(options)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpEndpoint::onNewConnection);
}

bool TcpEndpoint::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void TcpEndpoint::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        // The socket owns the unit.
        auto *unit = new SimUnit(m_options, socket);
        m_current = unit;
        connect(socket, &QTcpSocket::readyRead, unit, [socket, unit] { unit->receive(socket->readAll()); });
        connect(unit, &SimUnit::transmit, socket, [socket](const QByteArray &b) { socket->write(b); });
        connect(unit, &SimUnit::hangUp, socket, &QTcpSocket::abort);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, unit] {
            // A newer connection may have taken m_current over by then; it must stay.
            if (m_current == unit)
                m_current = nullptr;
        });
        // Called after the wiring, so the callback can already send.
        if (onNewUnit)
            onNewUnit(*unit);
    }
}

} // namespace orvel::modemsim
