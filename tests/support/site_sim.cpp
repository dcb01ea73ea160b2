/*
 * Runs the simulator as a child process and drives it over HTTP. A successful start has to come
 * first, since it reads the base URL and printer port from the READY line and request puts that
 * URL before each path. The control calls go through request, which blocks in a local event loop
 * and throws std::runtime_error when no HTTP answer comes. start and signIn report their failures
 * as text instead.
 */
#include "site_sim.h"

#include "core/settings/deployment_config.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

#include <csignal>
#include <sys/prctl.h>

SiteSim::SiteSim() = default;

// The body runs before the members are destroyed, so the process is told to end before m_dir
// removes the folder with its configuration.
SiteSim::~SiteSim() { stop(); }

QString SiteSim::configPath() const { return m_dir.filePath(QStringLiteral("sim-deployment.json")); }

QStringList SiteSim::brokerArguments(const RabbitSettings &broker, const QString &virtualHost)
{
    return {QStringLiteral("--amqp-host"),     broker.host,     QStringLiteral("--amqp-port"),
            QString::number(broker.port),      QStringLiteral("--amqp-user"), broker.username,
            QStringLiteral("--amqp-password"), broker.password, QStringLiteral("--amqp-vhost"),
            virtualHost};
}

QString SiteSim::start(const QStringList &extraArguments)
{
    const QString program = qEnvironmentVariable("QUILLON_SIM");
    if (program.isEmpty())
        return QStringLiteral("site simulator: QUILLON_SIM is not set (run the tests through ctest)");
    if (!m_dir.isValid())
        return QStringLiteral("site simulator: no temporary folder for its configuration");
    m_process.setProgram(program);
    QStringList arguments{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--write-config"),
                          configPath()};
    // The test runner's second pass: the same tests against the other forms the services may answer in.
    if (qEnvironmentVariable("QUILLON_SIM_VARIETY") == QLatin1String("1"))
        arguments << QStringLiteral("--variety");
    m_process.setArguments(arguments + extraArguments);
    // Only stderr is forwarded; stdout stays readable here because the READY line arrives on it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that aborts must not leave the simulator behind: it would hold the test runner's
    // output pipe open until the runner's time limit.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Linux ties the death signal to the thread that started the child, so start has to run on a
    // thread that outlives the need for the simulator.
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("site simulator %1 cannot be started: %2").arg(program, m_process.errorString());

    // One 30 s budget covers all the waits: if the first takes 10 s, the next gets at most 20000
    // ms. The loop is needed because a wake-up may bring only part of a line. A process that exits
    // early ends the wait at once.
    QDeadlineTimer deadline(30000);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return QStringLiteral("site simulator %1 never printed its READY line").arg(program);
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    const QByteArray ready = m_process.readLine().trimmed();
    if (!ready.startsWith("READY "))
        return QStringLiteral("site simulator printed \"%1\" instead of READY").arg(QString::fromUtf8(ready));
    // mid(6) drops the six characters of "READY ". With exceptions off, broken JSON comes back as
    // a discarded value and is reported as text like the other failures.
    const auto info = nlohmann::ordered_json::parse(ready.mid(6).toStdString(), nullptr, false);
    if (info.is_discarded() || !info.contains("baseUrl") || !info["baseUrl"].is_string())
        return QStringLiteral("site simulator READY line has no baseUrl: %1").arg(QString::fromUtf8(ready));
    m_baseUrl = QString::fromStdString(info["baseUrl"].get<std::string>());
    // The printer is optional: a missing or non-integer value leaves port 0 and the start still
    // succeeds.
    m_printerPort = info.contains("printer") && info["printer"].is_number_integer() ? info["printer"].get<int>() : 0;
    return {};
}

void SiteSim::stop()
{
    // Makes a repeated stop harmless, such as the destructor's after an explicit one.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Up to five seconds for an orderly exit, then a kill; the last wait lets QProcess notice that
    // end and returns at once if the process has already finished.
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

nlohmann::ordered_json SiteSim::request(const QByteArray &method, const QString &path,
                                        const nlohmann::ordered_json &body, int *status)
{
    // Shared by all instances and never deleted, so no static destructor touches it after the
    // application object is gone. It belongs to the thread of the first call, and later calls have
    // to come from that thread too.
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    QNetworkRequest request(QUrl(m_baseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A null body is sent as no bytes at all; dump would turn it into the text "null".
    const QByteArray payload = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
    QNetworkReply *reply = manager->sendCustomRequest(request, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop ends on the answer or after 30 s, and isFinished below tells which. With the loop
    // as its context, the timer is dropped when the function returns early. Other events, the
    // station's included, are handled meanwhile.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        reply->deleteLater();
        throw std::runtime_error(("site simulator did not answer " + method + " " + path.toUtf8()).toStdString());
    }
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    // Without an HTTP answer the status attribute is unset and reads as 0. An error status such as
    // 404 does not throw: it goes to the caller through status, along with any JSON body.
    if (code == 0)
        throw std::runtime_error(("site simulator unreachable for " + method + " " + path.toUtf8()).toStdString());
    if (status)
        *status = code;
    const auto json = nlohmann::ordered_json::parse(answer.toStdString(), nullptr, false);
    return json.is_discarded() ? nlohmann::ordered_json() : json;
}

QString SiteSim::token(const QString &email)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("email"), email);
    const auto answer = request("GET", QStringLiteral("/_sim/token?") + query.toString(QUrl::FullyEncoded));
    if (!answer.is_object() || !answer.contains("access_token"))
        throw std::runtime_error("site simulator gave no token for " + email.toStdString());
    return QString::fromStdString(answer["access_token"].get<std::string>());
}

DeploymentConfig SiteSim::deploymentConfig() const
{
    return DeploymentConfig::loadFile(configPath());
}

QString SiteSim::signIn(Station &station, const QString &email, const QString &location)
{
    const DeploymentConfig config = deploymentConfig();
    if (!config.isLoaded())
        return QStringLiteral("site simulator wrote an unusable deployment configuration: ") + config.error;
    // From here on a failure leaves the station with the new configuration but its clients not
    // initialised by this call.
    station.setDeploymentConfig(config);
    QString bearer;
    // Catches std::exception because token can also throw the JSON library's type error, when
    // access_token is not a string.
    try {
        bearer = token(email);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    station.networkClients().init(email, location, bearer, bearer, bearer, bearer, bearer);
    return {};
}

QList<QByteArray> SiteSim::printJobs()
{
    QList<QByteArray> jobs;
    // A job without data becomes an empty entry, so positions in the list still match the
    // simulator's.
    for (const auto &job : request("GET", QStringLiteral("/_sim/print-jobs?detail=1")))
        jobs << QByteArray::fromBase64(QByteArray::fromStdString(job.value("data", std::string())));
    return jobs;
}

QStringList SiteSim::logLines()
{
    QStringList lines;
    for (const auto &line : request("GET", QStringLiteral("/_sim/log-lines")))
        if (line.is_string())
            lines << QString::fromStdString(line.get<std::string>());
    return lines;
}

bool SiteSim::logged(const QString &part)
{
    // Looks once and does not wait; for a line that may still be on its way the caller has to
    // poll.
    const QStringList lines = logLines();
    return std::any_of(lines.begin(), lines.end(), [&part](const QString &line) { return line.contains(part); });
}

void SiteSim::reset() { request("POST", QStringLiteral("/_sim/reset")); }

QStringList SiteSim::serviceRequests(const QString &method)
{
    // The trailing space makes the whole method count: "PO" does not match "POST /x". The
    // comparison is case-sensitive.
    const QString start = method + QLatin1Char(' ');
    QStringList lines = serviceRequests();
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const QString &line) { return !line.startsWith(start); }),
                lines.end());
    return lines;
}

QStringList SiteSim::serviceRequests()
{
    const auto answer = request("GET", QStringLiteral("/_sim/requests"));
    // Takes both an object with a "requests" member and a bare array. Any other answer, null
    // included, gives an empty list.
    const auto &list = answer.is_object() && answer.contains("requests") ? answer["requests"] : answer;
    QStringList lines;
    if (!list.is_array())
        return lines;
    for (const auto &entry : list) {
        if (!entry.is_object())
            continue;
        lines << QString::fromStdString(entry.value("method", std::string())) + QLatin1Char(' ')
                     + QString::fromStdString(entry.value("target", std::string()));
    }
    return lines;
}

void SiteSim::clearRequests() { request("DELETE", QStringLiteral("/_sim/requests")); }
