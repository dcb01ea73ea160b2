/*
 * Bridges the UI thread and the blocking broker calls. Outgoing messages are checked, given a
 * dotted routing key and handed to a thread pool, where each gets its own connection; the
 * coroutine resumes with an outcome struct, logs it and throws on failure. Incoming messages
 * arrive as signals from a listener object and pass through a queue that runs one handler at a
 * time. A generation counter ties callbacks to the listener that caused them, so late ones from a
 * replaced listener are ignored. init() has to supply host and exchange before anything is sent or
 * awaited, and after shutdown() every new request is refused.
 */
#include "core/messaging/amqp_client.h"

#include "core/data/printing_data.h"
#include "core/messaging/amqp_connection.h"
#include "core/messaging/amqp_exception.h"
#include "core/messaging/amqp_listener.h"
#include "core/network/paper_trail_client.h"
#include "core/platform/log_categories.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <deque>
#include <nlohmann/json.hpp>

namespace {

// Several stations' jobs may be on their way at once; one slow broker must not queue them all.
constexpr int kMaxParallelSends = 8;

// Carries the result of a send back from the pool thread. The flags record how far it got, because
// the caller logs differently for each stage.
struct SendOutcome {
    bool opened = false;   // the connection to the broker was up
    bool declared = false; // the exchange was confirmed, the message about to go out
    // Empty means that publishing and the confirmed close both succeeded.
    QString error;
};

// Runs on a pool thread and turns exceptions into an outcome, so the flags reached before the
// failure are kept. An exchange the broker rejects gives opened = true, declared = false and an
// error text.
SendOutcome publishOnce(const AmqpConnectionSettings &settings, const QString &exchange, const QString &routingKey,
                        const QByteArray &body, std::atomic_bool *quitting)
{
    SendOutcome outcome;
    try {
        AmqpConnection connection(settings, quitting);
        outcome.opened = true;
        connection.openChannel();
        connection.declareExchange(exchange);
        outcome.declared = true;
        connection.publish(exchange, routingKey, body);
        // Closing explicitly matters: a publish the broker refused is reported here, while the
        // destructor would swallow that error.
        connection.close();
    } catch (const std::exception &e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    return outcome;
}

/// A word of a routing key must not add words or wildcards of its own.
bool isRoutingWord(const QString &word)
{
    // An empty word passes, since joinWords() leaves it out of the key.
    for (const QChar c : word) {
        if (c == QLatin1Char('.') || c == QLatin1Char('*') || c == QLatin1Char('#') || c.isSpace() || !c.isPrint())
            return false;
    }
    return true;
}

// Skips empty words instead of leaving two dots in a row: "tx", "", "Pos1", "auth" becomes
// "tx.pos1.auth".
QString joinWords(const QStringList &words)
{
    QStringList present;
    for (const QString &word : words) {
        if (!word.isEmpty())
            present.append(word.toLower());
    }
    return present.join(QLatin1Char('.'));
}

} // namespace

AmqpClient::AmqpClient(const AppSettings &settings, PaperTrailClient &log, QObject *parent)
    : QObject(parent)
    , m_appSettings(settings)
    , m_log(log)
{
    m_sendPool.setMaxThreadCount(kMaxParallelSends);
    m_sendPool.setObjectName(QStringLiteral("amqp-send"));
}

AmqpClient::~AmqpClient()
{
    // Listeners are deleted here and not left to the QObject destructor, which would run only
    // after this class's own members are gone.
    shutdown();
    // The listeners' and the pool's destructors wait for threads that did not end in time.
    qDeleteAll(findChildren<AmqpListener *>(Qt::FindDirectChildrenOnly));
}

void AmqpClient::init(const RabbitSettings &rabbit, const QString &location)
{
    m_settings = AmqpConnectionSettings::fromRabbit(rabbit);
    m_exchange = rabbit.exchange;
    m_location = location;
}

QString AmqpClient::listenKey(const QString &location)
{
    // The "*" matches exactly one word, so "tx.shop.quillon-mobile.auth" is received but
    // "tx.shop.quillon-mobile.a.b" is not.
    return joinWords({ QStringLiteral("tx"), location, QStringLiteral("quillon-mobile"), QStringLiteral("*") });
}

QString AmqpClient::sendKey(const QString &location, const QString &kind) const
{
    return joinWords({ QStringLiteral("tx"), location, m_appSettings.appName, kind });
}

// The first failing condition decides the text. The location is checked because it becomes part of
// the key; an empty one is accepted.
QString AmqpClient::refusal(const QString &location) const
{
    if (m_quitting)
        return QStringLiteral("Cannot use the message bus: the station is shutting down");
    if (m_exchange.isEmpty())
        return QStringLiteral("Cannot use the message bus: the exchange name is empty");
    if (m_settings.host.isEmpty())
        return QStringLiteral("Cannot use the message bus: the broker host is not set");
    if (!isRoutingWord(location))
        return QStringLiteral("Cannot use the location \"%1\" in a routing key").arg(location);
    return {};
}

// Raising the generation voids whatever the old listener still has queued, in the event loop or in
// m_pendingDeliveries.
void AmqpClient::closeListener()
{
    if (m_listener)
        m_listener->retire();
    m_listener = nullptr;
    m_listening = false;
    ++m_generation;
}

QCoro::Task<void> AmqpClient::waitMessage(QString location, MessageHandler onMessage)
{
    // The old listener goes before the checks, so a refused call also leaves the client without a
    // listener.
    closeListener();
    const QString refused = refusal(location);
    if (!refused.isEmpty())
        throw AmqpException(refused);

    // Captured by both lambdas and compared again after the wait, to tell whether this call is
    // still the latest one.
    const quint64 generation = ++m_generation;
    QPointer<AmqpListener> listener = new AmqpListener(m_settings, m_exchange, listenKey(location), this);
    m_listener = listener;
    connect(listener, &AmqpListener::delivered, this,
            [this, generation, onMessage](const QByteArray &body, const QString &routingKey) {
                deliver(generation, onMessage, body, routingKey);
            });
    connect(listener, &AmqpListener::failed, this,
            [this, generation](const QString &error) { onListenerFailed(generation, error); });

    QFuture<QString> starting = listener->start();
    // The UI thread keeps running during this wait, so another waitMessage() or a shutdown() may
    // have changed m_listener and m_generation by the time it resumes.
    const QString error = co_await starting;
    if (!error.isEmpty()) {
        // If the generation moved on, m_listener no longer belongs to this call and
        // closeListener() has already retired this listener.
        if (m_generation == generation) {
            m_listener = nullptr;
            if (listener)
                listener->retire();
        }
        throw AmqpException(error);
    }
    if (m_generation == generation)
        m_listening = true;
}

QCoro::Task<void> AmqpClient::waitMessageFromMobile(MessageHandler onMessage)
{
    return waitMessage(location(), std::move(onMessage));
}

bool AmqpClient::isListening() const
{
    return m_listening;
}

// Can be re-entered while a handler runs its own event loop. If B and C arrive while A's handler
// shows a dialog, the inner calls only queue them; the outer loop takes B, then C, once A returns.
void AmqpClient::deliver(quint64 generation, const MessageHandler &onMessage, const QByteArray &body,
                         const QString &routingKey)
{
    m_pendingDeliveries.push_back({ generation, onMessage, body, routingKey });
    if (m_delivering)
        return;
    m_delivering = true;
    while (!m_pendingDeliveries.empty()) {
        // Taken out of the queue before the handler runs, because nested calls append to the same
        // queue.
        const PendingDelivery delivery = std::move(m_pendingDeliveries.front());
        m_pendingDeliveries.pop_front();
        // A replaced listener's messages still in the event queue belong to nobody.
        if (delivery.generation != m_generation || !delivery.onMessage)
            continue;

        ordered_json json;
        try {
            json = ordered_json::parse(delivery.body.constData(), delivery.body.constData() + delivery.body.size());
        } catch (const std::exception &e) {
            m_log.sendWarningMessageToPaperTrail(
                QStringLiteral("Dropped the message on %1: its body is not JSON (%2)")
                    .arg(delivery.routingKey, QString::fromUtf8(e.what())));
            continue;
        }
        if (!json.is_object()) {
            m_log.sendWarningMessageToPaperTrail(
                QStringLiteral("Dropped the message on %1: its body is not a JSON object").arg(delivery.routingKey));
            continue;
        }
        // One bad message must not take the listener (or the station) down with it.
        try {
            // The handler may itself replace the listener; the generation check at the top of the
            // loop then discards the rest of the old queue.
            delivery.onMessage(json, delivery.routingKey);
        } catch (const std::exception &e) {
            m_log.sendWarningMessageToPaperTrail(
                QStringLiteral("Cannot handle the message on %1: %2").arg(delivery.routingKey, QString::fromUtf8(e.what())));
        } catch (...) {
            m_log.sendWarningMessageToPaperTrail(
                QStringLiteral("Cannot handle the message on %1").arg(delivery.routingKey));
        }
    }
    m_delivering = false;
}

// The generation is left unchanged, so messages received before the failure and still waiting
// behind a handler are delivered.
void AmqpClient::onListenerFailed(quint64 generation, const QString &error)
{
    if (generation != m_generation)
        return;
    m_listening = false;
    qCDebug(lcBus) << "listener stopped:" << error;
    if (m_listener)
        m_listener->retire();
    m_listener = nullptr;
    m_log.sendWarningMessageToPaperTrail(error);
    // Emitted last, with the state already cleared, so a connected slot may call waitMessage()
    // directly.
    emit listenerStopped(error);
}

QCoro::Task<bool> AmqpClient::sendMessage(QString message, QString kind, QString location)
{
    QString refused = refusal(location);
    // An empty kind is refused separately: joinWords() would drop it and the key would be one word
    // short.
    if (refused.isEmpty() && (kind.isEmpty() || !isRoutingWord(kind)))
        refused = QStringLiteral("Cannot use the message kind \"%1\" in a routing key").arg(kind);
    if (!refused.isEmpty()) {
        m_log.sendInfoMessageToPaperTrail(refused);
        throw AmqpException(refused);
    }

    const QString routingKey = sendKey(location, kind);
    // The worker gets copies of everything except the quit flag, so a later init() cannot change a
    // send in progress.
    const AmqpConnectionSettings settings = m_settings;
    const QString exchange = m_exchange;
    const QByteArray body = message.toUtf8();
    std::atomic_bool *quitting = &m_quitting;
    // Named, not a temporary inside the co_await: GCC 12 mishandles temporaries there.
    QFuture<SendOutcome> publishing = QtConcurrent::run(&m_sendPool, [settings, exchange, routingKey, body, quitting] {
        return publishOnce(settings, exchange, routingKey, body, quitting);
    });
    const SendOutcome outcome = co_await publishing;
    qCDebug(lcBus) << "publish" << routingKey << "on" << settings.describe() << (outcome.error.isEmpty() ? "sent" : "failed:")
                   << outcome.error;

    // Logged even when the send failed after this stage, for instance when the broker refused the
    // publish at close.
    if (outcome.declared)
        m_log.sendInfoMessageToPaperTrail(routingKey + QLatin1Char(' ') + message);
    if (!outcome.error.isEmpty()) {
        // Errors the open connection reported are client errors; every failure is also the send's.
        if (outcome.opened)
            m_log.sendWarningMessageToPaperTrail(outcome.error);
        m_log.sendInfoMessageToPaperTrail(outcome.error);
        throw AmqpException(outcome.error);
    }
    co_return true;
}

QCoro::Task<bool> AmqpClient::sendAuthMessage(QString message, QString location)
{
    return sendMessage(std::move(message), QStringLiteral("auth"), std::move(location));
}

QString AmqpClient::authMessageFromStationBody(const QString &email, const QString &appCode)
{
    // Keys are written in the order they are assigned, which keeps the body's layout stable.
    ordered_json body;
    body["email"] = email.toStdString();
    body["appCode"] = appCode.toStdString();
    return QString::fromStdString(body.dump());
}

QCoro::Task<bool> AmqpClient::sendAuthMessageFromStation(QString email, QString appCode)
{
    // The empty location yields a key without a location word, "tx.<appName>.auth".
    return sendAuthMessage(authMessageFromStationBody(email, appCode), QString());
}

QCoro::Task<bool> AmqpClient::sendPrintingMessage(const PrintingData &printingData)
{
    // The data is turned into text before the coroutine starts, so the reference need not outlive
    // this call.
    return sendMessage(printingData.toString(), QStringLiteral("printing"), location());
}

QString AmqpClient::tagsSheetBody(const QString &printerName, const QString &appId, const QByteArray &pdf)
{
    ordered_json body;
    // JSON cannot hold raw bytes; Base64 makes the PDF a third larger, 300,000 bytes becoming
    // 400,000 characters.
    body["tags_pdf"] = pdf.toBase64().toStdString();
    body["appId"] = appId.toStdString();
    body["printerName"] = printerName.toStdString();
    return QString::fromStdString(body.dump());
}

QCoro::Task<bool> AmqpClient::sendMessageWithTagsSheet(QString printerName, QString appId, QByteArray pdf)
{
    return sendMessage(tagsSheetBody(printerName, appId, pdf), QStringLiteral("tags_pdf"), location());
}

void AmqpClient::shutdown(int waitMs)
{
    // Set first, so new requests are refused and connection attempts on the pool threads start
    // giving up before anything is waited for.
    m_quitting = true;
    const QDeadlineTimer deadline(waitMs);
    // Takes in all direct listener children, not just m_listener, so a replaced one still owned
    // here is stopped too.
    QList<AmqpListener *> listeners = findChildren<AmqpListener *>(Qt::FindDirectChildrenOnly);
    closeListener();
    // All are told to stop before any is waited for, so their shutdown times overlap.
    for (AmqpListener *listener : listeners)
        listener->stop();
    // One deadline covers all waits: with 2000 ms, a listener that needs 1500 ms leaves 500 ms for
    // the rest. The qMax keeps out negative values, which the pool would take as no limit.
    for (AmqpListener *listener : listeners)
        listener->wait(int(qMax<qint64>(0, deadline.remainingTime())));
    m_sendPool.waitForDone(int(qMax<qint64>(0, deadline.remainingTime())));
}
