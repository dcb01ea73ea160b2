/*
 * Reaches the test broker in two ways: its control command runs as a child process, and a peer
 * talks AMQP to it through blocking rabbitmq-c calls on one channel. Address and credentials come
 * from environment variables, so a test asks for the unavailable reason before it uses the
 * settings. A peer is connected and logged in once constructed. It has to listen before a message
 * is published, because its queue receives only what arrives after the binding.
 */
#include "test_broker.h"

#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>

#include <amqp_tcp_socket.h>

#include <stdexcept>
#include <string>

namespace {

// AMQP keeps channel 0 for the connection itself, so the peer's channel is 1.
constexpr amqp_channel_t kChannel = 1;

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// Borrows the array's buffer without copying. The array must outlive the call that uses the
// result, which is why callers keep named locals instead of passing temporaries.
amqp_bytes_t bytesOf(const QByteArray &data)
{
    return amqp_bytes_t { size_t(data.size()), const_cast<char *>(data.constData()) };
}

} // namespace

QString TestBroker::unavailableReason()
{
    for (const char *name : { "QUILLON_TEST_AMQP_PORT", "QUILLON_TEST_AMQP_HOST", "QUILLON_TEST_AMQP_USER",
                              "QUILLON_TEST_AMQP_PASSWORD", "QUILLON_TEST_AMQP_VHOST" }) {
        // A variable set to an empty value counts as unset, and the first one found is the one
        // named. The control command is not in the list; `ctl` checks for it itself.
        if (env(name).isEmpty())
            return QStringLiteral("RabbitMQ test broker not available (%1 unset)").arg(QLatin1String(name));
    }
    return {};
}

RabbitSettings TestBroker::rabbitSettings(const QString &exchange)
{
    RabbitSettings rabbit;
    rabbit.host = env("QUILLON_TEST_AMQP_HOST");
    rabbit.port = env("QUILLON_TEST_AMQP_PORT").toInt();
    rabbit.virtualHost = env("QUILLON_TEST_AMQP_VHOST");
    rabbit.username = env("QUILLON_TEST_AMQP_USER");
    rabbit.password = env("QUILLON_TEST_AMQP_PASSWORD");
    rabbit.exchange = exchange;
    return rabbit;
}

bool TestBroker::ctl(const QStringList &arguments, QString *output)
{
    const QString program = env("QUILLON_TEST_AMQP_CTL");
    if (program.isEmpty()) {
        if (output)
            *output = QStringLiteral("QUILLON_TEST_AMQP_CTL unset");
        return false;
    }
    QProcess process;
    // Error output is merged in, so the text handed back also holds the reason for a failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False when the program does not start or is still running after two minutes.
    const bool finished = process.waitForFinished(120000);
    const QString said = QString::fromUtf8(process.readAll());
    if (output)
        *output = said;
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    const bool done = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // A control command that fails says why in the test's output, whether or not the caller reads it.
    if (!done)
        qWarning().noquote() << "rabbitmqctl" << arguments.join(QLatin1Char(' ')) << "failed:" << said.trimmed();
    return done;
}

RawAmqpPeer::RawAmqpPeer(const QString &virtualHost)
{
    RabbitSettings rabbit = TestBroker::rabbitSettings(QString());
    if (!virtualHost.isEmpty())
        rabbit.virtualHost = virtualHost;
    m_state = amqp_new_connection();
    amqp_socket_t *socket = amqp_tcp_socket_new(m_state);
    timeval timeout { 5, 0 };
    const std::string host = rabbit.host.toStdString();
    if (!socket || amqp_socket_open_noblock(socket, host.c_str(), rabbit.port, &timeout) != AMQP_STATUS_OK)
        throw std::runtime_error("test peer cannot reach the RabbitMQ test broker");
    // The zero after the frame size turns heartbeats off, so the connection is not dropped while a
    // test does other work between calls.
    const amqp_rpc_reply_t login =
        amqp_login(m_state, rabbit.virtualHost.toStdString().c_str(), 0, AMQP_DEFAULT_FRAME_SIZE, 0,
                   AMQP_SASL_METHOD_PLAIN, rabbit.username.toStdString().c_str(), rabbit.password.toStdString().c_str());
    if (login.reply_type != AMQP_RESPONSE_NORMAL)
        throw std::runtime_error("test peer cannot log in to the RabbitMQ test broker");
    amqp_channel_open(m_state, kChannel);
    check("open channel");
}

RawAmqpPeer::~RawAmqpPeer()
{
    // Closes in the reverse order of opening. The replies are ignored, as a destructor must not
    // throw.
    amqp_channel_close(m_state, kChannel, AMQP_REPLY_SUCCESS);
    amqp_connection_close(m_state, AMQP_REPLY_SUCCESS);
    amqp_destroy_connection(m_state);
}

// Reads the outcome of the latest synchronous call on the connection, so it has to follow that
// call directly, before another one replaces the reply.
void RawAmqpPeer::check(const char *what)
{
    const amqp_rpc_reply_t reply = amqp_get_rpc_reply(m_state);
    if (reply.reply_type != AMQP_RESPONSE_NORMAL)
        throw std::runtime_error(std::string("test peer cannot ") + what);
}

void RawAmqpPeer::declareExchange(const QString &exchange)
{
    const QByteArray name = exchange.toUtf8();
    // Declares a durable topic exchange. Repeating this with the same properties is harmless; if
    // the exchange exists with others, the broker refuses and `check` throws.
    amqp_exchange_declare(m_state, kChannel, bytesOf(name), amqp_cstring_bytes("topic"), 0, 1, 0, 0, amqp_empty_table);
    check("declare the exchange");
}

void RawAmqpPeer::listen(const QString &exchange, const QString &key)
{
    declareExchange(exchange);
    // With an empty name the broker picks one. The queue is exclusive and auto-deleted, so it
    // disappears with this peer.
    const amqp_queue_declare_ok_t *ok = amqp_queue_declare(m_state, kChannel, amqp_empty_bytes, 0, 0, 1, 1, amqp_empty_table);
    check("declare a queue");
    // The reply lives in memory the library may reuse, so the name is copied for the calls below.
    // `check` has already thrown if there was no reply to read.
    const amqp_bytes_t queue = amqp_bytes_malloc_dup(ok->queue);
    const QByteArray e = exchange.toUtf8();
    const QByteArray k = key.toUtf8();
    amqp_queue_bind(m_state, kChannel, queue, bytesOf(e), bytesOf(k), amqp_empty_table);
    check("bind the queue");
    // Consumes without acknowledgement, so `next` has nothing to confirm.
    amqp_basic_consume(m_state, kChannel, queue, amqp_empty_bytes, 0, 1, 0, amqp_empty_table);
    check("consume");
    amqp_bytes_free(queue);
}

void RawAmqpPeer::publish(const QString &exchange, const QString &routingKey, const QByteArray &body)
{
    const QByteArray e = exchange.toUtf8();
    const QByteArray k = routingKey.toUtf8();
    // Publishing has no reply to check. The status says only that the message was sent; with no
    // queue bound for its key, the broker drops it.
    if (amqp_basic_publish(m_state, kChannel, bytesOf(e), bytesOf(k), 0, 0, nullptr, bytesOf(body)) != AMQP_STATUS_OK)
        throw std::runtime_error("test peer cannot publish");
}

std::optional<RawAmqpPeer::Message> RawAmqpPeer::next(int timeoutMs)
{
    amqp_maybe_release_buffers(m_state);
    amqp_envelope_t envelope {};
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
    timeval timeout { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
    const amqp_rpc_reply_t reply = amqp_consume_message(m_state, &envelope, &timeout, 0);
    if (reply.reply_type != AMQP_RESPONSE_NORMAL)
        return std::nullopt;
    // Both fields are deep copies, so the message stays valid after the envelope is destroyed.
    Message message {
        QString::fromUtf8(static_cast<const char *>(envelope.routing_key.bytes), int(envelope.routing_key.len)),
        QByteArray(static_cast<const char *>(envelope.message.body.bytes), qsizetype(envelope.message.body.len)),
    };
    amqp_destroy_envelope(&envelope);
    return message;
}
