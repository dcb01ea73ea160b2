// The UI thread's longest event-loop stall, seen by a 1 ms timer, while the station
//   (a) installs a 50 MB program from the program store (a fake S3 on a thread of its own),
//   (b) makes 100 tag sheets as one PDF,
//   (c) runs 30 upkeep passes (printer queues of this computer, registry, store utilities),
//   (d) receives a search answer of 10,000 product boxes (a fake site on a thread of its own), read
//       as the station reads it and, for comparison, read whole by the JSON library on this thread.
// At 60 frames a second a frame is 16 ms: a longer stall is a frame the operator sees frozen.
//
// usage: bench_ui_stalls
// (c) asks the print system CUPS_SERVER points at (scripts/lib/peer_cups.sh starts one) and, when
// it can be started, the site simulator ($QUILLON_SIM, else <build>/sim/quillon-site-sim).
#include "await_task.h"
#include "fake_http_server.h"
#include "site_sim.h"

#include "core/api/quillon/product_boxes_api.h"
#include "core/data/json_reader.h"
#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "core/printing/pdf_creator.h"
#include "core/programs/aws_s3_utils.h"
#include "core/station/station.h"
#include "core/station/station_upkeep.h"
#include "ui/printing/installed_printers.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 kStallTargetMs = 16;

/// A Linux station living in the bench's own home and temporary folder.
class BenchPlatform : public Platform
{
public:
    explicit BenchPlatform(QString root) : m_root(std::move(root)) {}
    Os os() const override { return Os::Linux; }
    QString environmentVariable(const QString &name) const override
    {
        return name == QLatin1String("HOME") ? m_root + QStringLiteral("/home") : Platform::environmentVariable(name);
    }
    QString tempPath() const override { return m_root + QStringLiteral("/tmp"); }

private:
    QString m_root;
};

/// The longest gap between two timeouts of a 1 ms timer on this thread, while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start(1);
    }
    /// The longest stall in milliseconds, and the time since `start`.
    std::pair<double, double> stop()
    {
        m_timer.stop();
        // The time since the last timeout counts too: a stall at the very end is still a stall.
        const qint64 now = m_clock.nsecsElapsed();
        return {std::max(m_longest, now - m_last) / 1e6, now / 1e6};
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void report(const char *what, std::pair<double, double> figures, const QString &note = {})
{
    std::printf("%-52s longest stall %8.1f ms  (%s %lld ms; run took %.0f ms)%s\n", what, figures.first,
                figures.first <= kStallTargetMs ? "within" : "OVER", static_cast<long long>(kStallTargetMs),
                figures.second, note.isEmpty() ? "" : qPrintable(QStringLiteral("  ") + note));
    std::fflush(stdout);
}

/// A program archive of about `megabytes` MB: a start script and files of random bytes, as big
/// installers are mostly compressed payload already.
QByteArray programArchive(int megabytes)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setOsCode(3);
    zip.open(QuaZip::mdCreate);
    const auto add = [&zip](const QString &name, const QByteArray &content, quint32 mode) {
        QuaZipNewInfo info(name);
        info.externalAttr = mode << 16;
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 1);
        file.write(content);
        file.close();
    };
    add(QStringLiteral("Big.exe"), "#!/bin/sh\nexit 0\n", 0100755);
    constexpr int kFileBytes = 512 * 1024;
    QByteArray content(kFileBytes, Qt::Uninitialized);
    for (int i = 0; i < megabytes * 2; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(content.data()), kFileBytes / 4);
        add(QStringLiteral("data/part-%1.bin").arg(i, 3, 10, QLatin1Char('0')), content, 0100644);
    }
    zip.close();
    return bytes;
}

/// The same measure with nothing to do: what the machine itself costs (a busy or virtual machine
/// can hold a thread back by itself).
void idle()
{
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    StallMeter meter;
    meter.start();
    loop.exec();
    report("(-) nothing to do, 2 s", meter.stop());
}

void installProgram(const QString &root)
{
    const QString key = QStringLiteral("linux/apps/Big/Big.zip");
    const QByteArray archive = programArchive(50);

    // The store answers from its own thread, so the figure is the station's alone.
    QThread storeThread;
    storeThread.start();
    auto *anchor = new QObject;
    anchor->moveToThread(&storeThread);
    FakeHttpServer *store = nullptr;
    QMetaObject::invokeMethod(
        anchor,
        [&] {
            store = new FakeHttpServer;
            store->listen();
            const QByteArray checksum = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toBase64();
            store->respond("GET", "/quillon-stations/" + key.toUtf8(),
                           {200, "OK", archive, {{"x-amz-checksum-sha256", checksum}}});
        },
        Qt::BlockingQueuedConnection);

    Station station(DeploymentConfig{}, std::make_unique<BenchPlatform>(root));
    station.paperTrail().setDestination(QString(), 0);
    AwsS3Settings &s3 = station.appSettings().awsS3;
    s3.region = QStringLiteral("us-west-1");
    s3.host = store->baseUrl();
    s3.bucketId = QStringLiteral("quillon-stations");
    s3.accessKey = QStringLiteral("AKIABENCH");
    s3.secretKey = QStringLiteral("bench-secret");
    const QList<AppInfo> apps =
        station.awsS3Utils().appsFromListing({{key, QDateTime::currentDateTimeUtc(), archive.size()}});

    StallMeter meter;
    meter.start();
    QString note = QStringLiteral("%1 MB archive").arg(archive.size() / 1e6, 0, 'f', 1);
    try {
        awaitTask(station.awsS3Utils().loadAndInstallProgram(apps.first()));
    } catch (const std::exception &failure) {
        note = QStringLiteral("FAILED: ") + QString::fromUtf8(failure.what());
    }
    report("(a) install a 50 MB program from the store", meter.stop(), note);

    QMetaObject::invokeMethod(
        anchor,
        [&] {
            delete store;
            anchor->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    storeThread.quit();
    storeThread.wait();
}

void makeTagSheets()
{
    QList<PdfPageInfo> pages;
    for (int s = 0; s < 100; ++s) {
        PdfPageInfo page;
        page.pageCode = QString::number(5000 + s);
        for (int i = 0; i < PdfCreator::kCellsPerPage; ++i) {
            page.codes << QString::number(7400000 + s * PdfCreator::kCellsPerPage + i);
            page.labels << QStringLiteral("BOX 12x9x4");
        }
        pages << page;
    }
    StallMeter meter;
    meter.start();
    const QByteArray pdf = awaitTask(PdfCreator::createPdf(pages));
    report("(b) 100 tag sheets as one PDF", meter.stop(), QStringLiteral("%1 KiB").arg(pdf.size() / 1024));
}

void upkeepPasses(const QString &root)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_SIM")) {
        // Benchmarks live in <build>/bench, the simulator in <build>/sim.
        qputenv("QUILLON_SIM",
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../sim/quillon-site-sim")).toLocal8Bit());
    }
    Station station(DeploymentConfig{}, std::make_unique<BenchPlatform>(root));
    station.appSettings().appId = QStringLiteral("2612140205042");
    SiteSim site;
    QString note = site.start();
    if (note.isEmpty())
        note = site.signIn(station, QStringLiteral("operator@quillon.test"), QStringLiteral("LV"));
    note = note.isEmpty() ? QStringLiteral("with the site simulator") : QStringLiteral("without a site: ") + note;
    station.paperTrail().setDestination(QString(), 0);
    note += qEnvironmentVariableIsEmpty("CUPS_SERVER") ? QStringLiteral(", the machine's own print system")
                                                       : QStringLiteral(", CUPS at $CUPS_SERVER");

    StationUpkeep upkeep(station, &installedPrinters);
    constexpr int kPasses = 30;
    int passes = 0;
    QEventLoop loop;
    QTimer pass;
    QObject::connect(&pass, &QTimer::timeout, [&] {
        if (passes++ < kPasses) {
            upkeep.tick();
            return;
        }
        pass.stop();
        // What the last passes started (store listings, printer queries) may still be running.
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    });
    StallMeter meter;
    meter.start();
    pass.start(200);
    loop.exec();
    report("(c) 30 upkeep passes", meter.stop(), note);
}

/// 10,000 product boxes as the site writes them: about 3.5 MB of JSON.
QByteArray productBoxesAnswer()
{
    QByteArray answer = "[";
    for (int i = 0; i < 10000; ++i) {
        if (i > 0)
            answer += ',';
        const int minutes = (i / 4) % 1440;
        answer += QStringLiteral(R"({"barcode":"PB-%1","bin":%2,"order":%3,"order_item":%4,"quantity":%5,)"
                                 R"("status":"valid","weight":%6,"product_box_type":"S10","press_sheet":%7,)"
                                 R"("shipping_box":"","press_sheet_items":[%8,%9],"workflow":["done:printing:front",)"
                                 R"("done:printing:back","done:boxing","is ready for:binning","needs:ship label"],)"
                                 R"("expires":"2024-03-%10T%11:%12:00.000Z"})")
                      .arg(100000 + i)
                      .arg(i % 3 == 0 ? QStringLiteral("null") : QStringLiteral("\"A-%1\"").arg(i % 40))
                      .arg(500000 + i / 4)
                      .arg(i % 4 + 1)
                      .arg(25 + i % 100)
                      .arg(1.25 + (i % 10) * 0.5)
                      .arg(12000 + i / 20)
                      .arg(i % 30 + 1)
                      .arg(i % 30 + 2)
                      .arg(5 + i % 20, 2, 10, QLatin1Char('0'))
                      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                      .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                      .toUtf8();
    }
    return answer + ']';
}

void searchAnswer()
{
    const QByteArray answer = productBoxesAnswer();
    QThread siteThread;
    siteThread.start();
    auto *anchor = new QObject;
    anchor->moveToThread(&siteThread);
    FakeHttpServer *site = nullptr;
    QMetaObject::invokeMethod(
        anchor,
        [&] {
            site = new FakeHttpServer;
            site->listen();
            site->respond("GET", "/api/product-boxes", {200, "OK", answer});
        },
        Qt::BlockingQueuedConnection);

    QNetworkAccessManager transport;
    RestClient::configureTransport(transport);
    PaperTrailClient log;
    log.setDestination(QString(), 0);
    RestClient client(transport, log);
    client.init(QStringLiteral("Quillon-Station"), QStringLiteral("bench"), QStringLiteral("operator@quillon.test"));
    ProductBoxesApi api(client);
    api.init(site->baseUrl(), QStringLiteral("LV"));
    const QString size = QStringLiteral("%1 MB answer").arg(answer.size() / 1e6, 0, 'f', 1);
    {
        StallMeter meter;
        meter.start();
        QString note = size;
        try {
            const QList<ProductBox> boxes = awaitTask(api.searchProductBoxes({{QStringLiteral("order"), QStringLiteral("5")}}));
            note += QStringLiteral(", %1 boxes").arg(boxes.size());
        } catch (const std::exception &failure) {
            note = QStringLiteral("FAILED: ") + QString::fromUtf8(failure.what());
        }
        report("(d) a 10,000-box search answer arrives", meter.stop(), note);
    }
    {
        // The same answer read whole by the JSON library, then into records, where it arrived.
        StallMeter meter;
        meter.start();
        const HttpResponse response = awaitTask(client.get(QUrl(site->baseUrl() + QStringLiteral("/api/product-boxes")), {}));
        const QList<ProductBox> boxes = listFromJson<ProductBox>(
            ordered_json::parse(response.body.constData(), response.body.constData() + response.body.size()));
        report("    the same, read whole on the UI thread", meter.stop(),
               size + QStringLiteral(", %1 boxes").arg(boxes.size()));
    }

    QMetaObject::invokeMethod(
        anchor,
        [&] {
            delete site;
            anchor->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    siteThread.quit();
    siteThread.wait();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir root;
    for (const char *folder : {"a/home", "a/tmp", "c/home", "c/tmp"})
        QDir().mkpath(root.filePath(QString::fromLatin1(folder)));

    idle();
    installProgram(root.filePath(QStringLiteral("a")));
    makeTagSheets();
    upkeepPasses(root.filePath(QStringLiteral("c")));
    searchAnswer();
    return 0;
}
