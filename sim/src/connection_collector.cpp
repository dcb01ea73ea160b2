#include "connection_collector.h"

#include <QTcpServer>
#include <QTcpSocket>

ConnectionCollector::ConnectionCollector(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ConnectionCollector::onNewConnection);
}

bool ConnectionCollector::listen(const QHostAddress &address, quint16 port)
{
    if (!m_server->listen(address, port))
        return false;
    m_address = address;
    m_port = m_server->serverPort();
    return true;
}

bool ConnectionCollector::setMode(Mode mode)
{
    // Closing the listener resets every connection still in the kernel's queue.
    if (m_mode == Mode::jam && mode != Mode::jam)
        m_server->close();
    m_mode = mode;
    switch (mode) {
    case Mode::refuse:
        m_server->close();
        return true;
    case Mode::swallow:
    case Mode::jam:
        if (!m_server->isListening() && !m_server->listen(m_address, m_port))
            return false;
        m_server->pauseAccepting();
        return true;
    case Mode::normal:
        if (!m_server->isListening() && !m_server->listen(m_address, m_port))
            return false;
        m_server->resumeAccepting();
        return true;
    }
    return false;
}

quint16 ConnectionCollector::port() const
{
    return m_server->serverPort();
}

void ConnectionCollector::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (m_pending.contains(socket))
                m_pending[socket] += socket->readAll();
        });
        // A sender that only shuts its writing side (as CUPS' socket backend does) also ends
        // here: Qt reports the end of input as a disconnect.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
        // A peer that closed before we got to it has already said all it will.
        if (socket->state() != QAbstractSocket::ConnectedState)
            finish(socket);
    }
}

void ConnectionCollector::finish(QTcpSocket *socket)
{
    if (!m_pending.contains(socket))
        return;
    const QByteArray bytes = m_pending.take(socket) + socket->readAll();
    socket->deleteLater();
    emit connectionClosed(bytes);
}
