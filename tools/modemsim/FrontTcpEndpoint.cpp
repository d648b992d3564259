#include "modemsim/FrontTcpEndpoint.h"

#include "modemsim/SimFrontEnd.h"

#include <QTcpSocket>

namespace orvel::modemsim {

FrontTcpEndpoint::FrontTcpEndpoint(FrontUnits &units, const SimOptions &options, QObject *parent)
    : QObject(parent), m_units(units), m_options(options)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FrontTcpEndpoint::onNewConnection);
}

bool FrontTcpEndpoint::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void FrontTcpEndpoint::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        auto *fe = new SimFrontEnd(m_units, m_options, SimFrontEnd::Carrier::Tcp, socket);
        m_open.append(fe);
        connect(socket, &QTcpSocket::readyRead, fe, [socket, fe] { fe->receive(socket->readAll()); });
        connect(fe, &SimFrontEnd::transmit, socket, [socket](const QByteArray &b) { socket->write(b); });
        // Queued: the front end that takes the unit away is still answering
        // its own client when this one is cut off.
        connect(fe, &SimFrontEnd::hangUp, socket, &QTcpSocket::abort, Qt::QueuedConnection);
        // The unit is free as soon as the client is gone.
        connect(socket, &QTcpSocket::disconnected, fe, &SimFrontEnd::carrierLost);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(fe, &QObject::destroyed, this, [this, fe] { m_open.removeOne(fe); });
        fe->start();
    }
}

} // namespace orvel::modemsim
