#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "core/settings/app_settings.h"
#include "core/settings/deployment_config.h"

#include <nlohmann/json.hpp>

class Station;

/// The site simulator ($QUILLON_SIM) as the tests' backend: started on ephemeral ports with its
/// deployment configuration written beside it, driven through its control API, stopped at the end.
class SiteSim
{
public:
    SiteSim();
    ~SiteSim();
    SiteSim(const SiteSim &) = delete;
    SiteSim &operator=(const SiteSim &) = delete;

    /// The operator account the simulator knows.
    static inline const QString kOperatorEmail = QStringLiteral("operator@quillon.test");

    /// Starts the simulator (answering in its variety forms when QUILLON_SIM_VARIETY is 1); "" once
    /// it is READY, otherwise why not (the text names the simulator).
    QString start(const QStringList &extraArguments = {});
    /// The arguments that make the simulator's phone use `broker` in `virtualHost`.
    static QStringList brokerArguments(const RabbitSettings &broker, const QString &virtualHost);
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    /// "http://127.0.0.1:<port>", no trailing slash.
    QString baseUrl() const { return m_baseUrl; }
    /// The raw printer port (what a Zebra's port 9100 is); its jobs show in /_sim/print-jobs.
    int printerPort() const { return m_printerPort; }
    QString configPath() const;

    /// The written deployment configuration (an error in it when the simulator wrote none).
    DeploymentConfig deploymentConfig() const;
    /// Gives `station` the written deployment configuration and signs its registry in to
    /// `location` as `email` (a token of the simulator's identity service for every service).
    /// "" on success, otherwise why not.
    QString signIn(Station &station, const QString &email, const QString &location);

    /// A token as the impersonation grant would give it for `email`.
    QString token(const QString &email);

    /// One request to the simulator (control API or any service path); the JSON answer, or null
    /// when the answer is empty or not JSON. Fails the calling test's expectations by throwing
    /// std::runtime_error when the simulator does not answer.
    nlohmann::ordered_json request(const QByteArray &method, const QString &path,
                                   const nlohmann::ordered_json &body = nullptr, int *status = nullptr);

    /// The jobs the simulator's raw printer port received, decoded, oldest first.
    QList<QByteArray> printJobs();

    /// The lines the simulator's log sink received (the station's remote log), oldest first.
    QStringList logLines();
    /// Whether one of those lines contains `part`.
    bool logged(const QString &part);

    /// POST /_sim/reset: data, faults, notes, print jobs and log lines back to the seed; the request
    /// log stays (clearRequests).
    void reset();
    /// The service requests since the last reset/clear, as "METHOD target" lines, oldest first.
    QStringList serviceRequests();
    /// The same, only those of one method ("POST", "PATCH", …).
    QStringList serviceRequests(const QString &method);
    void clearRequests();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_baseUrl;
    int m_printerPort = 0;
};
