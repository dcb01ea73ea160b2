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

#include <QNetworkAccessManager>
#include <QTcpSocket>

#include <algorithm>
#include <qcoro/qcoroabstractsocket.h>

namespace {

const QStringList kPrintProviderSites{QStringLiteral("LV"), QStringLiteral("TRNW"), QStringLiteral("KY"),
                                      QStringLiteral("KY2"), QStringLiteral("QTX"), QStringLiteral("DE")};

/// An address as it may be shown: a URL can carry a user and password of its own.
QString shownUrl(const QString &url)
{
    return QUrl(url).toString(QUrl::RemoveUserInfo);
}

ConfigCheckResult failed(QString name, const std::exception_ptr &error)
{
    return {std::move(name), errorText(error)};
}

} // namespace

ConfigCheck::ConfigCheck(Station &station)
    : m_station(station)
{
    const DeploymentConfig &config = station.deploymentConfig();
    QStringList secrets{config.wexleyClientSecret, config.wexleyUserPassword, config.rabbitPassword,
                        config.s3AccessKey, config.s3SecretKey};
    for (const SablewayClient &client : config.sablewayClients)
        secrets.append(client.apiKey);
    for (const QString &secret : secrets) {
        if (!secret.isEmpty())
            m_secrets.append(secret);
    }
    // Longest first: a secret that contains another is hidden whole.
    std::sort(m_secrets.begin(), m_secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // A service that accepts the connection and then says nothing must not hold the check up.
    station.transport().setTransferTimeout(kTimeoutMs);
}

QCoro::Task<QList<ConfigCheckResult>> ConfigCheck::run(std::function<void(const ConfigCheckResult &)> onResult)
{
    QList<ConfigCheckResult> results;
    const auto report = [&](ConfigCheckResult result) {
        if (onResult)
            onResult(result);
        results.append(std::move(result));
    };

    const DeploymentConfig &config = m_station.deploymentConfig();
    const QString configName = QStringLiteral("configuration ") + config.path;
    if (!config.isLoaded()) {
        report({configName, config.error});
        co_return results;
    }
    report({configName + QStringLiteral(": every key present and typed"), {}});

    // The registry fills the settings and points the APIs exactly as a sign-in at that site would.
    NetworkClients &clients = m_station.networkClients();
    clients.init({}, QStringLiteral("LV"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);

    for (const QString &site : NetworkClients::sites()) {
        ConfigCheckResult result = co_await checkSiteServer(site, config.quillonHostByLocation.value(site));
        report(std::move(result));
    }
    ConfigCheckResult identity = co_await checkIdentity();
    report(std::move(identity));
    ConfigCheckResult bus = co_await checkMessageBus();
    report(std::move(bus));
    ConfigCheckResult store = co_await checkProgramStore();
    report(std::move(store));
    ConfigCheckResult log = co_await checkRemoteLog();
    report(std::move(log));
    for (const QString &site : kPrintProviderSites) {
        ConfigCheckResult result = co_await checkPrintProvider(site);
        report(std::move(result));
    }
    co_return results;
}

QString ConfigCheck::line(const ConfigCheckResult &result) const
{
    QString text = result.ok() ? QStringLiteral("ok      ") + result.name
                               : QStringLiteral("FAILED  ") + result.name + QStringLiteral(": ") + result.failure;
    for (const QString &secret : m_secrets)
        text.replace(secret, QStringLiteral("***"));
    return text;
}

QCoro::Task<ConfigCheckResult> ConfigCheck::checkSiteServer(QString site, QString baseUrl)
{
    const QString name = QStringLiteral("order management %1 at %2").arg(site, shownUrl(baseUrl));
    try {
        // Any HTTP answer will do: the server is there; signing in is the identity check's business.
        const QUrl url(baseUrl + QLatin1Char('/'));
        co_await m_station.networkClients().quillonRestClient().get(url);
        co_return ConfigCheckResult{name, {}};
    } catch (...) {
        co_return failed(name, std::current_exception());
    }
}

QCoro::Task<ConfigCheckResult> ConfigCheck::checkIdentity()
{
    const WexleySettings &wexley = m_station.appSettings().wexley;
    const QString name =
        QStringLiteral("identity service at %1 grants %2 a token").arg(shownUrl(wexley.host), wexley.userEmail);
    try {
        const WexleyToken token = co_await m_station.networkClients().wexleyApi().fetchTokenByLogin(
            wexley.userEmail, wexley.userPassword, wexley.clientId, wexley.clientSecret);
        if (token.accessToken.isEmpty())
            co_return ConfigCheckResult{name, QStringLiteral("the answer holds no access token")};
        co_return ConfigCheckResult{name, {}};
    } catch (...) {
        co_return failed(name, std::current_exception());
    }
}

QCoro::Task<ConfigCheckResult> ConfigCheck::checkMessageBus()
{
    const RabbitSettings &rabbit = m_station.appSettings().rabbit;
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
    const AwsS3Settings &s3 = m_station.appSettings().awsS3;
    const QString name = QStringLiteral("program store lists bucket %1 at %2").arg(s3.bucketId, shownUrl(s3.host));
    try {
        const S3Client client(s3, m_station.transport(), m_station.paperTrail());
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
        const QString reason = socket.error() == QAbstractSocket::UnknownSocketError
            ? QStringLiteral("no connection within %1 s").arg(kTimeoutMs / 1000)
            : socket.errorString();
        co_return ConfigCheckResult{name, reason};
    }
    socket.abort();
    co_return ConfigCheckResult{name, {}};
}

QCoro::Task<ConfigCheckResult> ConfigCheck::checkPrintProvider(QString site)
{
    NetworkClients &clients = m_station.networkClients();
    clients.init({}, site, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const SablewaySettings &sableway = m_station.appSettings().sableway;
    const QString name = QStringLiteral("print provider at %1 accepts client %2 of %3")
                             .arg(shownUrl(sableway.host), sableway.apiClientName, site);
    // A label no one has: the service must get past the credentials to say it has none.
    const QString order = QStringLiteral("0");
    const QString trackingNumber = QStringLiteral("configuration-check");
    try {
        co_await clients.printProviderApi().fetchShippingLabel(order, trackingNumber);
    } catch (const BadRequestException &) {
    } catch (const FetchDataException &notFound) {
        if (notFound.statusCode() != 404)
            co_return ConfigCheckResult{name, notFound.text()};
    } catch (...) {
        co_return failed(name, std::current_exception());
    }
    co_return ConfigCheckResult{name, {}};
}
