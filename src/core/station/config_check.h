#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class Station;

/// The services a deployment configuration names, as the station's checks know them.
enum class ServiceKind {
    configuration,
    orderManagement,
    identity,
    messageBus,
    programStore,
    remoteLog,
    printProvider,
    labelPrinter,
};

/// One check of one service: which, and for the services that exist per site or per printer,
/// which site or printer (its name and print address).
struct ServiceProbe {
    ServiceKind kind = ServiceKind::configuration;
    QString site;
    QString printerName;
    QString printerAddress;
};

/// One line of the configuration check: what was checked (with its address or account, never a
/// secret) and, when it did not pass, why; when the check ended and how long it took.
struct ConfigCheckResult {
    ConfigCheckResult() = default;
    ConfigCheckResult(QString checkedName, QString failureText)
        : name(std::move(checkedName))
        , failure(std::move(failureText))
    {
    }

    QString name;
    QString failure;
    ServiceProbe probe;
    QDateTime checkedAt;
    qint64 durationMs = -1;
    bool ok() const { return failure.isEmpty(); }
};

/// Tries the station's deployment configuration against every service it names, the way the
/// station will use them, so that whoever deploys a station learns what is wrong before an
/// operator meets a page that never signs in. The command line runs every check in turn; the
/// station's status page runs the same checks side by side while the station keeps working:
/// a check never changes the station's settings, services or transport.
class ConfigCheck
{
public:
    /// How long each check waits for its service.
    static constexpr int kTimeoutMs = 5000;

    /// `station` holds the configuration to check and outlives the check; the checks' requests go
    /// out on a transport of their own that waits at most kTimeoutMs.
    explicit ConfigCheck(Station &station);
    ~ConfigCheck();
    ConfigCheck(const ConfigCheck &) = delete;
    ConfigCheck &operator=(const ConfigCheck &) = delete;

    /// Runs every check in turn and hands each result to `onResult` as it comes (may be empty).
    /// Never throws: a failure is a result. An unreadable configuration is the only result.
    QCoro::Task<QList<ConfigCheckResult>> run(std::function<void(const ConfigCheckResult &)> onResult = {});

    /// The configuration's own result: loaded with every key, or why not.
    ConfigCheckResult configurationResult() const;
    /// The checks of the configuration's services in the order `run` takes them; with `firstSite`,
    /// that site's order management and print provider come before the other sites'.
    QList<ServiceProbe> probes(const QString &firstSite = {}) const;
    /// Runs one check. Never throws: a failure is a result.
    QCoro::Task<ConfigCheckResult> check(ServiceProbe probe);

    /// "ok      <name>" or "FAILED  <name>: <reason>", with every secret of the configuration
    /// replaced by "***" (a service may quote what it was sent).
    QString line(const ConfigCheckResult &result) const;
    /// The text with every secret of the configuration replaced by "***".
    QString masked(QString text) const;

private:
    QCoro::Task<ConfigCheckResult> checkHttpAnswer(QString name, QUrl url);
    QCoro::Task<ConfigCheckResult> checkIdentity();
    QCoro::Task<ConfigCheckResult> checkMessageBus();
    QCoro::Task<ConfigCheckResult> checkProgramStore();
    QCoro::Task<ConfigCheckResult> checkRemoteLog();
    QCoro::Task<ConfigCheckResult> checkPrintProvider(QString site);

    Station &m_station;
    std::unique_ptr<QNetworkAccessManager> m_transport;
    QStringList m_secrets;
};
