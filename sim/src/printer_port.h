#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class ConnectionCollector;

/// A label printer's raw port (what port 9100 is on a Zebra): everything a
/// connection sends until the peer closes is one job.
class PrinterPort : public QObject
{
    Q_OBJECT
public:
    explicit PrinterPort(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QList<QByteArray> jobs() const { return m_jobs; }
    void clear();

signals:
    void jobReceived(const QByteArray &job);

private:
    void receive(const QByteArray &job);

    ConnectionCollector *m_collector = nullptr;
    QList<QByteArray> m_jobs;
};
