/*
 * Runs one simulated site: an HTTP server for the services, an S3 store, a log sink and a printer
 * port, around one shared state and one fault injector. start() has to succeed before requests are
 * served, since it creates the objects the other methods use. Each HTTP request enters at
 * handle(), which asks for a fault decision, lets route() find the service by the first path
 * segment and check the caller, then alters, logs and sends the answer. Requests under "_sim"
 * control the simulator itself and bypass faults, variety and the log. reset() returns the parts
 * to their starting data while the servers stay up.
 */
#include "site_simulator.h"

#include "api_replies.h"
#include "control_api.h"
#include "log_sink.h"
#include "media_files.h"
#include "printer_port.h"
#include "quillon_api.h"
#include "s3_store.h"
#include "side_services_api.h"
#include "strict_rules.h"
#include "wexley_api.h"
#include "wire_variety.h"

#include <QDateTime>
#include <QTimer>

#include <cstdio>

using ApiReplies::error;
using ApiReplies::json;
using ApiReplies::q;
using ApiReplies::s;

namespace {

// Wait before an app code is approved by itself, used by onAppCodeGenerated().
constexpr int kAutoApproveDelayMs = 3000;
// Longest request log that record() keeps before it drops the oldest entry.
constexpr qsizetype kRequestLogSize = 2000;


// A start beyond the end gives an empty list, so callers need not check the length first.
QStringList tail(const QStringList &list, qsizetype from)
{
    return list.mid(from);
}

} // namespace

// m_phoneBus reads m_options.amqp because the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so m_options must stay declared before
// m_phoneBus.
SiteSimulator::SiteSimulator(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_phoneBus(m_options.amqp, this)
{
}

// Defined here, where the classes held by unique pointers are complete types, as their deletion
// requires.
SiteSimulator::~SiteSimulator() = default;

QString SiteSimulator::baseUrl() const
{
    QString host = m_options.host.toString();
    if (m_options.host == QHostAddress::Any || m_options.host == QHostAddress::AnyIPv4)
        host = "127.0.0.1";
    if (m_options.host.protocol() == QAbstractSocket::IPv6Protocol)
        host = '[' + host + ']';
    return "http://" + host + ':' + QString::number(m_http ? m_http->port() : 0);
}

// The order matters: the HTTP server listens first because the state is loaded with baseUrl(),
// which contains its port, and the S3 store is built from the loaded state. The service objects
// come last, and route() uses them unchecked, so no request may be served before this returns
// true. On failure *error says which step went wrong, and the parts already started are not
// stopped here.
bool SiteSimulator::start(QString *error)
{
    m_http = new HttpServer([this](const HttpRequest &request, HttpResponder respond) { handle(request, std::move(respond)); },
                            this);
    if (!m_http->listen(m_options.host, m_options.httpPort)) {
        *error = QString("cannot listen for HTTP on port %1").arg(m_options.httpPort);
        return false;
    }
    // Exceptions from loading end here and become the same false-and-reason result as a port that
    // cannot be opened.
    try {
        m_state.load(m_options.seedPath, baseUrl());
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    const ordered_json s3 = m_state.s3();
    m_s3 = new S3Store(q(s3.value("bucket", std::string("quillon-stations"))), q(s3.value("region", std::string("us-west-1"))),
                       q(s3.value("accessKey", std::string())), q(s3.value("secretKey", std::string())), this);
    // The store shares m_faults with handle(), so one set of faults covers both servers and one
    // clear() in reset() ends them. It is set before the store starts to listen.
    m_s3->setFaults(&m_faults);
    if (!m_s3->listen(m_options.host, m_options.s3Port)) {
        *error = QString("cannot listen for S3 on port %1").arg(m_options.s3Port);
        return false;
    }
    m_s3->seedPrograms();
    m_logSink = new LogSink(this);
    if (!m_logSink->listen(m_options.host, m_options.logPort)) {
        *error = QString("cannot listen for log lines on port %1").arg(m_options.logPort);
        return false;
    }
    m_printerPort = new PrinterPort(this);
    if (!m_printerPort->listen(m_options.host, m_options.printerPort)) {
        *error = QString("cannot listen as a printer on port %1").arg(m_options.printerPort);
        return false;
    }
    // Jobs from the raw port carry an empty printer name and join the same list as labels posted
    // to "label-printer" in route().
    connect(m_printerPort, &PrinterPort::jobReceived, this,
            [this](const QByteArray &job) { m_printJobs.append({"raw-port", QString(), job}); });

    // The connection lets a newly generated app code start the automatic approval.
    m_wexley = new WexleyApi(m_state, m_tokens, this);
    connect(m_wexley, &WexleyApi::appCodeGenerated, this, &SiteSimulator::onAppCodeGenerated);
    m_quillon = std::make_unique<QuillonApi>(m_state);
    m_side = std::make_unique<SideServicesApi>(m_state);
    m_control = std::make_unique<ControlApi>(*this);
    m_phoneBus.listenToStations();
    return true;
}

// Call only after a successful start(), since the server pointers are used unchecked. The ports
// are asked from the servers and not taken from the options.
ordered_json SiteSimulator::readyInfo() const
{
    return {{"http", m_http->port()}, {"s3", m_s3->port()}, {"log", m_logSink->port()},
            {"printer", m_printerPort->port()}, {"baseUrl", s(baseUrl())}};
}

// Builds the configuration a station needs to reach this simulator. The path after the base URL is
// the first segment by which route() picks the service, so both have to change together. Like
// readyInfo(), it needs a successful start().
ordered_json SiteSimulator::deploymentConfig() const
{
    const std::string base = s(baseUrl());
    const ordered_json &identity = m_state.identity();
    ordered_json hosts = ordered_json::object();
    // Site "KY2" gets ".../quillon/ky2"; route() turns the segment back to upper case before it
    // looks the site up.
    for (const QString &site : SiteState::sites())
        hosts[s(site)] = base + "/quillon/" + s(site.toLower());
    ordered_json clients = ordered_json::object();
    const ordered_json seeded = m_state.sableway().value("clients", ordered_json::object());
    // The list fixes both the choice and the order of the clients written out; a site that is not
    // seeded is left out.
    for (const char *site : {"LV", "TRNW", "KY", "KY2", "QTX", "DE"})
        if (seeded.contains(s(site)))
            clients[s(site)] = seeded[s(site)];
    const ordered_json account = identity.value("serviceAccount", ordered_json::object());
    const ordered_json s3 = m_state.s3();
    // The S3 store and the log sink have ports of their own, so they need the bare host and not
    // baseUrl(). A wildcard address is replaced as in baseUrl().
    std::string loopback = s(m_options.host.toString());
    if (m_options.host == QHostAddress::Any || m_options.host == QHostAddress::AnyIPv4)
        loopback = "127.0.0.1";
    return {
        {"_comment", "Written by quillon-site-sim: every service of the site points at this simulator."},
        {"quillon", {{"hostByLocation", hosts}}},
        {"wexley", {{"host", base + "/wexley"}, {"clientId", identity.value("clientId", std::string())},
                    {"clientSecret", identity.value("clientSecret", std::string())},
                    {"userEmail", account.value("email", std::string())},
                    {"userPassword", account.value("password", std::string())}}},
        {"hobbin", {{"host", base + "/hobbin"}}},
        {"ormond", {{"host", base + "/ormond"}}},
        {"kelvane", {{"host", base + "/kelvane"}}},
        {"varrick", {{"host", base + "/varrick"}}},
        {"dravo", {{"host", base + "/dravo"}}},
        {"sableway", {{"host", base + "/sableway"}, {"clients", clients}}},
        {"microsoftAad", {{"clientId", "5a1c0de0-0000-4000-8000-00000000c0de"},
                          {"redirectUri", "msauth://com.quillon.mobile/callback"}}},
        {"rabbit", {{"host", m_options.amqp.host.isEmpty() ? std::string("127.0.0.1") : s(m_options.amqp.host)},
                    {"port", m_options.amqp.port},
                    {"username", s(m_options.amqp.user)},
                    {"password", s(m_options.amqp.password)}}},
        {"awsS3", {{"endpoint", "http://" + loopback + ":" + std::to_string(m_s3->port())},
                   {"accessKey", s3.value("accessKey", std::string())},
                   {"secretKey", s3.value("secretKey", std::string())}}},
        {"paperTrail", {{"host", loopback}, {"port", m_logSink->port()}}},
        {"companionApp", {{"storeUrl", base + "/files/companion-app"}}},
        // The scanners of the demo's keyboard: the station's own defaults, written out as a site would.
        {"barcodeScanner", {{"prefix", "=::="},
                            {"postfix", ":==:"},
                            {"suffixes", nlohmann::ordered_json::array({"\r", "\n", "\t"})},
                            {"maxKeyGapMs", 50}}},
    };
}

// Clears the jobs gathered here from both sources as well as what the printer port holds itself.
void SiteSimulator::clearPrintJobs()
{
    m_printJobs.clear();
    m_printerPort->clear();
}

// The servers are not created anew here, so their ports and the configuration already handed out
// remain usable. The modes go back to "normal" because they may have been switched since the
// start. Dropping the file cache only means that files are generated again on request.
void SiteSimulator::reset()
{
    m_state.reset();
    m_faults.clear();
    m_wexley->reset();
    clearPrintJobs();
    m_logSink->clear();
    m_logSink->setMode(QStringLiteral("normal"));
    m_printerPort->setMode(QStringLiteral("normal"));
    m_s3->reset();
    m_fileCache.clear();
    m_phoneBus.clearStationMessages();
}

// routeLocation selects the routing key and so who receives the message, while signInLocation
// travels in its body. The app is marked approved only once the message has been published, so a
// broker failure leaves it unapproved, with the reason in *error.
bool SiteSimulator::approve(const QString &appId, const QString &email, const QString &routeLocation,
                            const QString &signInLocation, QString *error)
{
    if (!m_phoneBus.isConfigured()) {
        *error = "no message broker configured (start the simulator with --amqp-host)";
        return false;
    }
    const bool sent = m_phoneBus.publish(PhoneBus::routingKey(routeLocation, "auth"),
                                         PhoneBus::authBody(appId, email, signInLocation), error);
    if (sent)
        m_wexley->markApproved(appId, email);
    return sent;
}

// Does nothing unless an approval address is configured. The timer's lambda holds copies, since
// the arguments are gone when it fires, and having this as context object cancels it if the
// simulator is destroyed first.
void SiteSimulator::onAppCodeGenerated(const QString &appId, const QString &location, const QString &category)
{
    if (m_options.autoApproveEmail.isEmpty())
        return;
    const QString email = m_options.autoApproveEmail;
    QTimer::singleShot(kAutoApproveDelayMs, this, [this, appId, location, category, email] {
        QString problem;
        // Location and category stand in for each other. With location "KY" and category "KY2" the
        // message is routed to KY and signs in at KY2; with only one of them given, that one
        // serves for both.
        const QString signIn = category.isEmpty() ? location : category;
        if (!approve(appId, email, location.isEmpty() ? signIn : location, signIn, &problem))
            std::fprintf(stderr, "quillon-site-sim: auto-approve of %s failed: %s\n", qPrintable(appId), qPrintable(problem));
    });
}

// Verifies the bearer token and fills *claims; on false *denial holds the answer to send. An empty
// location asks for a valid token only, otherwise the caller's access to that location is checked
// too.
bool SiteSimulator::authorize(const HttpRequest &request, const QString &location, ordered_json *claims,
                              HttpResponse *denial)
{
    const QByteArray header = request.header("authorization");
    // "Bearer " is seven characters long, so a header of that size carries no token.
    if (!header.startsWith("Bearer ") || header.size() <= 7) {
        *denial = error(401, "Missing bearer token", "E_TOKEN");
        return false;
    }
    QString reason;
    if (!m_tokens.verify(header.mid(7).trimmed(), claims, &reason)) {
        *denial = error(401, reason, "E_TOKEN");
        return false;
    }
    if (location.isEmpty())
        return true;
    // The "email" claim is preferred and "upn" is the fallback.
    const QString email = q(claims->value("email", claims->value("upn", std::string())));
    // Only a user entry that has "locations" sets a limit. A user with ["KY"] may ask for "ky",
    // since case is ignored, but gets a 403 for "DE"; an empty list allows no location.
    for (const auto &user : m_state.identity().value("users", ordered_json::array())) {
        if (q(user.value("email", std::string())).compare(email, Qt::CaseInsensitive) != 0 || !user.contains("locations"))
            continue;
        bool allowed = false;
        for (const auto &allowedLocation : user["locations"])
            allowed = allowed || q(allowedLocation.get<std::string>()).compare(location, Qt::CaseInsensitive) == 0;
        if (!allowed) {
            *denial = error(403, email + " has no access to " + location.toUpper(), "E_ACCESS");
            return false;
        }
    }
    return true;
}

// Serves "/files/{kind}/{name}" with content generated on first request and then kept under
// "kind/name", so repeated requests get the same bytes until reset(). HEAD takes the same path as
// GET, and handle() removes the body afterwards.
HttpResponse SiteSimulator::files(const HttpRequest &request)
{
    if (request.method != "GET" && request.method != "HEAD")
        return error(405, "Files are read only");
    // value() gives empty text for a missing segment, so both can be read before the count is
    // checked.
    const QString name = request.segments.value(2);
    const QString kind = request.segments.value(1);
    if (request.segments.size() != 3 || name.isEmpty())
        return error(404, "File not found");
    const QString key = kind + '/' + name;
    if (!m_fileCache.contains(key)) {
        // Both extensions are four characters long, which chopped(4) removes to get the text for
        // the picture or page. Unknown names return before anything is cached.
        if (kind == "preview" && name.endsWith(".png"))
            m_fileCache.insert(key, MediaFiles::previewPng(name.chopped(4)));
        else if ((kind == "uv" || kind == "art") && name.endsWith(".pdf"))
            m_fileCache.insert(key, MediaFiles::simplePdf({kind == "uv" ? "UV coating" : "Artwork", name.chopped(4)}));
        else
            return error(404, "File " + key + " not found");
    }
    return HttpResponse::text(200, m_fileCache.value(key), name.endsWith(".png") ? "image/png" : "application/pdf");
}

// The checks run from the path to the caller to the strict rules: an unknown site is a 404 even
// without a token, and a bad token is reported before a strict-rule problem. An empty path segment
// list is harmless because value() returns empty text.
HttpResponse SiteSimulator::route(const HttpRequest &request)
{
    const QStringList &segments = request.segments;
    const QString service = segments.value(0);
    ordered_json claims;
    HttpResponse denial;
    // Checked once the caller is known, so an unauthorised request still gets its 401.
    auto refuseLoose = [&](HttpResponse *refusal) {
        if (!isStrict())
            return false;
        const QString problem = StrictRules::refusal(request, service);
        if (problem.isEmpty())
            return false;
        *refusal = error(400, problem, "E_STRICT");
        return true;
    };

    if (service == "_sim")
        return m_control->handle(request, tail(segments, 1));
    if (service == "files")
        return files(request);
    if (service == "quillon") {
        const QString site = segments.value(1);
        if (!SiteState::sites().contains(site.toUpper()) || segments.value(2) != "api")
            return error(404, "No order-management server at " + request.path);
        // Both checks write their answer into denial, and the second runs only if the first has
        // passed.
        if (!authorize(request, site, &claims, &denial) || refuseLoose(&denial))
            return denial;
        // "/quillon/ky/api/orders" hands on the site "ky" as it was sent and the rest ["orders"].
        return m_quillon->handle(request, site, tail(segments, 3));
    }
    if (service == "wexley") {
        const QStringList rest = tail(segments, 1);
        // Some routes must work without a token, for instance to obtain one; for these claims
        // stays null when it is handed on.
        if (WexleyApi::needsBearer(rest) && !authorize(request, QString(), &claims, &denial))
            return denial;
        if (refuseLoose(&denial))
            return denial;
        return m_wexley->handle(request, rest, claims);
    }
    if (service == "dravo" || service == "kelvane" || service == "varrick") {
        // "/kelvane/api/v1/KY/boxes" gives the location "KY" and the rest ["boxes"]. Four segments
        // are the minimum, which makes the access to segments[3] valid.
        if (segments.value(1) != "api" || segments.value(2) != "v1" || segments.size() < 4)
            return error(404, "No route for " + request.path);
        const QString location = segments[3];
        if (!authorize(request, location, &claims, &denial) || refuseLoose(&denial))
            return denial;
        const QStringList rest = tail(segments, 4);
        if (service == "dravo")
            return m_side->dravo(request, location, rest);
        if (service == "kelvane")
            return m_side->kelvane(request, location, rest);
        return m_side->varrick(request, location, rest);
    }
    // No bearer token is asked for, because sableway() identifies the client by its own headers.
    if (service == "sableway") {
        if (refuseLoose(&denial))
            return denial;
        return m_side->sableway(request, tail(segments, 1));
    }
    // These two offer only a health check; a valid token is enough, whatever its locations.
    if (service == "hobbin" || service == "ormond") {
        if (!authorize(request, QString(), &claims, &denial))
            return denial;
        if (request.method == "GET" && segments.mid(1) == QStringList{"api", "health"})
            return json(200, {{"status", "ok"}, {"service", s(service)}});
        return error(404, "No route for " + request.path);
    }
    if (service == "label-printer" && segments.size() == 2 && !segments[1].isEmpty()) {
        if (request.method != "POST")
            return error(405, "Post the label to print it");
        m_printJobs.append({"label-printer", segments[1], request.body});
        return HttpResponse::text(200, "Printed " + QByteArray::number(request.body.size()) + " bytes on "
                                           + segments[1].toUtf8());
    }
    // The bare root answers with a pointer to the configuration.
    if (segments.isEmpty() || (segments.size() == 1 && segments[0].isEmpty()))
        return json(200, {{"service", "quillon-site-sim"}, {"config", "/_sim/config"}});
    return error(404, "No service at " + request.path);
}

// The store does not exist until start() has created it, so an empty log is returned before that.
QStringList SiteSimulator::storeRequestLog() const
{
    return m_s3 ? m_s3->requestLog() : QStringList();
}

void SiteSimulator::clearStoreRequestLog()
{
    if (m_s3)
        m_s3->clearRequestLog();
}

void SiteSimulator::record(const HttpRequest &request, const HttpResponse &response)
{
    // For the authorization header only its presence as a bearer token is logged, not the token.
    m_requestLog.push_back({{"at", SiteState::isoTime(QDateTime::currentDateTimeUtc())},
                            {"method", request.method.toStdString()}, {"target", request.target.toStdString()},
                            {"status", response.status}, {"clientName", request.header("x-client-name").toStdString()},
                            {"bearer", request.header("authorization").startsWith("Bearer ")}});
    // One entry is added per call, so removing one is enough: the 2001st entry pushes out the
    // first.
    if (qsizetype(m_requestLog.size()) > kRequestLogSize)
        m_requestLog.erase(m_requestLog.begin());
    if (m_options.verbose)
        std::fprintf(stderr, "%s %s -> %d %s\n", request.method.constData(), request.target.constData(), response.status,
                     response.status >= 400 ? response.body.left(300).constData() : "");
}

// The control routes are kept out of faults, variety and the log, so tests can still steer the
// simulator while faults are active and do not find their own calls in the log.
void SiteSimulator::handle(const HttpRequest &request, HttpResponder respond)
{
    // A latency fault counts from the request's arrival, not from when its answer is ready.
    const PreciseDelay::Clock::time_point arrived = PreciseDelay::Clock::now();
    const bool control = request.segments.value(0) == "_sim";
    FaultInjector::Decision decision;
    if (!control)
        decision = m_faults.decide(request.path, FaultInjector::Server::Services, request.method);
    HttpResponse response;
    // A replaced answer means route() never runs and the request changes no state. The other
    // faults act on the finished answer, so the request has taken effect although the client may
    // not learn of it.
    if (decision.replacement) {
        response = *decision.replacement;
    } else {
        try {
            response = route(request);
        } catch (const std::exception &e) {
            // A bad request must never take the site down.
            response = error(500, QString("Simulator failure: ") + e.what(), "E_INTERNAL");
        }
        // Variety comes before malforming, so that it still works on an intact answer. Only 2xx
        // answers are malformed; errors go out readable.
        if (isVariety() && !control)
            response = WireVariety::answer(request, request.segments.value(0), response);
        if (decision.malformed && response.status >= 200 && response.status < 300)
            response = FaultInjector::malform(response);
    }
    // These only mark the response; the reset or cut takes place when it is sent.
    response.resetConnection = decision.reset;
    response.cutBody = decision.cut;
    // Logged after the faults, so the log shows the status that is sent, and before HEAD loses its
    // body, so verbose output can still quote an error.
    if (!control)
        record(request, response);
    if (request.method == "HEAD")
        response.body.clear();
    // With a latency of 200 ms and 40 ms spent on the answer, 160 ms remain to wait. The lambda
    // copies respond and response because this method has returned by the time it runs.
    if (decision.latencyMs > 0)
        m_delay.at(arrived + std::chrono::milliseconds(decision.latencyMs), [respond, response] { respond(response); });
    else
        respond(response);
}
