#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

/// Publishes on the message bus as the phone app Quillon-Mobile does: sign-in
/// approvals and print jobs for a site's stations.
class PhoneBus : public QObject
{
    Q_OBJECT
public:
    struct Settings {
        QString host;
        int port = 5672;
        QString user, password, vhost = "/", exchange = "quillon-mobile.events";
    };

    explicit PhoneBus(Settings settings, QObject *parent = nullptr);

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

    /// "tx.lv.quillon-mobile.auth"; "KY2" shares the "ky" keys, an empty location is left out.
    static QString routingKey(const QString &location, const QString &kind);
    static QByteArray authBody(const QString &appId, const QString &email, const QString &location);

    const Settings &settings() const { return m_settings; }

private:
    Settings m_settings;
};
