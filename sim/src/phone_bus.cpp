/*
 * Talks to the message broker in both directions over separate connections. Publishing opens a
 * fresh connection for each message, blocks until the broker has answered and closes it again.
 * Listening keeps one connection that a timer drains on the object's own thread; when it is lost,
 * the timer starts a worker thread that closes the old one and opens the next. m_listener,
 * m_opener and m_nextConnectAttempt together say whether to read, wait or retry, and they are
 * changed on the object's thread, not in the worker.
 */
#include "phone_bus.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <amqp.h>
#include <amqp_tcp_socket.h>

#include <sys/time.h>

#include <cstdio>

namespace {

// Applies to each wait separately (connecting, the handshake, each call), so a whole login can
// take longer than this.
constexpr int kTimeoutSeconds = 3;
// Channel 0 is reserved by AMQP for the connection itself, so 1 is the first usable number.
constexpr amqp_channel_t kChannel = 1;
constexpr int kPollIntervalMs = 50;
constexpr int kReconnectDelayMs = 2000;
constexpr int kKeptStationMessages = 500;

// Borrows the bytes without copying them, so the array must outlive the call that uses the result;
// callers therefore keep their conversions in named variables. The const_cast is there because the
// library's struct has no const form.
amqp_bytes_t bytesOf(const QByteArray &data)
{
    return amqp_bytes_t{static_cast<size_t>(data.size()), const_cast<char *>(data.constData())};
}

// Returns an empty string for success, which is what callers test for; otherwise the failed step
// comes first in the text.
QString replyText(const amqp_rpc_reply_t &reply, const char *step)
{
    switch (reply.reply_type) {
    case AMQP_RESPONSE_NORMAL:
        return {};
    case AMQP_RESPONSE_NONE:
        return QStringLiteral("%1: no answer from the broker").arg(QLatin1String(step));
    case AMQP_RESPONSE_LIBRARY_EXCEPTION:
        return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromUtf8(amqp_error_string2(reply.library_error)));
    case AMQP_RESPONSE_SERVER_EXCEPTION:
        if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
            // The method id decides which struct decoded points to, so the cast is valid only
            // inside this check. The reply text has a length and no terminating zero, hence the
            // explicit size.
            const auto *close = static_cast<amqp_connection_close_t *>(reply.reply.decoded);
            return QStringLiteral("%1: broker closed the connection: %2 %3")
                .arg(QLatin1String(step), QString::number(close->reply_code), QString::fromUtf8(static_cast<const char *>(close->reply_text.bytes), int(close->reply_text.len)));
        }
        if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
            const auto *close = static_cast<amqp_channel_close_t *>(reply.reply.decoded);
            return QStringLiteral("%1: broker closed the channel: %2 %3")
                .arg(QLatin1String(step), QString::number(close->reply_code), QString::fromUtf8(static_cast<const char *>(close->reply_text.bytes), int(close->reply_text.len)));
        }
        return QStringLiteral("%1: broker error (method 0x%2)").arg(QLatin1String(step), QString::number(reply.reply.id, 16));
    }
    return QStringLiteral("%1: unknown failure").arg(QLatin1String(step));
}

/// Owns one broker connection for the life of a publish, so every exit path closes it.
class Connection
{
public:
    Connection()
        : m_state(amqp_new_connection())
    {
    }
    ~Connection()
    {
        // Undone in reverse order, and only as far as the flags say it got: a connection that
        // failed to log in sends no close requests and is simply destroyed, which also frees its
        // socket.
        if (m_channelOpen)
            amqp_channel_close(m_state, kChannel, AMQP_REPLY_SUCCESS);
        if (m_loggedIn)
            amqp_connection_close(m_state, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(m_state);
    }
    // A copy would destroy the same library state twice.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    amqp_connection_state_t state() const { return m_state; }
    void setLoggedIn() { m_loggedIn = true; }
    void setChannelOpen() { m_channelOpen = true; }
    // For a caller that closes the channel itself to see the result; the destructor then does not
    // close it again.
    void setChannelClosed() { m_channelOpen = false; }

private:
    amqp_connection_state_t m_state;
    bool m_loggedIn = false;
    bool m_channelOpen = false;
};

} // namespace

/// The phone app's own queue on the stations' keys, on one long-lived connection.
class PhoneBus::Listener
{
public:
    /// "" once the queue is bound and consumed, otherwise why not.
    QString open(const Settings &settings)
    {
        // Any early return leaves the connection half set up; it is cleaned up when the Listener
        // is destroyed, so a failed one is discarded and not opened again.
        amqp_connection_state_t state = m_connection.state();
        amqp_socket_t *socket = amqp_tcp_socket_new(state);
        // The socket belongs to the connection state from here on, so it is not freed separately.
        if (!socket)
            return QStringLiteral("cannot create a socket for the broker");
        timeval timeout{kTimeoutSeconds, 0};
        const QByteArray host = settings.host.toUtf8();
        if (const int opened = amqp_socket_open_noblock(socket, host.constData(), settings.port, &timeout); opened != AMQP_STATUS_OK)
            return QStringLiteral("cannot connect to broker %1:%2: %3")
                .arg(settings.host, QString::number(settings.port), QString::fromUtf8(amqp_error_string2(opened)));
        amqp_set_handshake_timeout(state, &timeout);
        amqp_set_rpc_timeout(state, &timeout);
        const QByteArray vhost = settings.vhost.toUtf8(), user = settings.user.toUtf8(), password = settings.password.toUtf8();
        // The zeros set no channel limit of our own and ask for no heartbeats, so an idle
        // connection needs no regular traffic from the poll timer.
        const amqp_rpc_reply_t login = amqp_login(state, vhost.constData(), 0, AMQP_DEFAULT_FRAME_SIZE, 0,
                                                  AMQP_SASL_METHOD_PLAIN, user.constData(), password.constData());
        if (login.reply_type != AMQP_RESPONSE_NORMAL)
            return replyText(login, "login");
        m_connection.setLoggedIn();
        amqp_channel_open(state, kChannel);
        // The library's call reports no reason on failure, so the outcome is fetched separately
        // after each step.
        if (QString problem = replyText(amqp_get_rpc_reply(state), "open channel"); !problem.isEmpty())
            return problem;
        m_connection.setChannelOpen();
        const QByteArray exchange = settings.exchange.toUtf8();
        // Durable and not auto-deleted, exactly as in publish(); the broker refuses to declare an
        // existing exchange again with other properties.
        amqp_exchange_declare(state, kChannel, bytesOf(exchange), amqp_cstring_bytes("topic"), 0, 1, 0, 0, amqp_empty_table);
        if (QString problem = replyText(amqp_get_rpc_reply(state), "declare exchange"); !problem.isEmpty())
            return problem;
        // Exclusive and auto-deleted: the queue lives exactly as long as this simulator.
        const amqp_queue_declare_ok_t *queue = amqp_queue_declare(state, kChannel, amqp_empty_bytes, 0, 0, 1, 1, amqp_empty_table);
        // The empty name above makes the broker invent one, which comes back in this reply. Both
        // the pointer and the reply are checked before it is read.
        if (QString problem = replyText(amqp_get_rpc_reply(state), "declare queue"); !queue || !problem.isEmpty())
            return problem.isEmpty() ? QStringLiteral("declare queue: no answer") : problem;
        // Copied because the reply lives in library memory that later calls may release.
        const QByteArray name(static_cast<const char *>(queue->queue.bytes), qsizetype(queue->queue.len));
        // Without a location ("tx.quillon-station.auth") and with one ("tx.lv.quillon-station.printing").
        for (const char *binding : {"tx.quillon-station.*", "tx.*.quillon-station.*"}) {
            // "*" stands for exactly one word, so no single pattern fits keys with and without a
            // location. Neither pattern matches "quillon-mobile" keys, so messages sent by
            // publish() do not come back here.
            amqp_queue_bind(state, kChannel, bytesOf(name), bytesOf(exchange), amqp_cstring_bytes(binding), amqp_empty_table);
            if (QString problem = replyText(amqp_get_rpc_reply(state), "bind queue"); !problem.isEmpty())
                return problem;
        }
        // With no_ack the broker counts a message as delivered once it is sent, so drain() has
        // nothing to confirm.
        amqp_basic_consume(state, kChannel, bytesOf(name), amqp_empty_bytes, 0, 1 /*no_ack*/, 1, amqp_empty_table);
        if (QString problem = replyText(amqp_get_rpc_reply(state), "consume"); !problem.isEmpty())
            return problem;
        return {};
    }

    /// Takes every delivery that has arrived, without waiting; false once the connection is lost.
    bool drain(QList<StationMessage> *messages)
    {
        amqp_connection_state_t state = m_connection.state();
        for (;;) {
            // Frees memory of frames already handled; without it this long-lived connection would
            // keep growing.
            amqp_maybe_release_buffers(state);
            amqp_envelope_t envelope;
            timeval noWait{0, 0};
            const amqp_rpc_reply_t reply = amqp_consume_message(state, &envelope, &noWait, 0);
            // A time-out is the normal end here: with a zero wait it means that nothing more has
            // arrived. Any other failure counts as a lost connection, and messages appended before
            // it are kept.
            if (reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION && reply.library_error == AMQP_STATUS_TIMEOUT)
                return true;
            if (reply.reply_type != AMQP_RESPONSE_NORMAL)
                return false;
            // The time is when the message was taken, not sent. Key and body are copied, since the
            // envelope is destroyed right after.
            messages->append({QDateTime::currentDateTimeUtc(),
                              QString::fromUtf8(static_cast<const char *>(envelope.routing_key.bytes), qsizetype(envelope.routing_key.len)),
                              QByteArray(static_cast<const char *>(envelope.message.body.bytes), qsizetype(envelope.message.body.len))});
            amqp_destroy_envelope(&envelope);
        }
    }

private:
    Connection m_connection;
};

PhoneBus::PhoneBus(Settings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
}

PhoneBus::~PhoneBus()
{
    // A login under way ends within the broker time-out; its result is dropped with this object.
    if (m_opener) {
        // Once the thread has ended, its finished handler can no longer run on this object, so the
        // thread must be deleted here rather than there.
        m_opener->wait();
        delete m_opener;
    }
}

void PhoneBus::listenToStations()
{
    // The timer doubles as the "already started" mark, so a second call does nothing.
    if (!isConfigured() || m_pollTimer)
        return;
    m_pollTimer = new QTimer(this);
    connect(m_pollTimer, &QTimer::timeout, this, &PhoneBus::pollStations);
    m_pollTimer->start(kPollIntervalMs);
    // The first listener opens before the simulator says it is ready, so nothing a station sends
    // from then on is missed; later ones open off the main thread.
    auto listener = std::make_shared<Listener>();
    const QString problem = listener->open(m_settings);
    listenerOpened(listener, problem);
    // Picks up what has already arrived. If opening failed, the next attempt lies two seconds
    // ahead and this call returns at once.
    pollStations();
}

bool PhoneBus::isListening() const
{
    return m_listener != nullptr;
}

// Call it only with no opener running and no listener in place, as pollStations() checks; m_opener
// is overwritten without a look at its old value.
void PhoneBus::openListener()
{
    auto listener = std::make_shared<Listener>();
    auto problem = std::make_shared<QString>();
    // Closing a lost connection can wait for the broker, so the old listener moves into the thread
    // and is destroyed there. The settings are copied so that the thread does not touch this
    // object.
    m_opener = QThread::create([dropped = std::move(m_dropped), listener, problem, settings = m_settings]() mutable {
        dropped.reset();
        *problem = listener->open(settings);
    });
    // With this object as context the handler runs on its thread, after the worker has finished,
    // so problem can be read without a lock. Clearing m_opener permits the next attempt.
    connect(m_opener, &QThread::finished, this, [this, listener, problem] {
        m_opener->deleteLater();
        m_opener = nullptr;
        listenerOpened(listener, *problem);
    });
    m_opener->start();
}

void PhoneBus::listenerOpened(std::shared_ptr<Listener> listener, const QString &problem)
{
    if (problem.isEmpty()) {
        m_listener = std::move(listener);
        return;
    }
    // Reported just while no attempt time has been set, so a broker that stays away does not print
    // a line every two seconds.
    if (!m_nextConnectAttempt.isValid())
        std::fprintf(stderr, "quillon-site-sim: cannot read the stations' messages yet: %s\n", qPrintable(problem));
    m_nextConnectAttempt = QDateTime::currentDateTimeUtc().addMSecs(kReconnectDelayMs);
}

void PhoneBus::pollStations()
{
    if (!m_listener) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // An invalid time means no failure so far, so opening may start at once. While a worker
        // runs, ticks do nothing.
        if (!m_opener && (!m_nextConnectAttempt.isValid() || now >= m_nextConnectAttempt))
            openListener();
        return;
    }
    if (!m_listener->drain(&m_stationMessages)) {
        // Set aside instead of destroyed, because closing it here could block the event loop;
        // openListener() hands it to the worker.
        m_dropped = std::move(m_listener);
        m_nextConnectAttempt = QDateTime::currentDateTimeUtc().addMSecs(kReconnectDelayMs);
    }
    // Drops the oldest messages: with 503 stored, the first 3 go.
    if (m_stationMessages.size() > kKeptStationMessages)
        m_stationMessages.erase(m_stationMessages.begin(), m_stationMessages.end() - kKeptStationMessages);
}

bool PhoneBus::isConfigured() const
{
    return !m_settings.host.isEmpty() && !m_settings.exchange.isEmpty();
}

QString PhoneBus::routingKey(const QString &location, const QString &kind)
{
    // " LV " with "auth" gives "tx.lv.quillon-mobile.auth", and an empty location gives
    // "tx.quillon-mobile.auth". The comparison comes before lower-casing, so "KY2" becomes "ky"
    // while "ky2" stays "ky2".
    QString site = location.trimmed();
    // KY2 has its own server but shares KY's side services and bus keys; only the
    // exact code does, as the station maps it.
    if (site == QLatin1String("KY2"))
        site = QStringLiteral("KY");
    site = site.toLower();
    QStringList words{QStringLiteral("tx")};
    if (!site.isEmpty())
        words << site;
    words << QStringLiteral("quillon-mobile") << kind;
    return words.join('.');
}

QByteArray PhoneBus::authBody(const QString &appId, const QString &email, const QString &location)
{
    QJsonObject body{{QStringLiteral("appId"), appId},
                     {QStringLiteral("user"), QJsonObject{{QStringLiteral("email"), email}}}};
    // The body carries the location as passed in, so "KY2" stays "KY2" here although the routing
    // key says "ky".
    if (!location.isEmpty())
        body.insert(QStringLiteral("location"), location);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

bool PhoneBus::approve(const QString &appId, const QString &email, const QString &location, QString *error)
{
    return publish(routingKey(location, QStringLiteral("auth")), authBody(appId, email, location), error);
}

bool PhoneBus::sendPrinting(const QString &location, const QByteArray &printingDataJson, QString *error)
{
    QJsonParseError parseError;
    // Parsed just to check that it is an object; the caller's bytes are sent unchanged, so key
    // order and number forms survive.
    const QJsonDocument document = QJsonDocument::fromJson(printingDataJson, &parseError);
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("the print job is not a JSON object: %1").arg(parseError.errorString());
        return false;
    }
    return publish(routingKey(location, QStringLiteral("printing")), printingDataJson, error);
}

bool PhoneBus::publish(const QString &routingKey, const QByteArray &body, QString *error)
{
    // Lets each failing step store its reason and return false in one statement; error may be
    // null.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!isConfigured())
        return fail(QStringLiteral("no message broker configured (--amqp-host)"));

    // Closed by its destructor on each return below. It is separate from the listener's, so
    // publishing works even while that one is down.
    Connection connection;
    amqp_connection_state_t state = connection.state();
    amqp_socket_t *socket = amqp_tcp_socket_new(state);
    if (!socket)
        return fail(QStringLiteral("cannot create a socket for the broker"));

    timeval timeout{kTimeoutSeconds, 0};
    const QByteArray host = m_settings.host.toUtf8();
    const int opened = amqp_socket_open_noblock(socket, host.constData(), m_settings.port, &timeout);
    if (opened != AMQP_STATUS_OK)
        return fail(QStringLiteral("cannot connect to broker %1:%2: %3")
                        .arg(m_settings.host, QString::number(m_settings.port),
                             QString::fromUtf8(amqp_error_string2(opened))));
    amqp_set_handshake_timeout(state, &timeout);
    amqp_set_rpc_timeout(state, &timeout);

    const QByteArray vhost = m_settings.vhost.toUtf8();
    const QByteArray user = m_settings.user.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    const amqp_rpc_reply_t login = amqp_login(state, vhost.constData(), 0, AMQP_DEFAULT_FRAME_SIZE, 0,
                                              AMQP_SASL_METHOD_PLAIN, user.constData(), password.constData());
    if (login.reply_type != AMQP_RESPONSE_NORMAL)
        return fail(replyText(login, "login"));
    connection.setLoggedIn();

    amqp_channel_open(state, kChannel);
    if (const QString problem = replyText(amqp_get_rpc_reply(state), "open channel"); !problem.isEmpty())
        return fail(problem);
    connection.setChannelOpen();

    const QByteArray exchange = m_settings.exchange.toUtf8();
    amqp_exchange_declare(state, kChannel, bytesOf(exchange), amqp_cstring_bytes("topic"), 0 /*passive*/,
                          1 /*durable*/, 0 /*auto_delete*/, 0 /*internal*/, amqp_empty_table);
    if (const QString problem = replyText(amqp_get_rpc_reply(state), "declare exchange"); !problem.isEmpty())
        return fail(problem);

    const QByteArray key = routingKey.toUtf8();
    // This only writes to the socket, so success here does not yet mean that the broker accepted
    // it. With the mandatory flag 0, a message that no queue is bound for is dropped without an
    // error.
    const int published = amqp_basic_publish(state, kChannel, bytesOf(exchange), bytesOf(key), 0, 0, nullptr,
                                             bytesOf(body));
    if (published != AMQP_STATUS_OK)
        return fail(QStringLiteral("publish %1: %2").arg(routingKey, QString::fromUtf8(amqp_error_string2(published))));
    // Closing the channel waits for the broker, so a refused publish shows up here, not never.
    const amqp_rpc_reply_t closed = amqp_channel_close(state, kChannel, AMQP_REPLY_SUCCESS);
    // Cleared even if closing failed, so the destructor does not try a second time.
    connection.setChannelClosed();
    if (const QString problem = replyText(closed, "publish"); !problem.isEmpty())
        return fail(problem);
    return true;
}
