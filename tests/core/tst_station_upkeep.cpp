// The station's upkeep against the site simulator and the private RabbitMQ node: listening only
// with a label printer, sign-in by the phone's approval, a refused approval, a refused service
// login, and the phone's print jobs, all without a window.
#include "await_task.h"
#include "site_sim.h"
#include "test_broker.h"

#include "core/api/quillon/press_sheets_api.h"
#include "core/api/wexley/wexley_api.h"
#include "core/station/network_clients.h"
#include "core/network/rest_client.h"
#include "core/settings/app_settings.h"
#include "core/station/station.h"
#include "core/base/station_exception.h"
#include "core/station/station_upkeep.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

const QString kExchange = QStringLiteral("quillon-mobile.events");
const QString kVirtualHost = QStringLiteral("/");

// What the print system lists; a test changes it between passes.
QStringList g_printers;

QCoro::Task<QStringList> listedPrinters()
{
    // A copy: co_return moves from whatever it is given, and the list must last for the next pass.
    co_return QStringList(g_printers);
}

} // namespace

class TestStationUpkeep : public QObject
{
    Q_OBJECT

    SiteSim m_sim;
    QString m_problem;
    // The utility programs of the store land below HOME: keep them in a folder of this run.
    QTemporaryDir m_home;
    std::unique_ptr<Station> m_station;
    std::unique_ptr<StationUpkeep> m_upkeep;

    void tick()
    {
        QSignalSpy checked(m_upkeep.get(), &StationUpkeep::listenerChecked);
        m_upkeep->tick();
        // Without a printer the pass may end before the tick returns.
        QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), 30000);
    }

    void publish(const QString &kind, const nlohmann::ordered_json &body)
    {
        RawAmqpPeer phone(kVirtualHost);
        phone.publish(kExchange, QStringLiteral("tx.lv.quillon-mobile.") + kind, QByteArray::fromStdString(body.dump()));
    }

    std::string appId() const { return m_station->appSettings().appId.toStdString(); }

    /// What the station wrote to its remote log, to tell why a sign-in did not come.
    QString stationLog()
    {
        return m_sim.logLines().join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_problem = TestBroker::unavailableReason();
        if (!m_problem.isEmpty())
            return;
        qputenv("HOME", m_home.path().toLocal8Bit());
        m_problem = m_sim.start(SiteSim::brokerArguments(TestBroker::rabbitSettings(kExchange), kVirtualHost));
    }

    void init()
    {
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        m_sim.reset();
        m_station = std::make_unique<Station>(m_sim.deploymentConfig());
        m_station->startIdentity();
        g_printers = {QStringLiteral("Zebra1")};
        m_upkeep = std::make_unique<StationUpkeep>(*m_station, &listedPrinters);
    }

    void cleanup()
    {
        m_upkeep.reset();
        m_station.reset();
    }

    void listensWithOrWithoutALabelPrinter()
    {
        // Approvals reach a station before its printer is installed.
        g_printers.clear();
        tick();
        QVERIFY(m_upkeep->isListening());
        QCOMPARE(m_station->appSettings().printer.name, QString());

        g_printers = {QStringLiteral("Office"), QStringLiteral("Zebra1")};
        QSignalSpy printer(m_upkeep.get(), &StationUpkeep::printerChanged);
        tick();
        QVERIFY(m_upkeep->isListening());
        QCOMPARE(printer.size(), 1);
        QCOMPARE(m_station->appSettings().printer.name, QStringLiteral("Zebra1"));
    }

    void approvalOnThePhoneSignsTheOperatorIn()
    {
        tick();
        QVERIFY(m_upkeep->isListening());
        const QString code = awaitTask(m_upkeep->updateAppCode());
        QVERIFY(!code.isEmpty());
        QCOMPARE(m_upkeep->appCode(), code);

        QSignalSpy signedIn(m_upkeep.get(), &StationUpkeep::signedIn);
        QSignalSpy refused(m_upkeep.get(), &StationUpkeep::signInRefused);
        QSignalSpy listenerChecked(m_upkeep.get(), &StationUpkeep::listenerChecked);
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/approve"),
                      {{"appCode", code.toStdString()}, {"email", SiteSim::kOperatorEmail.toStdString()}, {"location", "QTX"}},
                      &status);
        QCOMPARE(status, 200);
        QTRY_VERIFY2_WITH_TIMEOUT(!signedIn.isEmpty() || !refused.isEmpty(), qPrintable(stationLog()), 20000);
        const QString refusal = refused.isEmpty() ? QString() : refused.first().first().toString();
        QVERIFY2(refused.isEmpty(), qPrintable(refusal));
        QVERIFY(m_upkeep->wexleyToken());
        QCOMPARE(m_upkeep->wexleyToken()->payload.email, SiteSim::kOperatorEmail);
        QCOMPARE(m_station->appSettings().defaultLocation, QStringLiteral("QTX"));
        QCOMPARE(m_station->networkClients().quillonRestClient().accessToken(), m_upkeep->wexleyToken()->accessToken);

        // The station now prints for QTX: the sign-in's pass reopens the listener on QTX's key, and
        // a phone's job sent there arrives.
        QTRY_VERIFY_WITH_TIMEOUT(!listenerChecked.isEmpty(), 30000);
        QVERIFY(m_upkeep->isListening());
        QSignalSpy pdf(m_upkeep.get(), &StationUpkeep::pdfJobReceived);
        const QByteArray document("%PDF-1.4 for QTX");
        RawAmqpPeer phone(kVirtualHost);
        phone.publish(kExchange, QStringLiteral("tx.qtx.quillon-mobile.printing"),
                      QByteArray::fromStdString(nlohmann::ordered_json{{"appId", appId()},
                                                                       {"printer", ""},
                                                                       {"dataFormat", "pdf"},
                                                                       {"data", document.toBase64().toStdString()}}
                                                    .dump()));
        QVERIFY(pdf.wait(20000));
        QCOMPARE(pdf.first().first().toByteArray(), document);
    }

    // The registry is pointed again only when whom, where or with which token it serves changed,
    // or when someone else pointed it since; a pass with nothing new leaves it as it is.
    void registryIsPointedAgainOnlyWhenSomethingChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("pointedAgain");
        QTest::addRow("nothing") << "" << false;
        QTest::addRow("scan tones") << "tones" << false;
        QTest::addRow("label printer") << "printer" << false;
        QTest::addRow("another site") << "site" << true;
        QTest::addRow("new deployment values") << "deployment" << true;
        QTest::addRow("pointed elsewhere meanwhile") << "elsewhere" << true;
    }
    void registryIsPointedAgainOnlyWhenSomethingChanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, pointedAgain);
        g_printers = {QStringLiteral("Zebra1"), QStringLiteral("Zebra2")};
        tick();
        NetworkClients &clients = m_station->networkClients();
        StationPreferences &preferences = m_station->preferences();
        // Every pointing gives the print-provider client its identity again: one set by hand shows
        // whether a pass pointed the registry.
        const QString byHand = QStringLiteral("by hand");
        clients.sablewayRestClient().init(byHand, QStringLiteral("hand key"), QString());
        if (change == QLatin1String("tones"))
            preferences.setScanTonesEnabled(false);
        else if (change == QLatin1String("printer"))
            preferences.setPrinterName(QStringLiteral("Zebra2"));
        else if (change == QLatin1String("site"))
            preferences.setLocation(QStringLiteral("KY"));
        else if (change == QLatin1String("deployment"))
            m_station->setDeploymentConfig(m_sim.deploymentConfig());
        else if (change == QLatin1String("elsewhere"))
            clients.init(QString(), QStringLiteral("QTX"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt);
        if (change == QLatin1String("elsewhere"))
            clients.sablewayRestClient().init(byHand, QStringLiteral("hand key"), QString());
        tick();
        QCOMPARE(clients.sablewayRestClient().clientName() != byHand, pointedAgain);
        // Whatever happened, the services serve the station's site.
        QCOMPARE(clients.pressSheetsApi().location(), preferences.location());
        QCOMPARE(m_station->appSettings().defaultLocation, preferences.location());
    }

    void refusedApprovalLeavesTheStationSignedOut()
    {
        tick();
        QSignalSpy signedIn(m_upkeep.get(), &StationUpkeep::signedIn);
        QSignalSpy refused(m_upkeep.get(), &StationUpkeep::signInRefused);
        publish(QStringLiteral("auth"), {{"appId", appId()}, {"user", {{"email", "not-an-email"}}}, {"location", "LV"}});
        QVERIFY(refused.wait(20000));
        QVERIFY(signedIn.isEmpty());
        QVERIFY(!m_upkeep->wexleyToken());
    }

    void refusedServiceLoginSaysWhichAccountWhereAndWhy_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("status");
        QTest::addRow("wrong password") << "password" << "400";
        QTest::addRow("wrong client secret") << "clientSecret" << "401";
    }
    void refusedServiceLoginSaysWhichAccountWhereAndWhy()
    {
        QFETCH(QString, field);
        QFETCH(QString, status);
        DeploymentConfig config = m_sim.deploymentConfig();
        (field == QLatin1String("password") ? config.wexleyUserPassword : config.wexleyClientSecret) =
            QStringLiteral("wrong");
        m_upkeep.reset();
        m_station = std::make_unique<Station>(config);
        m_station->startIdentity();
        m_upkeep = std::make_unique<StationUpkeep>(*m_station, &listedPrinters);
        tick();

        const WexleySettings &wexley = m_station->appSettings().wexley;
        const auto outcome = expectFailure<StationException>(m_upkeep->updateAppCode());
        QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
        const QString text = outcome.failure->text();
        QVERIFY2(text.startsWith(QStringLiteral("The station's account %1 cannot sign in at %2: ")
                                     .arg(wexley.userEmail, m_station->networkClients().wexleyApi().baseUrl())),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Cannot fetch Wexley token: ") + status), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("wrong")), qPrintable(text));
        QVERIFY(m_upkeep->appCode().isEmpty());
    }

    void printJobsFromThePhone()
    {
        tick();
        QSignalSpy pdf(m_upkeep.get(), &StationUpkeep::pdfJobReceived);
        QSignalSpy warning(m_upkeep.get(), &StationUpkeep::warning);
        const QByteArray document("%PDF-1.4 test");
        publish(QStringLiteral("printing"), {{"appId", appId()},
                                            {"printer", ""},
                                            {"dataFormat", "pdf"},
                                            {"data", document.toBase64().toStdString()}});
        QVERIFY(pdf.wait(20000));
        QCOMPARE(pdf.first().first().toByteArray(), document);

        // A label for a queue this computer does not have: the operator is told, the printer stays.
        publish(QStringLiteral("printing"), {{"appId", appId()},
                                            {"printer", "NoSuchQueue"},
                                            {"dataFormat", "zpl"},
                                            {"data", QByteArray("^XA^XZ").toBase64().toStdString()}});
        QVERIFY(warning.wait(30000));
        QVERIFY(!warning.first().first().toString().isEmpty());
        QCOMPARE(m_station->appSettings().printer.name, QStringLiteral("Zebra1"));

        // Jobs for other stations and formats the station cannot print are left alone.
        publish(QStringLiteral("printing"), {{"appId", "1111111111111"}, {"printer", ""}, {"dataFormat", "pdf"}});
        publish(QStringLiteral("printing"), {{"appId", appId()}, {"printer", ""}, {"dataFormat", "png"}});
        QTest::qWait(0);
        QCOMPARE(pdf.size(), 1);
    }
};

STATION_TEST_GUILESS_MAIN(TestStationUpkeep)
#include "tst_station_upkeep.moc"
