#include "printer_port.h"

#include <QTcpServer>
#include <QTcpSocket>

PrinterPort::PrinterPort(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &PrinterPort::onNewConnection);
}

bool PrinterPort::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 PrinterPort::port() const
{
    return m_server->serverPort();
}

void PrinterPort::clear()
{
    m_jobs.clear();
}

void PrinterPort::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (m_pending.contains(socket))
                m_pending[socket] += socket->readAll();
        });
        // A sender that only shuts its writing side (as CUPS' socket backend does)
        // also ends here: Qt reports the end of input as a disconnect.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
        if (socket->state() != QAbstractSocket::ConnectedState)
            finish(socket);
    }
}

void PrinterPort::finish(QTcpSocket *socket)
{
    if (!m_pending.contains(socket))
        return;
    const QByteArray job = m_pending.take(socket) + socket->readAll();
    socket->deleteLater();
    // A status probe that connects and sends nothing is not a job.
    if (job.isEmpty())
        return;
    m_jobs << job;
    emit jobReceived(job);
}
