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

    /// How the listener treats new connections, for fault tests: `refuse` stops listening (the
    /// peer gets "connection refused"), `swallow` stops accepting, so connections pile up in the
    /// kernel's queue and, once it is full, hang; `normal` takes them all again (the queued ones too).
    /// `jam` is `swallow` whose queued connections are dropped unread when the mode changes: a
    /// printer that took the job's connection and never printed it.
    enum class Mode { normal, refuse, swallow, jam };
    /// False when listening again on the same port failed.
    bool setMode(Mode mode);
    Mode mode() const { return m_mode; }

signals:
    void connectionClosed(const QByteArray &bytes);

private:
    void onNewConnection();
    void finish(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QHostAddress m_address;
    quint16 m_port = 0;
    Mode m_mode = Mode::normal;
    QHash<QTcpSocket *, QByteArray> m_pending;
};
