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
    /// "normal", or "jam": connections are taken and held, their jobs never printed (and dropped
    /// once the printer runs normally again). "" on success, else why not.
    QString setMode(const QString &mode);
    QString mode() const;

signals:
    void jobReceived(const QByteArray &job);

private:
    void receive(const QByteArray &job);

    ConnectionCollector *m_collector = nullptr;
    QList<QByteArray> m_jobs;
};
