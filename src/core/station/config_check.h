#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <qcoro/qcorotask.h>

class Station;

/// One line of the configuration check: what was checked (with its address or account, never a
/// secret) and, when it did not pass, why.
struct ConfigCheckResult {
    QString name;
    QString failure;
    bool ok() const { return failure.isEmpty(); }
};

/// Tries the station's deployment configuration against every service it names, the way the
/// station will use them, so that whoever deploys a station learns what is wrong before an
/// operator meets a page that never signs in.
class ConfigCheck
{
public:
    /// How long each check waits for its service.
    static constexpr int kTimeoutMs = 5000;

    /// `station` holds the configuration to check; its transport waits at most kTimeoutMs from now on.
    explicit ConfigCheck(Station &station);

    /// Runs every check in turn and hands each result to `onResult` as it comes (may be empty).
    /// Never throws: a failure is a result. An unreadable configuration is the only result.
    QCoro::Task<QList<ConfigCheckResult>> run(std::function<void(const ConfigCheckResult &)> onResult = {});

    /// "ok      <name>" or "FAILED  <name>: <reason>", with every secret of the configuration
    /// replaced by "***" (a service may quote what it was sent).
    QString line(const ConfigCheckResult &result) const;

private:
    QCoro::Task<ConfigCheckResult> checkSiteServer(QString site, QString baseUrl);
    QCoro::Task<ConfigCheckResult> checkIdentity();
    QCoro::Task<ConfigCheckResult> checkMessageBus();
    QCoro::Task<ConfigCheckResult> checkProgramStore();
    QCoro::Task<ConfigCheckResult> checkRemoteLog();
    QCoro::Task<ConfigCheckResult> checkPrintProvider(QString site);

    Station &m_station;
    QStringList m_secrets;
};
