// Time from a scanned code to the target page on screen, with the site simulator answering every
// request after a fixed latency L. Floors: a code of the first stage's kinds (press sheet, ship
// group, product box) needs one round trip, as those three requests run together; a code of a later
// kind (phantom boxes, component, tag, packer table, bin) or one that matches nothing needs two: the
// first stage, then every later stage at once. Each case reports its time as a ratio to its floor
// ("floor_ratio"). Beside the product box, the same requests sent by a bare network access manager
// show what the transport (Qt's HTTP, the loopback, the simulator) adds.

#include "app/apps_routers.h"
#include "core/network/paper_trail_client.h"
#include "core/platform/platform.h"
#include "core/settings/deployment_config.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/scan_router.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/route_names.h"
#include "ui/shell/route_table.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kLatencyMs = 50;

struct Bench {
    QTemporaryDir dir;
    QProcess sim;
    QString baseUrl;
    // The station under measure; its deployment values come from the simulator once it is up.
    Station station{DeploymentConfig{}};
    ScanRouter scans{station};
    // The station's own pages; every other route is a stand-in that ends the measurement.
    RouteTable routes;
    Navigator *navigator = nullptr;
    QWidget *window = nullptr;
    QEventLoop *waiting = nullptr;
    QString shownRoute;
    QString bearer;
};

Bench *g_bench = nullptr;

QString simProgram()
{
    const QString fromEnv = qEnvironmentVariable("QUILLON_SIM");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // Benchmarks live in <build>/bench, the simulator in <build>/sim.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../sim/quillon-site-sim"));
}

QByteArray simRequest(const QByteArray &method, const QString &path, const QByteArray &body = {})
{
    static QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(g_bench->baseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

QString startSimulator()
{
    const QString program = simProgram();
    if (!QFileInfo::exists(program))
        return QStringLiteral("site simulator not found at %1 (set QUILLON_SIM)").arg(program);
    const QString config = g_bench->dir.filePath(QStringLiteral("deployment.json"));
    g_bench->sim.setProgram(program);
    g_bench->sim.setArguments({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--write-config"),
                               config});
    g_bench->sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    g_bench->sim.start();
    QDeadlineTimer deadline(30000);
    while (!g_bench->sim.canReadLine()) {
        if (deadline.hasExpired() || g_bench->sim.state() == QProcess::NotRunning)
            return QStringLiteral("site simulator never became READY");
        g_bench->sim.waitForReadyRead(200);
    }
    const QByteArray ready = g_bench->sim.readLine().trimmed();
    const auto info = nlohmann::json::parse(ready.mid(6).toStdString(), nullptr, false);
    if (!ready.startsWith("READY ") || info.is_discarded() || !info.contains("baseUrl"))
        return QStringLiteral("site simulator printed \"%1\"").arg(QString::fromUtf8(ready));
    g_bench->baseUrl = QString::fromStdString(info["baseUrl"].get<std::string>());

    g_bench->station.setDeploymentConfig(DeploymentConfig::loadFile(config));
    // The figures leave the remote log out, as they always have: its lines are dropped.
    g_bench->station.paperTrail().setDestination(QString(), 0);
    const auto token = nlohmann::json::parse(
        simRequest("GET", QStringLiteral("/_sim/token?email=operator%40quillon.test")).toStdString(), nullptr, false);
    if (token.is_discarded() || !token.contains("access_token"))
        return QStringLiteral("site simulator gave no token");
    const QString bearer = QString::fromStdString(token["access_token"].get<std::string>());
    g_bench->bearer = bearer;
    g_bench->station.appSettings().appName = QStringLiteral("Quillon-Station");
    g_bench->station.networkClients().init(QStringLiteral("operator@quillon.test"), QStringLiteral("LV"), bearer, bearer,
                                           bearer, bearer, bearer);
    const QByteArray fault = QByteArrayLiteral(R"({"path": "/", "latencyMs": )") + QByteArray::number(kLatencyMs) + '}';
    simRequest("POST", QStringLiteral("/_sim/faults"), fault);
    return {};
}

void buildStation()
{
    g_bench->window = new QWidget;
    g_bench->window->resize(1280, 800);
    OverlayHost::install(g_bench->window, g_bench->station.paperTrail());
    AppsRouters::addRoutes(g_bench->routes, g_bench->station);
    g_bench->navigator = new Navigator(
        g_bench->scans,
        [](const PageContext &context, const QString &name, const QVariant &argument) -> QWidget * {
            if (name == QString(Routes::checkBarcodeOrQrCodePage) || name == QString(Routes::scannerPage))
                return g_bench->routes.build(context, name, argument);
            g_bench->shownRoute = name;
            if (g_bench->waiting)
                g_bench->waiting->quit();
            return new QWidget;
        },
        g_bench->window);
    g_bench->navigator->resize(1280, 800);
    [[maybe_unused]] auto home = g_bench->navigator->push(QStringLiteral("home"));
    g_bench->window->show();
}

/// Scans `code` and answers the seconds until the target page (or the return home) is shown.
double scanOnce(const QString &code, const QString &target)
{
    g_bench->shownRoute.clear();
    QEventLoop loop;
    g_bench->waiting = &loop;
    QMetaObject::Connection back;
    if (target == QLatin1String("home")) {
        // A code that matches nothing ends with the scan page closing.
        back = QObject::connect(g_bench->navigator, &Navigator::routeShown, &loop, [&loop](const QString &route) {
            if (route == QLatin1String("home"))
                loop.quit();
        });
    }
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    [[maybe_unused]] auto scan = g_bench->navigator->push(Routes::checkBarcodeOrQrCodePage, std::optional<QString>(code));
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    g_bench->waiting = nullptr;
    QObject::disconnect(back);
    if (target != QLatin1String("home") && g_bench->shownRoute != target) {
        std::fprintf(stderr, "scan of %s showed \"%s\", not %s\n", qPrintable(code), qPrintable(g_bench->shownRoute),
                     qPrintable(target));
        std::exit(1);
    }
    g_bench->navigator->popUntilFirst();
    // Let the popped pages go before the next scan.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds;
}

void runCase(benchmark::State &state, const QString &code, const QString &target, int floorRoundTrips)
{
    scanOnce(code, target); // warm connections and caches
    double total = 0;
    for (auto _ : state) {
        const double seconds = scanOnce(code, target);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double floor = floorRoundTrips * kLatencyMs / 1000.0;
    state.counters["latency_ms"] = kLatencyMs;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["floor_ratio"] = (total / double(state.iterations())) / floor;
}

void BM_ScanProductBox(benchmark::State &state)
{
    runCase(state, QStringLiteral("PB20001"), QStringLiteral("singleOperationPage"), 1);
}

void BM_ScanTag(benchmark::State &state)
{
    runCase(state, QStringLiteral("TG70000116"), QStringLiteral("tagInfoPage"), 2);
}

void BM_ScanPackerTable(benchmark::State &state)
{
    runCase(state, QStringLiteral("PT-A"), QStringLiteral("packerTableInfoPage"), 2);
}

void BM_ScanBin(benchmark::State &state)
{
    runCase(state, QStringLiteral("A12"), QStringLiteral("binInfoPage"), 2);
}

void BM_ScanCodeThatMatchesNothing(benchmark::State &state)
{
    runCase(state, QStringLiteral("NOPE-404"), QStringLiteral("home"), 2);
}

// The transport's own share of a scan: the very requests a product-box scan sends (read back from
// the simulator's log), sent at once by a bare network access manager and timed until the last
// answer is in. What the scan takes beyond this is the station's own work.
void BM_BareRequestsOfAProductBoxScan(benchmark::State &state)
{
    simRequest("DELETE", QStringLiteral("/_sim/requests"));
    scanOnce(QStringLiteral("PB20001"), QStringLiteral("singleOperationPage"));
    const auto log = nlohmann::json::parse(simRequest("GET", QStringLiteral("/_sim/requests")).toStdString(), nullptr, false);
    QList<QPair<QByteArray, QString>> requests;
    for (const auto &entry : log.is_array() ? log : nlohmann::json::array()) {
        const QString target = QString::fromStdString(entry.value("target", std::string()));
        if (!target.startsWith(QLatin1String("/_sim")))
            requests.append({QByteArray::fromStdString(entry.value("method", std::string("GET"))), target});
    }
    if (requests.isEmpty()) {
        state.SkipWithError("the scan sent no request the simulator logged");
        return;
    }
    QNetworkAccessManager manager;
    const auto sendAll = [&] {
        int open = int(requests.size());
        QEventLoop loop;
        for (const auto &[method, target] : requests) {
            QNetworkRequest request(QUrl(g_bench->baseUrl + target));
            request.setRawHeader("Authorization", "Bearer " + g_bench->bearer.toUtf8());
            QNetworkReply *reply = manager.sendCustomRequest(request, method);
            QObject::connect(reply, &QNetworkReply::finished, &loop, [reply, &open, &loop] {
                reply->readAll();
                reply->deleteLater();
                if (--open == 0)
                    loop.quit();
            });
        }
        loop.exec();
    };
    sendAll(); // warm the connections
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        sendAll();
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double floor = kLatencyMs / 1000.0;
    state.counters["requests"] = double(requests.size());
    state.counters["latency_ms"] = kLatencyMs;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["floor_ratio"] = (total / double(state.iterations())) / floor;
}

BENCHMARK(BM_ScanProductBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareRequestsOfAProductBoxScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ScanTag)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ScanPackerTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ScanBin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ScanCodeThatMatchesNothing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    g_bench = &bench;
    if (const QString problem = startSimulator(); !problem.isEmpty()) {
        std::fprintf(stderr, "bench_scan_route: %s\n", qPrintable(problem));
        return 1;
    }
    buildStation();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window and its pages go before the station they use.
    delete bench.window;
    bench.sim.terminate();
    bench.sim.waitForFinished(5000);
    return 0;
}
