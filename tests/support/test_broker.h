#pragma once

#include "core/settings/app_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <amqp.h>

#include <optional>

/// The private RabbitMQ node that scripts/lib/peer_rabbitmq.sh starts for the tests.
class TestBroker
{
public:
    /// "" when the node's environment is present, else why the tests cannot use it.
    static QString unavailableReason();
    /// Settings that reach the node; `exchange` as given.
    static RabbitSettings rabbitSettings(const QString &exchange);
    /// Runs the node's rabbitmqctl wrapper, e.g. {"stop_app"}; true when it succeeded.
    static bool ctl(const QStringList &arguments, QString *output = nullptr);
};

/// A plain rabbitmq-c client standing where Quillon-Mobile or another station would: it publishes
/// raw bodies and consumes what the station sends. Blocking; every failure throws std::runtime_error.
class RawAmqpPeer
{
public:
    struct Message {
        QString routingKey;
        QByteArray body;
    };

    /// Connects to the test node, in `virtualHost` (the test virtual host when empty).
    explicit RawAmqpPeer(const QString &virtualHost = {});
    ~RawAmqpPeer();
    RawAmqpPeer(const RawAmqpPeer &) = delete;
    RawAmqpPeer &operator=(const RawAmqpPeer &) = delete;

    void declareExchange(const QString &exchange);
    /// Binds a fresh private queue with `key` and consumes it; do this before the message is sent.
    void listen(const QString &exchange, const QString &key);
    void publish(const QString &exchange, const QString &routingKey, const QByteArray &body);
    /// The next message on the queue of `listen`, or nothing after `timeoutMs`.
    std::optional<Message> next(int timeoutMs);

private:
    void check(const char *what);

    amqp_connection_state_t m_state = nullptr;
};
