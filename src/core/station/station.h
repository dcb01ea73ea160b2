#pragma once

#include "core/box_tagging/kept_tag_sheets.h"
#include "core/data/box.h"
#include "core/settings/app_settings.h"
#include "core/platform/platform.h"
#include "core/settings/deployment_config.h"
#include "core/settings/station_preferences.h"

#include <QList>

#include <memory>

class AmqpClient;
class AwsS3Utils;
class LprService;
class NetworkClients;
class PaperTrailClient;
class PrintJobFollower;
class PrintJournal;
class ScanFeedback;
class ScanJournal;
class QNetworkAccessManager;

/// One running station: owns its settings, the remote log, the network transport, the service
/// registry with every REST client and API object, the message bus client, the program store and
/// the label printing service, and hands them out by reference. `main` makes one; tests make
/// their own against the site simulator, without any window. Torn down in reverse order of
/// creation: nothing that logs or sends outlives what it logs or sends with.
class Station
{
public:
    /// `config` as deployed; `platform` the machine the station poses as (null: the real one).
    explicit Station(DeploymentConfig config, std::unique_ptr<Platform> platform = nullptr);
    ~Station();
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    const DeploymentConfig &deploymentConfig() const { return m_config; }
    /// Replaces the deployment values; the registry reads them on its next `init`, the remote log
    /// writes to the new destination from now on.
    void setDeploymentConfig(DeploymentConfig config);

    /// Writes the station's identity: application id from the local clock, name and first site.
    void startIdentity();

    Platform &platform() const { return *m_platform; }
    AppSettings &appSettings() { return m_settings; }
    /// What the station changes while it runs (printer, site, scan tones, UV folders).
    StationPreferences &preferences() { return *m_preferences; }
    PaperTrailClient &paperTrail() { return *m_paperTrail; }
    QNetworkAccessManager &transport() { return *m_transport; }
    AmqpClient &amqpClient() { return *m_amqpClient; }
    NetworkClients &networkClients() { return *m_networkClients; }
    AwsS3Utils &awsS3Utils() { return *m_awsS3Utils; }
    LprService &lprService() { return *m_lprService; }
    /// This session's print jobs, newest first (in memory only).
    PrintJournal &printJournal() { return *m_printJournal; }
    /// Follows every job the label printing service queued to its end, into the print journal.
    PrintJobFollower &printJobFollower() { return *m_printJobFollower; }
    /// This session's scans and what each led to, newest first (in memory only).
    ScanJournal &scanJournal() { return *m_scanJournal; }
    /// Good or bad, the moment a scan's outcome is known (the tones and the app bar's flash follow it).
    ScanFeedback &scanFeedback() { return *m_scanFeedback; }
    /// The enabled box types as the labels menu last read them; kept for the whole run, empty at start.
    QList<Box> &boxTypes() { return m_boxTypes; }
    /// Tag sheets of failed print tries, kept for the next try of the session.
    KeptTagSheets &keptTagSheets() { return m_keptTagSheets; }

private:
    DeploymentConfig m_config;
    std::unique_ptr<Platform> m_platform;
    AppSettings m_settings;
    std::unique_ptr<StationPreferences> m_preferences;
    std::unique_ptr<PaperTrailClient> m_paperTrail;
    std::unique_ptr<QNetworkAccessManager> m_transport;
    std::unique_ptr<AmqpClient> m_amqpClient;
    std::unique_ptr<NetworkClients> m_networkClients;
    std::unique_ptr<AwsS3Utils> m_awsS3Utils;
    std::unique_ptr<PrintJournal> m_printJournal;
    std::unique_ptr<PrintJobFollower> m_printJobFollower;
    std::unique_ptr<ScanJournal> m_scanJournal;
    std::unique_ptr<ScanFeedback> m_scanFeedback;
    std::unique_ptr<LprService> m_lprService;
    QList<Box> m_boxTypes;
    KeptTagSheets m_keptTagSheets;
};
