#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTcpSocket;

/// A TCP listener that hands over everything each connection sent, once the peer closes.
class ConnectionCollector : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionCollector(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;

signals:
    void connectionClosed(const QByteArray &bytes);

private:
    void onNewConnection();
    void finish(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_pending;
};
