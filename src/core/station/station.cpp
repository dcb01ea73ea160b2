/*
 * Builds the station's services in dependency order and pushes the deployment values into them.
 * Services receive references to ones made earlier, so construction follows the member order in
 * the class, which also fixes teardown. A later configuration goes through the same destination,
 * tone and scanner assignments, followed by a notice to the client registry.
 */
#include "core/station/station.h"

#include "core/messaging/amqp_client.h"
#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "core/platform/platform.h"
#include "core/printing/lpr_service.h"
#include "core/printing/print_job_follower.h"
#include "core/printing/print_journal.h"
#include "core/programs/aws_s3_utils.h"
#include "core/station/scan_feedback.h"
#include "core/station/scan_journal.h"
#include "core/station/network_clients.h"

#include <QDateTime>
#include <QNetworkAccessManager>

// A null platform is replaced by a plain Platform, so platform() has an object to dereference.
Station::Station(DeploymentConfig config, std::unique_ptr<Platform> platform)
    : m_config(std::move(config))
    , m_platform(platform ? std::move(platform) : std::make_unique<Platform>())
    , m_preferences(std::make_unique<StationPreferences>(m_settings))
    , m_paperTrail(std::make_unique<PaperTrailClient>())
    , m_transport(std::make_unique<QNetworkAccessManager>())
{
    // The transport is configured before any client that gets a reference to it exists.
    RestClient::configureTransport(*m_transport);
    m_paperTrail->setDestination(m_config.paperTrailHost, m_config.paperTrailPort);
    m_amqpClient = std::make_unique<AmqpClient>(m_settings, *m_paperTrail);
    m_networkClients = std::make_unique<NetworkClients>(m_settings, *m_preferences, m_config, *m_transport,
                                                        *m_paperTrail, *m_amqpClient);
    m_awsS3Utils = std::make_unique<AwsS3Utils>(m_settings, *m_platform, *m_transport, *m_paperTrail);
    m_printJournal = std::make_unique<PrintJournal>();
    m_printJobFollower = std::make_unique<PrintJobFollower>(*m_printJournal);
    m_scanJournal = std::make_unique<ScanJournal>();
    m_scanFeedback = std::make_unique<ScanFeedback>(*m_scanJournal);
    m_preferences->setScanTones({m_config.scanTonesEnabled, m_config.scanTonesVolume});
    m_settings.barcodeScanner = m_config.barcodeScanner;
    m_lprService = std::make_unique<LprService>(*m_platform, *m_paperTrail);
    // The follower is handed over as a raw pointer; m_lprService is declared after
    // m_printJobFollower, so it is destroyed first.
    m_lprService->setFollower(m_printJobFollower.get());
}

// Members go in reverse order of declaration: the services first, then the bus (its threads
// stopped and waited for), the transport and last the log everything above writes to.
Station::~Station() = default;

void Station::setDeploymentConfig(DeploymentConfig config)
{
    // Assigned into the same object, so references from deploymentConfig() show the new values;
    // the parameter is moved from, hence m_config is read below.
    m_config = std::move(config);
    m_paperTrail->setDestination(m_config.paperTrailHost, m_config.paperTrailPort);
    m_preferences->setScanTones({m_config.scanTonesEnabled, m_config.scanTonesVolume});
    m_settings.barcodeScanner = m_config.barcodeScanner;
    m_networkClients->deploymentConfigChanged();
}

void Station::startIdentity()
{
    m_settings.appId = makeAppId(QDateTime::currentDateTime());
    m_settings.appName = QStringLiteral("Quillon-Station");
    m_preferences->setLocation(QStringLiteral("LV"));
}
