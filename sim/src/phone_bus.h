#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QString>

#include <memory>

class QTimer;

/// The phone app Quillon-Mobile on the message bus: publishes sign-in approvals
/// and print jobs for a site's stations, and reads what the stations send.
class PhoneBus : public QObject
{
    Q_OBJECT
public:
    struct Settings {
        QString host;
        int port = 5672;
        QString user, password, vhost = "/", exchange = "quillon-mobile.events";
    };

    /// One message a station sent, as the phone app received it.
    struct StationMessage {
        QDateTime receivedAt;
        QString routingKey;
        QByteArray body;
    };

    explicit PhoneBus(Settings settings, QObject *parent = nullptr);
    ~PhoneBus() override;

    bool isConfigured() const;
    /// One short connection per message; the connect and every broker answer
    /// are bounded by a few seconds so a dead broker cannot stall the server.
    bool publish(const QString &routingKey, const QByteArray &body, QString *error);
    /// "auth" message: {"appId", "user": {"email"}, "location"}; an empty
    /// location is left out of the body.
    bool approve(const QString &appId, const QString &email, const QString &location,
                 QString *error);
    /// "printing" message whose body is the print job's JSON as given.
    bool sendPrinting(const QString &location, const QByteArray &printingDataJson, QString *error);

    /// "tx.lv.quillon-mobile.auth"; exactly "KY2" shares the "ky" keys, an empty location is left out.
    static QString routingKey(const QString &location, const QString &kind);
    static QByteArray authBody(const QString &appId, const QString &email, const QString &location);

    const Settings &settings() const { return m_settings; }

    /// Starts reading the stations' messages ("tx.quillon-station.*" and
    /// "tx.<location>.quillon-station.*"); keeps reconnecting while the broker is away.
    void listenToStations();
    /// True once the phone app's queue is bound, so what a station sends from now on arrives.
    bool isListening() const;
    QList<StationMessage> stationMessages() const { return m_stationMessages; }
    void clearStationMessages() { m_stationMessages.clear(); }

private:
    class Listener;
    void pollStations();
    void openListener();
    void listenerOpened(std::shared_ptr<Listener> listener, const QString &problem);

    Settings m_settings;
    std::shared_ptr<Listener> m_listener;
    /// A listener the broker dropped: closing it waits out the broker time-out, so the next opener
    /// thread closes it first.
    std::shared_ptr<Listener> m_dropped;
    /// Opens the next listener off the main thread: a broker that is slow to refuse a login must
    /// not hold the simulator's HTTP answers.
    QPointer<QThread> m_opener;
    QTimer *m_pollTimer = nullptr;
    QDateTime m_nextConnectAttempt;
    QList<StationMessage> m_stationMessages;
};
