/*
 * Wraps rabbitmq-c's blocking calls so that failures surface as exceptions and the two open flags
 * tell what may still be closed politely. The constructor retries until it is logged in; after
 * that a channel must be opened before any exchange, queue or publish call. A sender declares the
 * exchange, publishes and closes, while a listener also declares a queue, binds it, starts
 * consuming and then polls waitDelivery(). Replies to requests go through check(), which clears
 * the flags for whatever was lost before it throws. close() and the destructor rely on those flags
 * and finish in discard(), which frees the library state.
 */
#include "core/messaging/amqp_connection.h"

#include "core/messaging/amqp_exception.h"

#include <amqp_tcp_socket.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// The class opens just this one channel; number 0 is reserved by AMQP for the connection itself.
constexpr amqp_channel_t kChannel = 1;

/// A login the broker refused: another attempt with the same credentials cannot succeed.
class LoginRefused : public AmqpException
{
public:
    using AmqpException::AmqpException;
};

// Splits milliseconds into whole seconds and the remaining microseconds: 2500 becomes 2 s and
// 500000 µs.
timeval toTimeval(int ms)
{
    timeval tv {};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

// Makes a copy, so the text stays valid after the library releases or reuses its buffers. The
// length is passed because AMQP strings are not null-terminated.
QString fromBytes(const amqp_bytes_t &bytes)
{
    return QString::fromUtf8(static_cast<const char *>(bytes.bytes), int(bytes.len));
}

/// rabbitmq-c only reads the bytes during the call, so a view of a live QByteArray is enough.
amqp_bytes_t toBytes(const QByteArray &data)
{
    amqp_bytes_t bytes;
    bytes.len = size_t(data.size());
    bytes.bytes = const_cast<char *>(data.constData());
    return bytes;
}

QString libraryError(int status)
{
    return QString::fromUtf8(amqp_error_string2(status));
}

// Both values go into one arg() call, so a "%1" inside the broker's text is not taken for a
// placeholder.
QString closeReason(uint16_t code, const amqp_bytes_t &text)
{
    return QStringLiteral("%1 %2").arg(QString::number(code), fromBytes(text));
}

} // namespace

AmqpConnection::AmqpConnection(const AmqpConnectionSettings &settings, const std::atomic_bool *stop, int heartbeatSeconds)
    : m_settings(settings)
{
    // A setting of 0 or less still gives one attempt.
    const int attempts = qMax(1, settings.maxAttempts);
    const auto stopped = [stop] { return stop && stop->load(); };
    // "made" counts finished attempts: a stop seen before the first one reports 0.
    const auto stoppedError = [this](int made, const QString &last) {
        return AmqpException(QStringLiteral("Connecting to amqp %1 was stopped after %2 attempt(s)%3")
                                 .arg(m_settings.describe(), QString::number(made),
                                      last.isEmpty() ? QString() : QStringLiteral("; last error: ") + last));
    };

    QString lastError;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // The flag is looked at between attempts and during the pause, not inside connectOnce(),
        // so an attempt under way runs until it succeeds, fails or times out.
        if (stopped())
            throw stoppedError(attempt - 1, lastError);
        try {
            connectOnce(heartbeatSeconds);
            // Leaves the constructor with the connection logged in but without a channel.
            return;
        } catch (const LoginRefused &) {
            // This handler has to stand before the AmqpException one, which would also catch the
            // derived type and retry. The state is freed by hand because a constructor that throws
            // never reaches the destructor.
            discard();
            throw;
        } catch (const AmqpException &e) {
            // Frees the half-built state; connectOnce() allocates a new one on the next attempt
            // and would otherwise leak this one.
            discard();
            lastError = e.text();
        }
        // No pause after the last attempt: with three attempts there are two pauses.
        if (attempt == attempts)
            break;
        // Sleep in small slices so a replaced listener or a quitting station is not held up.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.attemptPauseMs);
        // With a pause of 1000 ms this makes about 40 slices, and a stop request is noticed after
        // roughly 25 ms. The steady clock keeps changes of the system time from stretching the
        // pause.
        while (std::chrono::steady_clock::now() < until) {
            if (stopped())
                throw stoppedError(attempt, lastError);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    throw AmqpException(QStringLiteral("Cannot connect to amqp %1 after %2 attempt(s): %3")
                            .arg(m_settings.describe(), QString::number(attempts), lastError));
}

AmqpConnection::~AmqpConnection()
{
    try {
        // Does nothing after an explicit close(), which leaves m_state null. An exception must not
        // leave a destructor, hence the catch.
        close();
    } catch (const AmqpException &) {
        // Nothing to report to on the way out; the broker drops what is left with the socket.
    }
    discard();
}

// Makes one attempt: socket, timeouts, then login. On failure it throws and leaves m_state for the
// constructor to discard.
void AmqpConnection::connectOnce(int heartbeatSeconds)
{
    // Thrown as LoginRefused to skip the retries, since waiting will not fill in a missing host.
    if (m_settings.host.isEmpty())
        throw LoginRefused(QStringLiteral("The message-bus broker host is not set"));

    m_state = amqp_new_connection();
    if (!m_state)
        throw AmqpException(QStringLiteral("Cannot create an AMQP connection"));
    // The socket belongs to the connection state and is freed with it, so there is no separate
    // cleanup on the paths below.
    amqp_socket_t *socket = amqp_tcp_socket_new(m_state);
    if (!socket)
        throw AmqpException(QStringLiteral("Cannot create an AMQP socket"));

    const std::string host = m_settings.host.toStdString();
    timeval connectTimeout = toTimeval(m_settings.connectTimeoutMs);
    // The connect timeout limits only the TCP connection; the login and later requests have their
    // own limits, set next.
    const int status = amqp_socket_open_noblock(socket, host.c_str(), m_settings.port, &connectTimeout);
    if (status != AMQP_STATUS_OK)
        throw AmqpException(libraryError(status));

    timeval handshakeTimeout = toTimeval(m_settings.handshakeTimeoutMs);
    timeval rpcTimeout = toTimeval(m_settings.rpcTimeoutMs);
    // Both have to be set before amqp_login(), which already runs under the handshake timeout; the
    // RPC timeout limits the wait for replies to later requests.
    amqp_set_handshake_timeout(m_state, &handshakeTimeout);
    amqp_set_rpc_timeout(m_state, &rpcTimeout);

    const std::string vhost = m_settings.virtualHost.toStdString();
    const std::string user = m_settings.username.toStdString();
    const std::string password = m_settings.password.toStdString();
    // The 0 sets no channel limit of our own. The heartbeat is offered here and cannot be added
    // after the login.
    const amqp_rpc_reply_t reply = amqp_login(m_state, vhost.c_str(), 0, AMQP_DEFAULT_FRAME_SIZE, heartbeatSeconds,
                                              AMQP_SASL_METHOD_PLAIN, user.c_str(), password.c_str());
    // Looked at before check(), which would throw a plain AmqpException and so cause another
    // attempt. Other close codes fall through to check() and are retried.
    if (reply.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION && reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
        const auto *close = static_cast<const amqp_connection_close_t *>(reply.reply.decoded);
        // 403 is a refused login, 530 an unknown or forbidden virtual host: both are settings faults.
        if (close->reply_code == 403 || close->reply_code == 530) {
            throw LoginRefused(QStringLiteral("The broker at %1 refused the login of \"%2\": %3")
                                   .arg(m_settings.describe(), m_settings.username,
                                        closeReason(close->reply_code, close->reply_text)));
        }
    }
    check(reply, QStringLiteral("Cannot log in to amqp %1").arg(m_settings.describe()));
    // Set only after a successful login, so close() never attempts a closing handshake on a
    // connection that did not get that far.
    m_connectionOpen = true;
}

// Returns only for a normal reply. Otherwise it first clears the flags of what is gone, so that a
// later close() does not talk to a dead channel or connection, and then throws with the context in
// front.
void AmqpConnection::check(const amqp_rpc_reply_t &reply, const QString &context)
{
    switch (reply.reply_type) {
    case AMQP_RESPONSE_NORMAL:
        return;
    case AMQP_RESPONSE_NONE:
        m_connectionOpen = m_channelOpen = false;
        throw AmqpException(context + QStringLiteral(": no reply from the broker"));
    case AMQP_RESPONSE_LIBRARY_EXCEPTION:
        // The library leaves the connection in an unknown state: treat it as gone.
        m_connectionOpen = m_channelOpen = false;
        throw AmqpException(context + QStringLiteral(": ") + libraryError(reply.library_error));
    case AMQP_RESPONSE_SERVER_EXCEPTION:
        if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
            const auto *close = static_cast<const amqp_connection_close_t *>(reply.reply.decoded);
            // Copied before the answer is sent, because the decoded method lives in memory owned
            // by the library.
            const QString reason = closeReason(close->reply_code, close->reply_text);
            amqp_connection_close_ok_t ok {};
            // The protocol expects a close to be acknowledged, on channel 0 for the connection.
            // The result is ignored, as the connection is given up either way.
            amqp_send_method(m_state, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
            m_connectionOpen = m_channelOpen = false;
            throw AmqpException(context + QStringLiteral(": the broker closed the connection (") + reason + QLatin1Char(')'));
        }
        if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
            const auto *close = static_cast<const amqp_channel_close_t *>(reply.reply.decoded);
            const QString reason = closeReason(close->reply_code, close->reply_text);
            amqp_channel_close_ok_t ok {};
            amqp_send_method(m_state, kChannel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
            // Only the channel is lost; m_connectionOpen stays true, so close() still shuts the
            // connection down in order.
            m_channelOpen = false;
            throw AmqpException(context + QStringLiteral(": the broker closed the channel (") + reason + QLatin1Char(')'));
        }
        // The arg() applies to the literal alone, so a "%1" inside the context text is left as it
        // is.
        throw AmqpException(context + QStringLiteral(": unexpected answer 0x%1 from the broker").arg(reply.reply.id, 0, 16));
    }
    throw AmqpException(context + QStringLiteral(": unknown reply type"));
}

void AmqpConnection::openChannel()
{
    amqp_channel_open(m_state, kChannel);
    // The synchronous calls report through amqp_get_rpc_reply(), which must be read before the
    // next request replaces the result.
    check(amqp_get_rpc_reply(m_state), QStringLiteral("Cannot open an AMQP channel"));
    m_channelOpen = true;
}

void AmqpConnection::declareExchange(const QString &exchange)
{
    const QByteArray name = exchange.toUtf8();
    // Declaring an exchange that already exists with the same properties is harmless. If its type
    // or durability differs, the broker closes the channel and the check below throws.
    amqp_exchange_declare(m_state, kChannel, toBytes(name), amqp_cstring_bytes("topic"), /*passive*/ 0,
                          /*durable*/ 1, /*auto_delete*/ 0, /*internal*/ 0, amqp_empty_table);
    check(amqp_get_rpc_reply(m_state), QStringLiteral("Cannot declare exchange \"%1\"").arg(exchange));
}

QString AmqpConnection::declarePrivateQueue()
{
    // An empty name lets the broker choose one. The queue is exclusive and auto-deleted, so it
    // disappears with this connection and messages sent while nobody listens are not kept for it.
    const amqp_queue_declare_ok_t *ok = amqp_queue_declare(m_state, kChannel, amqp_empty_bytes, /*passive*/ 0,
                                                           /*durable*/ 0, /*exclusive*/ 1, /*auto_delete*/ 1,
                                                           amqp_empty_table);
    // Has to come before ok is used: the pointer is null when the declaration failed.
    check(amqp_get_rpc_reply(m_state), QStringLiteral("Cannot declare the listening queue"));
    return fromBytes(ok->queue);
}

void AmqpConnection::bindQueue(const QString &queue, const QString &exchange, const QString &routingKey)
{
    // Named variables, because toBytes() returns only a view and the UTF-8 data must live until
    // the call ends.
    const QByteArray q = queue.toUtf8();
    const QByteArray e = exchange.toUtf8();
    const QByteArray k = routingKey.toUtf8();
    amqp_queue_bind(m_state, kChannel, toBytes(q), toBytes(e), toBytes(k), amqp_empty_table);
    check(amqp_get_rpc_reply(m_state), QStringLiteral("Cannot bind the listening queue with \"%1\"").arg(routingKey));
}

void AmqpConnection::consume(const QString &queue)
{
    const QByteArray q = queue.toUtf8();
    // With no_ack the broker counts a message as done once it is sent, so one that is dropped or
    // fails in a handler does not come back. The empty consumer tag lets the broker pick one.
    amqp_basic_consume(m_state, kChannel, toBytes(q), amqp_empty_bytes, /*no_local*/ 0, /*no_ack*/ 1,
                       /*exclusive*/ 0, amqp_empty_table);
    check(amqp_get_rpc_reply(m_state), QStringLiteral("Cannot start consuming"));
}

// AMQP sends no reply to a publish, so an OK status only means the data was handed over locally. A
// refusal, such as for missing rights, becomes visible at the next exchange with the broker,
// usually close().
void AmqpConnection::publish(const QString &exchange, const QString &routingKey, const QByteArray &body)
{
    const QByteArray e = exchange.toUtf8();
    const QByteArray k = routingKey.toUtf8();
    const int status = amqp_basic_publish(m_state, kChannel, toBytes(e), toBytes(k), /*mandatory*/ 0,
                                          /*immediate*/ 0, nullptr, toBytes(body));
    if (status != AMQP_STATUS_OK) {
        // The frames may have been written only in part, so the connection is treated as lost and
        // close() skips its handshakes.
        m_connectionOpen = m_channelOpen = false;
        throw AmqpException(QStringLiteral("Cannot publish on \"%1\": %2").arg(routingKey, libraryError(status)));
    }
}

bool AmqpConnection::waitDelivery(int timeoutMs, QByteArray &body, QString &routingKey)
{
    const QString context = QStringLiteral("The connection to amqp %1 failed").arg(m_settings.describe());
    // Lets the library reuse memory from earlier frames; without it, a long-running listener would
    // keep growing. Nothing from a previous call may still point into those buffers.
    amqp_maybe_release_buffers(m_state);

    amqp_envelope_t envelope {};
    timeval timeout = toTimeval(timeoutMs);
    const amqp_rpc_reply_t reply = amqp_consume_message(m_state, &envelope, &timeout, 0);
    if (reply.reply_type == AMQP_RESPONSE_NORMAL) {
        // Body and key are copied before the envelope that owns them is destroyed.
        body = QByteArray(static_cast<const char *>(envelope.message.body.bytes), qsizetype(envelope.message.body.len));
        routingKey = fromBytes(envelope.routing_key);
        amqp_destroy_envelope(&envelope);
        return true;
    }
    // The normal idle case: the caller gets control back and can look at its stop flag before
    // waiting again.
    if (reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION && reply.library_error == AMQP_STATUS_TIMEOUT)
        return false;
    // An unexpected state means a frame other than a delivery is waiting, and only that case
    // continues below. Every other failure ends in check(), which throws because the reply is not
    // a normal one.
    if (reply.reply_type != AMQP_RESPONSE_LIBRARY_EXCEPTION || reply.library_error != AMQP_STATUS_UNEXPECTED_STATE)
        check(reply, context); // throws

    // Something other than a delivery arrived: read it and decide, like rabbitmq-c's own consumer.
    amqp_frame_t frame {};
    const int status = amqp_simple_wait_frame_noblock(m_state, &frame, &timeout);
    if (status == AMQP_STATUS_TIMEOUT)
        return false;
    if (status != AMQP_STATUS_OK) {
        m_connectionOpen = m_channelOpen = false;
        throw AmqpException(context + QStringLiteral(": ") + libraryError(status));
    }
    // Heartbeats or stray content frames carry no method to act on, so the call reports that no
    // delivery came.
    if (frame.frame_type != AMQP_FRAME_METHOD)
        return false;

    switch (frame.payload.method.id) {
    case AMQP_BASIC_ACK_METHOD:
        return false;
    case AMQP_BASIC_RETURN_METHOD: {
        amqp_message_t message {};
        // A returned message is followed by its header and body frames. They have to be read off
        // here, or the next call would meet them as unexpected frames.
        check(amqp_read_message(m_state, frame.channel, &message, 0), context);
        amqp_destroy_message(&message);
        return false;
    }
    case AMQP_CHANNEL_CLOSE_METHOD: {
        const auto *close = static_cast<const amqp_channel_close_t *>(frame.payload.method.decoded);
        const QString reason = closeReason(close->reply_code, close->reply_text);
        amqp_channel_close_ok_t ok {};
        amqp_send_method(m_state, frame.channel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
        // The connection flag stays set, so the destructor can still close the connection
        // properly.
        m_channelOpen = false;
        throw AmqpException(context + QStringLiteral(": the broker closed the channel (") + reason + QLatin1Char(')'));
    }
    case AMQP_CONNECTION_CLOSE_METHOD: {
        const auto *close = static_cast<const amqp_connection_close_t *>(frame.payload.method.decoded);
        const QString reason = closeReason(close->reply_code, close->reply_text);
        amqp_connection_close_ok_t ok {};
        amqp_send_method(m_state, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
        m_connectionOpen = m_channelOpen = false;
        throw AmqpException(context + QStringLiteral(": the broker closed the connection (") + reason + QLatin1Char(')'));
    }
    default:
        throw AmqpException(context + QStringLiteral(": unexpected method 0x%1 from the broker")
                                          .arg(frame.payload.method.id, 0, 16));
    }
}

// Goes from the inside out, channel before connection, and keeps going after a channel error so
// that the connection is closed and freed in any case. The first error is kept and thrown at the
// end; a second call finds m_state null and returns.
void AmqpConnection::close()
{
    if (!m_state)
        return;
    QString error;
    if (m_connectionOpen && m_channelOpen) {
        // The broker answers the close only after it has handled everything sent before it, so a
        // publish it refused shows up here.
        try {
            check(amqp_channel_close(m_state, kChannel, AMQP_REPLY_SUCCESS), QStringLiteral("Cannot close the AMQP channel"));
        } catch (const AmqpException &e) {
            error = e.text();
        }
        m_channelOpen = false;
    }
    // Read again here because the check above clears it when the whole connection was lost, and
    // then no closing handshake is attempted.
    if (m_connectionOpen) {
        const amqp_rpc_reply_t reply = amqp_connection_close(m_state, AMQP_REPLY_SUCCESS);
        m_connectionOpen = false;
        if (error.isEmpty() && reply.reply_type != AMQP_RESPONSE_NORMAL)
            error = QStringLiteral("Cannot close the AMQP connection cleanly");
    }
    // Must precede the throw, so the object holds no library state when the caller sees the error.
    discard();
    if (!error.isEmpty())
        throw AmqpException(error);
}

// Frees without any handshake. It may be called repeatedly and on an object that never connected,
// since the pointer is reset after the release.
void AmqpConnection::discard()
{
    if (m_state) {
        amqp_destroy_connection(m_state);
        m_state = nullptr;
    }
    m_connectionOpen = m_channelOpen = false;
}
