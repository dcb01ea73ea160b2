#pragma once

#include "core/messaging/amqp_connection_settings.h"
#include "core/settings/app_settings.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <QCoroTask>

#include <atomic>
#include <deque>
#include <functional>

class AmqpListener;
class PaperTrailClient;
struct PrintingData;

/// The station's side of the message bus: one long-lived listening connection for messages from
/// Quillon-Mobile and one short-lived connection per message sent. Use it from the UI thread only.
/// The blocking broker work runs on threads owned here, never on the caller's; they are stopped
/// and waited for when the client goes.
class AmqpClient : public QObject
{
    Q_OBJECT

public:
    using MessageHandler = std::function<void(const ordered_json &body, const QString &routingKey)>;

    /// `settings` (the station's name) and `log` outlive the client.
    AmqpClient(const AppSettings &settings, PaperTrailClient &log, QObject *parent = nullptr);
    ~AmqpClient() override;

    /// Stores the location and the connection settings; connects nothing.
    void init(const RabbitSettings &rabbit, const QString &location);
    QString location() const { return m_location; }
    QString exchange() const { return m_exchange; }
    AmqpConnectionSettings connectionSettings() const { return m_settings; }

    /// "tx[.location].quillon-mobile.*", lower case.
    static QString listenKey(const QString &location);
    /// "tx[.location].<appName>.<kind>", lower case; appName is the station's own.
    QString sendKey(const QString &location, const QString &kind) const;

    /// Replaces the listening connection with one bound to `location`'s listen key. Completes once
    /// the consumer runs; throws `AmqpException` when it cannot be set up. Every JSON-object body
    /// delivered afterwards goes to `onMessage` on the UI thread.
    QCoro::Task<void> waitMessage(QString location, MessageHandler onMessage);
    QCoro::Task<void> waitMessageFromMobile(MessageHandler onMessage);
    /// True while the last listener set up by `waitMessage` is consuming.
    bool isListening() const;

    /// Publishes `message` with the send key on a connection of its own; true once the broker has
    /// it, `AmqpException` otherwise.
    QCoro::Task<bool> sendMessage(QString message, QString kind, QString location);
    QCoro::Task<bool> sendAuthMessage(QString message, QString location);
    QCoro::Task<bool> sendAuthMessageFromStation(QString email, QString appCode);
    QCoro::Task<bool> sendPrintingMessage(const PrintingData &printingData);
    QCoro::Task<bool> sendMessageWithTagsSheet(QString printerName, QString appId, QByteArray pdf);

    /// The body of an e-mail approval and of a tag-sheet job, as sent.
    static QString authMessageFromStationBody(const QString &email, const QString &appCode);
    static QString tagsSheetBody(const QString &printerName, const QString &appId, const QByteArray &pdf);

    /// Closes the listener and lets the send threads finish, waiting at most `waitMs`; nothing is
    /// sent or listened to afterwards. The destructor calls it and then waits for every thread.
    void shutdown(int waitMs = 2000);

signals:
    /// The listening connection ended by itself (broker stopped, connection lost). `waitMessage`
    /// sets up a new one.
    void listenerStopped(const QString &error);

private:
    struct PendingDelivery {
        quint64 generation;
        MessageHandler onMessage;
        QByteArray body;
        QString routingKey;
    };

    void closeListener();
    void deliver(quint64 generation, const MessageHandler &onMessage, const QByteArray &body, const QString &routingKey);
    void onListenerFailed(quint64 generation, const QString &error);
    /// Why the bus cannot be used with these values, or "" when it can.
    QString refusal(const QString &location) const;

    const AppSettings &m_appSettings;
    PaperTrailClient &m_log;
    AmqpConnectionSettings m_settings;
    QString m_exchange;
    QString m_location;
    QPointer<AmqpListener> m_listener;
    quint64 m_generation = 0;
    bool m_listening = false;
    // Handlers may open dialogs with their own event loops; later deliveries wait their turn here.
    std::deque<PendingDelivery> m_pendingDeliveries;
    bool m_delivering = false;
    // Set when the station quits: pending connection attempts give up instead of holding the exit.
    // Declared before the pool, whose threads read it until the pool is gone.
    std::atomic_bool m_quitting { false };
    QThreadPool m_sendPool;
};
