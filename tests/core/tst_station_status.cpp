// What the station status page is made of, without a page: the REST client's record of answers per
// service, how a check and that record together say whether a service is reachable, the order the
// checks come in. The queue states are read from CUPS itself in the e2e status test.
#include "await_task.h"
#include "fake_http_server.h"
#include "test_main.h"

#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "core/station/config_check.h"
#include "core/station/network_clients.h"
#include "core/station/service_status.h"
#include "core/station/station.h"
#include "core/station/station_status.h"
#include "core/station/station_upkeep.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>


namespace {

// The moment of the made-up checks; a record dated 30 seconds later counts as the newer outcome.
const QDateTime kT0 = QDateTime(QDate(2026, 12, 14), QTime(14, 0, 0));

// Makes the result of one finished check. An empty failure means the check passed, other text says
// why it failed. The name given here has to come back as the status's checked field.
ConfigCheckResult checked(const QDateTime &at, const QString &failure)
{
    ConfigCheckResult result(QStringLiteral("order management LV at http://lv"), failure);
    result.probe = ServiceProbe{ServiceKind::orderManagement, QStringLiteral("LV"), {}, {}};
    result.checkedAt = at;
    result.durationMs = 40;
    return result;
}

// Has a reason phrase for 200 and 503, the statuses the rows use. A 503 also goes in through
// answered(); its error is then worded as status, phrase and request: "503 Service Unavailable to
// GET /api/press-sheets/10001".
AnswerRecord answeredAt(const QDateTime &at, int status)
{
    AnswerRecord record;
    record.answered(at, 85, status, status == 200 ? QStringLiteral("OK") : QStringLiteral("Service Unavailable"),
                    QStringLiteral("GET /api/press-sheets/10001"));
    return record;
}

// No answer came at all, so the error is worded differently: the transport's text first, then the
// request in brackets, as in "Connection refused (GET /api/bins)".
AnswerRecord failedAt(const QDateTime &at)
{
    AnswerRecord record;
    record.failed(at, 12, QStringLiteral("Connection refused"), QStringLiteral("GET /api/bins"));
    return record;
}

} // namespace

class TestStationStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One long sequence on one client: each step looks at the record as the steps before have left
    // it, so the order of the requests matters.
    void restClientKeepsARecordPerService()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.respond("GET", "/ok", {200, "OK", "{}"});
        server.respond("GET", "/broken", {500, "Internal Server Error", "{}"});
        server.respond("GET", "/missing", {404, "Not Found", "{}"});
        QNetworkAccessManager transport;
        PaperTrailClient log;
        RestClient client(transport, log);
        const QUrl service(server.baseUrl());

        QVERIFY(!client.answerRecord(service).hasAnswer());
        QVERIFY(!client.answerRecord(service).hasFailure());

        const QDateTime before = QDateTime::currentDateTime();
        awaitTask(client.get(QUrl(server.baseUrl() + QStringLiteral("/ok?code=12345"))));
        AnswerRecord record = client.answerRecord(service);
        QVERIFY(record.hasAnswer());
        QVERIFY(record.answeredAt >= before);
        QVERIFY(record.durationMs >= 0);
        QCOMPARE(record.statusCode, 200);
        // The request was /ok?code=12345; the query, with the code in it, must stay out of the
        // record.
        QCOMPARE(record.request, QStringLiteral("GET /ok"));
        QVERIFY(!record.lastFailed());

        // A 404 answers a question; a 500 is trouble at the service.
        awaitTask(client.get(QUrl(server.baseUrl() + QStringLiteral("/missing"))));
        QVERIFY(!client.answerRecord(service).lastFailed());
        awaitTask(client.get(QUrl(server.baseUrl() + QStringLiteral("/broken"))));
        record = client.answerRecord(service);
        QVERIFY(record.lastFailed());
        QCOMPARE(record.error, QStringLiteral("500 Internal Server Error to GET /broken"));

        // An answer after it: reachable again, the failure kept for whoever asks what went wrong.
        awaitTask(client.get(QUrl(server.baseUrl() + QStringLiteral("/ok"))));
        record = client.answerRecord(service);
        QVERIFY(!record.lastFailed());
        QCOMPARE(record.error, QStringLiteral("500 Internal Server Error to GET /broken"));

        // Another address is another service; no answer at all is a failure with the transport's words.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Listening without a port lets the system pick a free one, and closing the socket leaves
        // an address where connections are refused. The port has to be read before close(), after
        // which serverPort() gives 0.
        const QString deadUrl = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        // get() returned normally for the 404 and the 500. With no answer it throws, and the
        // record still has to be written.
        QVERIFY_THROWS_EXCEPTION(StationException, awaitTask(client.get(QUrl(deadUrl + QStringLiteral("/x")))));
        // Asked with another path than the /x that failed: the path plays no part in finding a
        // record.
        const AnswerRecord dead = client.answerRecord(QUrl(deadUrl + QStringLiteral("/another/path")));
        QVERIFY(dead.lastFailed());
        QVERIFY(!dead.hasAnswer());
        QVERIFY2(dead.error.contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(dead.error));
        QVERIFY(dead.error.endsWith(QStringLiteral("(GET /x)")));
        QVERIFY(!client.answerRecord(service).lastFailed());
    }

    // The rows combine a check result with a record of answers. The state follows the newest
    // outcome, while the last answer and the last error are both kept, whichever of them is newer.
    void serviceStatusTakesTheNewestOutcome_data()
    {
        QTest::addColumn<std::optional<ConfigCheckResult>>("check");
        QTest::addColumn<bool>("checking");
        QTest::addColumn<std::optional<AnswerRecord>>("record");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("answered");
        QTest::addColumn<QString>("error");

        const auto ok = std::optional<ConfigCheckResult>(checked(kT0, {}));
        const auto refused = std::optional<ConfigCheckResult>(checked(kT0, QStringLiteral("Connection refused")));
        const int reachable = int(ServiceStatus::State::reachable);
        const int unreachable = int(ServiceStatus::State::unreachable);
        QTest::addRow("nothing known") << std::optional<ConfigCheckResult>() << false << std::optional<AnswerRecord>()
                                       << int(ServiceStatus::State::notChecked) << QString() << QString();
        QTest::addRow("first check under way") << std::optional<ConfigCheckResult>() << true
                                               << std::optional<AnswerRecord>() << int(ServiceStatus::State::checking)
                                               << QString() << QString();
        // A passed check counts as an answer, under the fixed text "Check now"; the failed check
        // in the next row leaves that field empty.
        QTest::addRow("check passed") << ok << false << std::optional<AnswerRecord>() << reachable
                                      << QStringLiteral("Check now") << QString();
        QTest::addRow("check failed") << refused << false << std::optional<AnswerRecord>() << unreachable << QString()
                                      << QStringLiteral("Connection refused");
        // The failure is 30 seconds newer than the passed check, so the state turns unreachable,
        // yet the check's answer stays beside the new error.
        QTest::addRow("station's request failed after the check")
            << ok << false << std::optional<AnswerRecord>(failedAt(kT0.addSecs(30))) << unreachable
            << QStringLiteral("Check now") << QStringLiteral("Connection refused (GET /api/bins)");
        QTest::addRow("station's answer after a failed check")
            << refused << false << std::optional<AnswerRecord>(answeredAt(kT0.addSecs(30), 200)) << reachable
            << QStringLiteral("GET /api/press-sheets/10001") << QStringLiteral("Connection refused");
        // A single 503 fills both fields: the service did answer, and what it said is a failure.
        QTest::addRow("server error after the check")
            << ok << false << std::optional<AnswerRecord>(answeredAt(kT0.addSecs(30), 503)) << unreachable
            << QStringLiteral("GET /api/press-sheets/10001")
            << QStringLiteral("503 Service Unavailable to GET /api/press-sheets/10001");
        // A running check alone decides the state, but the error of the earlier one is still
        // given.
        QTest::addRow("recheck under way keeps what is known")
            << refused << true << std::optional<AnswerRecord>() << int(ServiceStatus::State::checking) << QString()
            << QStringLiteral("Connection refused");
    }

    void serviceStatusTakesTheNewestOutcome()
    {
        QFETCH(std::optional<ConfigCheckResult>, check);
        QFETCH(bool, checking);
        QFETCH(std::optional<AnswerRecord>, record);
        QFETCH(int, state);
        QFETCH(QString, answered);
        QFETCH(QString, error);
        const ServiceProbe probe{ServiceKind::orderManagement, QStringLiteral("LV"), {}, {}};
        const ServiceStatus status = ServiceStatus::of(probe, check, checking, record);
        QCOMPARE(status.title, QStringLiteral("Order management LV"));
        QCOMPARE(int(status.state), state);
        QCOMPARE(status.answered, answered);
        QCOMPARE(status.error, error);
        // Only a row with an answer has a duration to check; the others make no demand on it.
        if (!answered.isEmpty())
            QVERIFY(status.durationMs >= 0);
        QCOMPARE(status.checked, check ? check->name : QString());
    }

    void checksComeInTheOrderShown()
    {
        DeploymentConfig config;
        config.error.clear();
        Station station(config);
        const ConfigCheck check(station);

        // The command line's order: sites, identity, bus, store, log, print-provider clients.
        QStringList order;
        for (const ServiceProbe &probe : check.probes())
            order << ServiceStatus::titleOf(probe);
        // The print providers follow an order of their own: TRNW is second among them but last
        // among the order management rows. With 6 sites, 4 shared services and 6 providers the
        // list has 16 entries.
        QCOMPARE(order, (QStringList{"Order management LV", "Order management KY", "Order management KY2",
                                     "Order management QTX", "Order management DE", "Order management TRNW",
                                     "Identity service", "Message broker and exchange", "Program store",
                                     "Log destination", "Print provider LV", "Print provider TRNW",
                                     "Print provider KY", "Print provider KY2", "Print provider QTX",
                                     "Print provider DE"}));

        // The status page: the station's own site first.
        order.clear();
        // The site is given in lower case and has to match QTX all the same.
        for (const ServiceProbe &probe : check.probes(QStringLiteral("qtx")))
            order << ServiceStatus::titleOf(probe);
        QCOMPARE(order.mid(0, 2), (QStringList{"Order management QTX", "Order management LV"}));
        // Places 0 to 5 are the sites and 6 to 9 the shared services, so 10 is the first provider:
        // the own site leads that group too.
        QCOMPARE(order.indexOf(QStringLiteral("Print provider QTX")), 10);
        // Still 16: the own site's probes are moved, not added a second time.
        QCOMPARE(order.size(), 16);
    }

    // The print provider serves every site on one host, each site with a key of its own: what the
    // station's own requests met belongs to its own site's row, and no key shows anywhere.
    void printProviderAnswersOnTheOwnSiteOnlyAndEveryKeyMasked()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.respond("GET", "/api/v1/shipping/order/5052/labels", {200, "OK", "[]"});
        DeploymentConfig config;
        config.error.clear();
        // All six sites share this address, so a record found by address alone would fit every
        // provider row; the station's location has to tell them apart.
        config.sablewayHost = server.baseUrl();
        QStringList keys;
        for (const QString site : {"LV", "TRNW", "KY", "KY2", "QTX", "DE"}) {
            keys << QStringLiteral("pk-%1-7f3a9c2e51").arg(site);
            config.sablewayClients.insert(site, SablewayClient{QStringLiteral("station-") + site, keys.last()});
        }
        Station station(config);
        station.appSettings().defaultLocation = QStringLiteral("KY");
        awaitTask(station.networkClients().sablewayRestClient().get(
            QUrl(server.baseUrl() + QStringLiteral("/api/v1/shipping/order/5052/labels"))));
        // tick() is not called here, so the request above is what the status has to go by.
        StationUpkeep upkeep(station, {});
        const StationStatus status(station, upkeep);

        QStringList answered;
        for (const ServiceStatus &service : status.services()) {
            if (!service.answered.isEmpty())
                answered << service.title + QStringLiteral(": ") + service.answered;
        }
        // One line out of six provider rows: the others must show no answer although they share
        // the host.
        QCOMPARE(answered, QStringList{"Print provider KY: GET /api/v1/shipping/order/5052/labels"});

        // All six keys are replaced, not just the own site's, and the text around them stays as it
        // was.
        QCOMPARE(status.masked(QStringLiteral("refused ") + keys.join(QStringLiteral(", "))),
                 QStringLiteral("refused ***, ***, ***, ***, ***, ***"));
    }
};

STATION_TEST_GUILESS_MAIN(TestStationStatus)
#include "tst_station_status.moc"
