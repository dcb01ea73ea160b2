#pragma once

#include "core/messaging/amqp_connection_settings.h"
#include "core/settings/app_settings.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <QCoroTask>

#include <functional>

class AmqpListener;
struct PrintingData;

/// The station's side of the message bus: one long-lived listening connection for messages from
/// Quillon-Mobile and one short-lived connection per message sent. Process-wide; use it from the
/// UI thread only. The blocking broker work runs on threads owned here, never on the caller's.
class AmqpClient : public QObject
{
    Q_OBJECT

public:
    using MessageHandler = std::function<void(const ordered_json &body, const QString &routingKey)>;

    /// The one instance, for its signals (created on first use, never torn down).
    static AmqpClient &instance();

    /// Stores the location and the connection settings; connects nothing.
    static void init(const RabbitSettings &rabbit, const QString &location);
    static QString location();
    static QString exchange();
    static AmqpConnectionSettings connectionSettings();

    /// "tx[.location].quillon-mobile.*", lower case.
    static QString listenKey(const QString &location);
    /// "tx[.location].<appName>.<kind>", lower case; appName is the station's own.
    static QString sendKey(const QString &location, const QString &kind);

    /// Replaces the listening connection with one bound to `location`'s listen key. Completes once
    /// the consumer runs; throws `AmqpException` when it cannot be set up. Every JSON-object body
    /// delivered afterwards goes to `onMessage` on the UI thread.
    static QCoro::Task<void> waitMessage(QString location, MessageHandler onMessage);
    static QCoro::Task<void> waitMessageFromMobile(MessageHandler onMessage);
    /// True while the last listener set up by `waitMessage` is consuming.
    static bool isListening();

    /// Publishes `message` with the send key on a connection of its own; true once the broker has
    /// it, `AmqpException` otherwise.
    static QCoro::Task<bool> sendMessage(QString message, QString kind, QString location);
    static QCoro::Task<bool> sendAuthMessage(QString message, QString location);
    static QCoro::Task<bool> sendAuthMessageFromStation(QString email, QString appCode);
    static QCoro::Task<bool> sendPrintingMessage(const PrintingData &printingData);
    static QCoro::Task<bool> sendMessageWithTagsSheet(QString printerName, QString appId, QByteArray pdf);

    /// The body of an e-mail approval and of a tag-sheet job, as sent.
    static QString authMessageFromStationBody(const QString &email, const QString &appCode);
    static QString tagsSheetBody(const QString &printerName, const QString &appId, const QByteArray &pdf);

    /// Closes the listener and lets the send threads finish, waiting at most `waitMs`. Called when
    /// the application quits, so no broker thread outlives it.
    static void shutdown(int waitMs = 2000);

signals:
    /// The listening connection ended by itself (broker stopped, connection lost). `waitMessage`
    /// sets up a new one.
    void listenerStopped(const QString &error);

private:
    AmqpClient();

    void closeListener();
    void deliver(quint64 generation, const MessageHandler &onMessage, const QByteArray &body, const QString &routingKey);
    void onListenerFailed(quint64 generation, const QString &error);
    /// Why the bus cannot be used with these values, or "" when it can.
    QString refusal(const QString &location) const;

    AmqpConnectionSettings m_settings;
    QString m_exchange;
    QString m_location;
    QPointer<AmqpListener> m_listener;
    quint64 m_generation = 0;
    bool m_listening = false;
    QThreadPool m_sendPool;
};
