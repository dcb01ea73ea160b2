#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

class ConnectionCollector;

/// The hosted log's receiving end: the station opens one TCP connection per
/// line, writes "...\r\n" and closes.
class LogSink : public QObject
{
    Q_OBJECT
public:
    explicit LogSink(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    /// Every line received, without its CR LF, in arrival order. Bytes left
    /// without a CR LF when a connection closes count as a line too.
    QStringList lines() const { return m_lines; }
    /// Each closed connection's bytes exactly as received, to see terminators.
    QList<QByteArray> rawConnections() const { return m_raw; }
    void clear();
    /// "normal", "refuse" or "swallow" (see ConnectionCollector::Mode); "" when done, else why not.
    QString setMode(const QString &mode);
    QString mode() const;

signals:
    void lineReceived(const QString &line);

private:
    void receive(QByteArray bytes);

    ConnectionCollector *m_collector = nullptr;
    QStringList m_lines;
    QList<QByteArray> m_raw;
};
