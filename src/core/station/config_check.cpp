/*
 * Tries the services of the deployment configuration and turns each outcome into a
 * ConfigCheckResult, whose empty failure text means a pass. `probes` lists the work, `check` picks
 * the routine for one probe and stamps its result, and `run` takes the probes one after another
 * once the configuration has loaded. The routines use clients, connections or sockets of their
 * own, so they do not touch the tokens the station's clients hold. The results carry their text
 * unmasked; `line` and `masked` hide the secrets collected at construction, so whatever is shown
 * has to go through them.
 */
#include "core/station/config_check.h"

#include "core/api/sableway/print_provider_api.h"
#include "core/api/wexley/wexley_api.h"
#include "core/messaging/amqp_client.h"
#include "core/messaging/amqp_connection.h"
#include "core/network/bad_request_exception.h"
#include "core/network/fetch_data_exception.h"
#include "core/network/rest_client.h"
#include "core/platform/background.h"
#include "core/programs/s3_client.h"
#include "core/station/network_clients.h"
#include "core/base/error_text.h"
#include "core/station/station.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpSocket>

#include <algorithm>
#include <qcoro/qcoroabstractsocket.h>

namespace {

// The order here is the order of the print provider probes. The codes are the six of
// NetworkClients::sites(), which drives the order management probes, so a new site has to be added
// to both lists to get both checks.
const QStringList kPrintProviderSites{QStringLiteral("LV"), QStringLiteral("TRNW"), QStringLiteral("KY"),
                                      QStringLiteral("KY2"), QStringLiteral("QTX"), QStringLiteral("DE")};

/// An address as it may be shown: a URL can carry a user and password of its own.
QString shownUrl(const QString &url)
{
    return QUrl(url).toString(QUrl::RemoveUserInfo);
}

ConfigCheckResult failed(QString name, const std::exception_ptr &error)
{
    // No API is passed, so a refused login shows the exception's own text and not an API's account
    // explanation.
    return {std::move(name), errorText(error)};
}

} // namespace

ConfigCheck::ConfigCheck(Station &station)
    : m_station(station)
    , m_transport(std::make_unique<QNetworkAccessManager>())
{
    const DeploymentConfig &config = station.deploymentConfig();
    // The list is taken once, from the configuration as it stands at construction.
    QStringList secrets{config.wexleyClientSecret, config.wexleyUserPassword, config.rabbitPassword,
                        config.s3AccessKey, config.s3SecretKey};
    for (const SablewayClient &client : config.sablewayClients)
        secrets.append(client.apiKey);
    // Empty values are left out because QString::replace finds an empty search text at every
    // position, so `masked` would scatter asterisks through the whole line.
    for (const QString &secret : secrets) {
        if (!secret.isEmpty())
            m_secrets.append(secret);
    }
    // Longest first: a secret that contains another is hidden whole.
    std::sort(m_secrets.begin(), m_secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // A service that accepts the connection and then says nothing must not hold the check up. The
    // station's own transport keeps its patience: its pages may be waiting on big answers meanwhile.
    m_transport->setTransferTimeout(kTimeoutMs);
}

// Defined here, where QNetworkAccessManager is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
ConfigCheck::~ConfigCheck() = default;

// Sends nothing: it reports what loading the configuration left behind, so the duration is set to
// 0 in place of the default -1. When it is reached through `check`, both the time and the duration
// are overwritten there.
ConfigCheckResult ConfigCheck::configurationResult() const
{
    const DeploymentConfig &config = m_station.deploymentConfig();
    const QString configName = QStringLiteral("configuration ") + config.path;
    ConfigCheckResult result = config.isLoaded()
        ? ConfigCheckResult(configName + QStringLiteral(": every key present and typed"), {})
        : ConfigCheckResult(configName, config.error);
    result.checkedAt = QDateTime::currentDateTime();
    result.durationMs = 0;
    return result;
}

QList<ServiceProbe> ConfigCheck::probes(const QString &firstSite) const
{
    // Works on its own copy of the list. With firstSite "ky" the order LV, KY, KY2, QTX, DE, TRNW
    // becomes KY, LV, KY2, QTX, DE, TRNW; a site that is not in the list, or an empty one, removes
    // nothing and leaves the order alone.
    const auto sitesFrom = [&firstSite](QStringList sites) {
        const QString first = firstSite.toUpper();
        if (sites.removeAll(first) > 0)
            sites.prepend(first);
        return sites;
    };
    QList<ServiceProbe> probes;
    for (const QString &site : sitesFrom(NetworkClients::sites()))
        probes.append({ServiceKind::orderManagement, site, {}, {}});
    probes.append({ServiceKind::identity, {}, {}, {}});
    probes.append({ServiceKind::messageBus, {}, {}, {}});
    probes.append({ServiceKind::programStore, {}, {}, {}});
    probes.append({ServiceKind::remoteLog, {}, {}, {}});
    for (const QString &site : sitesFrom(kPrintProviderSites))
        probes.append({ServiceKind::printProvider, site, {}, {}});
    // Six order management probes, four shared services and six print providers make 16. A label
    // printer is not among them: its probe needs a name and an address, which the caller of
    // `check` supplies.
    return probes;
}

QCoro::Task<QList<ConfigCheckResult>> ConfigCheck::run(std::function<void(const ConfigCheckResult &)> onResult)
{
    QList<ConfigCheckResult> results;
    const auto report = [&](ConfigCheckResult result) {
        if (onResult)
            onResult(result);
        results.append(std::move(result));
    };

    ConfigCheckResult configuration = configurationResult();
    // Read before the move below, which may leave the failure text empty, and an empty text would
    // read as a pass.
    const bool loaded = configuration.ok();
    report(std::move(configuration));
    if (!loaded)
        co_return results;

    // The remote log names the station as a sign-in at LV would; the checks themselves use
    // services of their own and leave the registry as it is.
    m_station.networkClients().init({}, QStringLiteral("LV"), std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt);
    // One probe is awaited before the next begins, so the results keep the order of the list. A
    // loaded configuration yields 17 of them, its own included.
    for (const ServiceProbe &probe : probes()) {
        ConfigCheckResult result = co_await check(probe);
        report(std::move(result));
    }
    co_return results;
}

QCoro::Task<ConfigCheckResult> ConfigCheck::check(ServiceProbe probe)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    const DeploymentConfig &config = m_station.deploymentConfig();
    ConfigCheckResult result;
    switch (probe.kind) {
    case ServiceKind::configuration:
        result = configurationResult();
        break;
    case ServiceKind::orderManagement: {
        const QString baseUrl = config.quillonHostByLocation.value(probe.site);
        const QString name = QStringLiteral("order management %1 at %2").arg(probe.site, shownUrl(baseUrl));
        // Any HTTP answer will do: the server is there; signing in is the identity check's business.
        const QUrl url(baseUrl + QLatin1Char('/'));
        result = co_await checkHttpAnswer(name, url);
        break;
    }
    case ServiceKind::identity:
        result = co_await checkIdentity();
        break;
    case ServiceKind::messageBus:
        result = co_await checkMessageBus();
        break;
    case ServiceKind::programStore:
        result = co_await checkProgramStore();
        break;
    case ServiceKind::remoteLog:
        result = co_await checkRemoteLog();
        break;
    case ServiceKind::printProvider:
        result = co_await checkPrintProvider(probe.site);
        break;
    case ServiceKind::labelPrinter: {
        const QString name =
            QStringLiteral("label printer %1 at %2").arg(probe.printerName, shownUrl(probe.printerAddress));
        // A question, never a label: only a POST prints.
        const QUrl url(probe.printerAddress);
        result = co_await checkHttpAnswer(name, url);
        break;
    }
    }
    // The routines fill in the name and the failure; the rest is added here, after the wait, so
    // that the duration covers it.
    result.probe = probe;
    result.checkedAt = QDateTime::currentDateTime();
    result.durationMs = stopwatch.elapsed();
    co_return result;
}

QString ConfigCheck::line(const ConfigCheckResult &result) const
{
    // Both prefixes are eight characters wide, so the names line up. Masking comes after the parts
    // are joined and so covers the name as well as the failure.
    return masked(result.ok() ? QStringLiteral("ok      ") + result.name
                              : QStringLiteral("FAILED  ") + result.name + QStringLiteral(": ") + result.failure);
}

QString ConfigCheck::masked(QString text) const
{
    // With the secrets abcdef and abc, the text abcdef becomes ***; taking abc first would leave
    // ***def, and the longer secret would no longer be found.
    for (const QString &secret : m_secrets)
        text.replace(secret, QStringLiteral("***"));
    return text;
}

QCoro::Task<ConfigCheckResult> ConfigCheck::checkHttpAnswer(QString name, QUrl url)
{
    try {
        // The answer is dropped: `get` returning without an exception is the pass.
        RestClient client(*m_transport, m_station.paperTrail());
        co_await client.get(url);
        co_return ConfigCheckResult{name, {}};
    } catch (...) {
        co_return failed(name, std::current_exception());
    }
}

QCoro::Task<ConfigCheckResult> ConfigCheck::checkIdentity()
{
    const DeploymentConfig &config = m_station.deploymentConfig();
    const QString name = QStringLiteral("identity service at %1 grants %2 a token")
                             .arg(shownUrl(config.wexleyHost), config.wexleyUserEmail);
    try {
        // The service account signs in on a client of the check's own: the station's identity
        // client keeps the token it holds.
        RestClient client(*m_transport, m_station.paperTrail());
        WexleyApi api(client);
        api.init(config.wexleyHost, QStringLiteral("LV"));
        const WexleyToken token = co_await api.fetchTokenByLogin(config.wexleyUserEmail, config.wexleyUserPassword,
                                                                 config.wexleyClientId, config.wexleyClientSecret);
        // A call that ends without an exception is not enough here: an empty token is a failure
        // too.
        if (token.accessToken.isEmpty())
            co_return ConfigCheckResult{name, QStringLiteral("the answer holds no access token")};
        co_return ConfigCheckResult{name, {}};
    } catch (...) {
        co_return failed(name, std::current_exception());
    }
}

QCoro::Task<ConfigCheckResult> ConfigCheck::checkMessageBus()
{
    const DeploymentConfig &config = m_station.deploymentConfig();
    // As a sign-in fills the bus settings.
    RabbitSettings rabbit;
    rabbit.host = config.rabbitHost;
    rabbit.port = config.rabbitPort;
    rabbit.virtualHost = QStringLiteral("/");
    rabbit.exchange = QStringLiteral("quillon-mobile.events");
    rabbit.username = config.rabbitUsername;
    rabbit.password = config.rabbitPassword;
    AmqpConnectionSettings settings = AmqpConnectionSettings::fromRabbit(rabbit);
    // One try, bounded like every other check; the station itself keeps retrying.
    settings.maxAttempts = 1;
    settings.connectTimeoutMs = kTimeoutMs;
    settings.handshakeTimeoutMs = kTimeoutMs;
    settings.rpcTimeoutMs = kTimeoutMs;
    const QString exchange = rabbit.exchange;
    const QString name = QStringLiteral("message bus %1 logs %2 in and declares %3")
                             .arg(settings.describe(), settings.username, exchange);
    try {
        // The whole talk with the bus, from login to close, is one job for the background. It
        // captures copies, so it does not depend on the coroutine's variables. The channel has to
        // be open before an exchange can be declared on it.
        const auto declare = [settings, exchange] {
            AmqpConnection connection(settings, nullptr);
            connection.openChannel();
            connection.declareExchange(exchange);
            connection.close();
        };
        co_await runInBackground(declare);
        co_return ConfigCheckResult{name, {}};
    } catch (...) {
        co_return failed(name, std::current_exception());
    }
}

QCoro::Task<ConfigCheckResult> ConfigCheck::checkProgramStore()
{
    const DeploymentConfig &config = m_station.deploymentConfig();
    // As a sign-in fills the store settings.
    AwsS3Settings s3;
    s3.region = QStringLiteral("us-west-1");
    s3.host = config.s3Endpoint;
    s3.bucketId = QStringLiteral("quillon-stations");
    s3.accessKey = config.s3AccessKey;
    s3.secretKey = config.s3SecretKey;
    const QString name = QStringLiteral("program store lists bucket %1 at %2").arg(s3.bucketId, shownUrl(s3.host));
    try {
        const S3Client client(s3, *m_transport, m_station.paperTrail());
        // The listing itself is dropped; that it completes is the pass.
        co_await client.listObjects(QString());
        co_return ConfigCheckResult{name, {}};
    } catch (...) {
        co_return failed(name, std::current_exception());
    }
}

QCoro::Task<ConfigCheckResult> ConfigCheck::checkRemoteLog()
{
    const DeploymentConfig &config = m_station.deploymentConfig();
    const QString name = QStringLiteral("remote log at %1:%2 accepts a connection")
                             .arg(config.paperTrailHost, QString::number(config.paperTrailPort));
    QTcpSocket socket;
    socket.connectToHost(config.paperTrailHost, config.paperTrailPort);
    const bool connected = co_await qCoro(socket).waitForConnected(kTimeoutMs);
    if (!connected) {
        // A timeout leaves the socket without an error of its own, which Qt reports as
        // UnknownSocketError; that case reads "no connection within 5 s" (5000 / 1000). A refused
        // connection, for one, brings its own errorString.
        const QString reason = socket.error() == QAbstractSocket::UnknownSocketError
            ? QStringLiteral("no connection within %1 s").arg(kTimeoutMs / 1000)
            : socket.errorString();
        co_return ConfigCheckResult{name, reason};
    }
    // The connection was the whole question, so it is dropped at once; nothing has been written
    // that would need flushing.
    socket.abort();
    co_return ConfigCheckResult{name, {}};
}

QCoro::Task<ConfigCheckResult> ConfigCheck::checkPrintProvider(QString site)
{
    const DeploymentConfig &config = m_station.deploymentConfig();
    const SablewayClient account = config.sablewayClients.value(site);
    const QString name = QStringLiteral("print provider at %1 accepts client %2 of %3")
                             .arg(shownUrl(config.sablewayHost), account.apiClientName, site);
    // The site's client name and key on a client of the check's own, as a sign-in at that site
    // would give them (KY2 shares KY's side services).
    RestClient client(*m_transport, m_station.paperTrail());
    client.init(account.apiClientName, account.apiKey, QString());
    PrintProviderApi api(client);
    api.init(config.sablewayHost, site == QLatin1String("KY2") ? QStringLiteral("KY") : site);
    // A label no one has: the service must get past the credentials to say it has none.
    const QString order = QStringLiteral("0");
    const QString trackingNumber = QStringLiteral("configuration-check");
    try {
        // Three outcomes pass: a normal answer, a BadRequestException and a FetchDataException
        // with status 404. Another status, 500 for instance, fails with the exception's text, and
        // other exceptions go through `failed`.
        co_await api.fetchShippingLabel(order, trackingNumber);
    } catch (const BadRequestException &) {
    } catch (const FetchDataException &notFound) {
        if (notFound.statusCode() != 404)
            co_return ConfigCheckResult{name, notFound.text()};
    } catch (...) {
        co_return failed(name, std::current_exception());
    }
    co_return ConfigCheckResult{name, {}};
}
