#pragma once

#include "core/api/wexley/wexley_token.h"
#include "core/data/printing_data.h"
#include "core/programs/app_info.h"
#include "core/station/sign_in_rules.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Station;

/// Keeps a signed-in (or signing-in) station going while it runs. Every 10 seconds, and whenever a
/// page asks: points the service registry at the current site with the operator's token (renewed
/// once past half its life) when the operator, the token or the site changed since, keeps a label
/// printer chosen, keeps the listener on the message bus (re-opened only when its target changed or
/// it died), keeps the store's utility programs installed and running. Messages from Quillon-Mobile
/// arrive here: an approval signs the operator in, a print job goes to the label printer or, for a
/// PDF, to whoever shows it.
class StationUpkeep : public QObject
{
    Q_OBJECT

public:
    /// The printer queues of this computer, sorted by name.
    using PrinterLister = std::function<QCoro::Task<QStringList>()>;

    /// `station` outlives the upkeep.
    StationUpkeep(Station &station, PrinterLister installedPrinters, QObject *parent = nullptr);

    /// One pass now, then one every tick interval.
    void start();
    /// The time between passes: 10 seconds on a station; tests shorten it. Takes effect at `start`.
    void setTickInterval(int ms) { m_tickMs = ms; }
    int tickInterval() const { return m_tickMs; }
    /// One upkeep pass (the timer's; tests call it instead of waiting).
    void tick();

    /// Signs the identity client in with the station's service account and fetches a new
    /// application code for the QR code; throws what the identity service answered.
    QCoro::Task<QString> updateAppCode();
    /// Asks Quillon-Mobile to approve this station for `email` (when the phone cannot scan).
    QCoro::Task<> approveInMobile(QString email);
    /// The operator leaves the station: the token goes, the services are signed in for nobody, the
    /// journals drop the operator's rows. The listener stays for the next sign-in and the phones'
    /// print jobs.
    void signOut();

    QString appCode() const { return m_appCode; }
    const std::optional<WexleyToken> &wexleyToken() const { return m_wexleyToken; }
    /// True while the upkeep's listener on the message bus is consuming.
    bool isListening() const;
    /// True while the upkeep opens its listener.
    bool isListenerOpening() const { return m_listenerOpening; }
    /// Why the listener last could not be opened or stopped by itself ("" when it never failed).
    QString listenerFailure() const { return m_listenerFailure; }

    /// Whether utility programs that stopped are started again (on by default).
    bool anyDeskAutoRestart() const { return m_anyDeskAutoRestart; }
    void setAnyDeskAutoRestart(bool on) { m_anyDeskAutoRestart = on; }

Q_SIGNALS:
    /// A pass has been started (its requests may still be running).
    void ticked();
    /// A round of printer choice and listener upkeep is over (whatever it found).
    void listenerChecked();
    /// The label printer the station prints on changed.
    void printerChanged(const QString &printer);
    /// A pass's list of utility programs has been handled (or could not be read); the installs and
    /// starts it began may still be running.
    void utilitiesChecked();
    /// The operator's approval arrived and the operator's token is in place: time for the apps page.
    void signedIn();
    /// The operator of that e-mail has been signed out.
    void signedOut(const QString &email);
    /// An approval arrived but the operator could not be signed in (the text is logged already).
    void signInRefused(const QString &text);
    /// A PDF arrived from a device, to be shown for printing.
    void pdfJobReceived(const QByteArray &pdf);
    /// Something the operator should read (a print that failed, a utility that could not start).
    void warning(const QString &text);

private:
    QCoro::Task<> login(QString email);
    /// True once the operator's new token is in place.
    QCoro::Task<bool> updateWexleyTokenAndSettings(QString email);
    void networkClientsInit(const std::optional<WexleyToken> &token);
    /// Whose rows the scan and print journals record from now on, dropping a former operator's.
    void journalOperatorChanged(const QString &former, const QString &email);
    QCoro::Task<> choosePrinterAndListen();
    QCoro::Task<> waitMessageFromMobile();
    QCoro::Task<> checkUtilities();
    /// Starts an installed utility unless it runs already, and holds it as busy until it exits.
    QCoro::Task<> keepUtilityRunning(AppInfo utility);
    QCoro::Task<> installUtility(AppInfo utility);
    void onMessage(const ordered_json &body, const QString &routingKey);
    QCoro::Task<> printLabel(PrintingData printingData);

    Station &m_station;
    PrinterLister m_installedPrinters;
    QTimer m_timer;
    int m_tickMs = 10000;

    QString m_appCode;
    std::optional<WexleyToken> m_wexleyToken;
    // Moves on at every approval and every sign-out: a token that arrives for an older one is
    // someone's who has gone (a renewal under way when the operator signed out).
    quint64 m_session = 0;
    bool m_utilitiesChecked = false;
    // Utilities with an install, a status check or a run of this station under way, by name: they
    // are left alone until it is over, so a utility is never started beside its own running copy.
    QSet<QString> m_busyUtilities;
    bool m_anyDeskAutoRestart = true;
    // Whom, where and with which token the upkeep last pointed the service registry.
    struct RegistryTarget {
        QString user;
        QString location;
        std::optional<QString> token;
        bool operator==(const RegistryTarget &) const = default;
    };
    std::optional<RegistryTarget> m_registryTarget;
    // Where the listener was last opened, and whether an opening is under way.
    std::optional<ListenerTarget> m_listenerTarget;
    bool m_listenerOpening = false;
    QString m_listenerFailure;
};
