#pragma once

#include "core/messaging/amqp_connection_settings.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <atomic>

class QThread;

/// The long-lived listening connection, run on a thread of its own.
///
/// The worker connects, declares the exchange and a private queue, binds it with one key and
/// consumes with automatic acknowledgement. It polls in short slices so that `stop` is honoured
/// and heartbeats are served. Deliveries and the end of the connection reach the thread that
/// owns this object as queued signals, one at a time and in arrival order.
class AmqpListener : public QObject
{
    Q_OBJECT

public:
    AmqpListener(const AmqpConnectionSettings &settings, const QString &exchange, const QString &bindingKey,
                 QObject *parent = nullptr);
    /// Stops the worker and waits for it; delete only once `isFinished` (see `retire`).
    ~AmqpListener() override;

    /// Starts the worker. The result is "" once the consumer runs, else the reason it could not start.
    QFuture<QString> start();
    /// Asks the worker to close its connection; returns at once.
    void stop();
    /// Stops the worker and deletes this object as soon as the worker has ended.
    void retire();
    /// Waits up to `ms` for the worker to end; true when it has.
    bool wait(int ms);
    bool isFinished() const;

    const QString &bindingKey() const { return m_bindingKey; }

signals:
    void delivered(const QByteArray &body, const QString &routingKey);
    /// The consumer ended on its own after it had started (broker gone, connection closed).
    void failed(const QString &error);

private:
    void run();

    AmqpConnectionSettings m_settings;
    QString m_exchange;
    QString m_bindingKey;
    QPromise<QString> m_started;
    std::atomic_bool m_stop { false };
    bool m_retired = false;
    QThread *m_thread = nullptr;
};
