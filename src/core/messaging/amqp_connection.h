#pragma once

#include "core/messaging/amqp_connection_settings.h"

#include <QByteArray>
#include <QString>

#include <amqp.h>

#include <atomic>

/// One blocking AMQP 0-9-1 connection with one channel, over rabbitmq-c.
///
/// rabbitmq-c blocks and its connection state is not thread-safe, so an object of this class is
/// created, used and destroyed on one worker thread and never touches the UI thread. Every
/// failure is thrown as `AmqpException`.
class AmqpConnection
{
public:
    /// Connects and logs in, trying up to `settings.maxAttempts` times. `stop` (may be null) cuts
    /// the attempts short; the heartbeat (seconds, 0 = none) lets a silent broker be noticed.
    AmqpConnection(const AmqpConnectionSettings &settings, const std::atomic_bool *stop, int heartbeatSeconds = 0);
    ~AmqpConnection();

    AmqpConnection(const AmqpConnection &) = delete;
    AmqpConnection &operator=(const AmqpConnection &) = delete;

    void openChannel();
    /// A durable topic exchange, declared (not passively) and confirmed by the broker.
    void declareExchange(const QString &exchange);
    /// A server-named, exclusive, non-durable queue; returns its name.
    QString declarePrivateQueue();
    void bindQueue(const QString &queue, const QString &exchange, const QString &routingKey);
    /// Starts consuming with automatic acknowledgement.
    void consume(const QString &queue);
    /// Publishes without properties, not mandatory, not immediate.
    void publish(const QString &exchange, const QString &routingKey, const QByteArray &body);

    /// Waits up to `timeoutMs` for one delivery. Returns false when none came; throws when the
    /// broker closed the channel or connection, or the connection died.
    bool waitDelivery(int timeoutMs, QByteArray &body, QString &routingKey);

    /// Closes channel and connection, confirmed by the broker; throws when the broker reports a
    /// failure on the way out (e.g. a publish it refused).
    void close();

    /// True from a successful login until the connection is closed, by either side.
    bool isOpen() const { return m_connectionOpen; }

private:
    void connectOnce(int heartbeatSeconds);
    void check(const amqp_rpc_reply_t &reply, const QString &context);
    void discard();

    AmqpConnectionSettings m_settings;
    amqp_connection_state_t m_state = nullptr;
    bool m_connectionOpen = false;
    bool m_channelOpen = false;
};
