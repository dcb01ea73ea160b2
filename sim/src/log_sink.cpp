#include "log_sink.h"

#include <QTcpServer>
#include <QTcpSocket>

LogSink::LogSink(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LogSink::onNewConnection);
}

bool LogSink::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 LogSink::port() const
{
    return m_server->serverPort();
}

void LogSink::clear()
{
    m_lines.clear();
    m_raw.clear();
}

void LogSink::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (m_pending.contains(socket))
                m_pending[socket] += socket->readAll();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
        // A peer that closed before we got to it has already said all it will.
        if (socket->state() != QAbstractSocket::ConnectedState)
            finish(socket);
    }
}

void LogSink::finish(QTcpSocket *socket)
{
    if (!m_pending.contains(socket))
        return;
    QByteArray bytes = m_pending.take(socket) + socket->readAll();
    socket->deleteLater();
    m_raw << bytes;
    // Lines end with CR LF only; a lone LF inside one is the sender's and stays visible.
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf("\r\n");
        const QByteArray line = end < 0 ? bytes : bytes.left(end);
        bytes.remove(0, end < 0 ? bytes.size() : end + 2);
        const QString text = QString::fromUtf8(line);
        m_lines << text;
        emit lineReceived(text);
    }
}
