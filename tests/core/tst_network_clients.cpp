#include "core/api/dravo/dravo_api.h"
#include "core/api/hobbin/hobbin_api.h"
#include "core/api/kelvane/boxes_api.h"
#include "core/api/kelvane/product_table_api.h"
#include "core/api/label_printer/lpr_printer_api.h"
#include "core/api/microsoft/graph_api.h"
#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/components_api.h"
#include "core/api/quillon/label_printer_info_api.h"
#include "core/api/quillon/labels_api.h"
#include "core/api/quillon/notes_api.h"
#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/api/sableway/print_provider_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/api/wexley/wexley_api.h"
#include "core/messaging/amqp_client.h"
#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "core/settings/deployment_config.h"
#include "core/settings/network_clients.h"

#include <QTest>

namespace {

DeploymentConfig testConfig()
{
    DeploymentConfig c;
    for (const QString &site : {"LV", "KY", "KY2", "QTX", "DE", "TRNW"}) {
        c.quillonHostByLocation.insert(site, QStringLiteral("https://quillon-%1.test").arg(site.toLower()));
        c.sablewayClients.insert(site, {QStringLiteral("client-") + site.toLower(), QStringLiteral("key-") + site.toLower()});
    }
    c.wexleyHost = QStringLiteral("https://wexley.test");
    c.wexleyClientId = QStringLiteral("station");
    c.hobbinHost = QStringLiteral("https://hobbin.test");
    c.ormondHost = QStringLiteral("https://ormond.test");
    c.kelvaneHost = QStringLiteral("https://kelvane.test");
    c.varrickHost = QStringLiteral("https://varrick.test");
    c.dravoHost = QStringLiteral("https://dravo.test");
    c.sablewayHost = QStringLiteral("https://sableway.test");
    c.aadClientId = QStringLiteral("aad-id");
    c.rabbitHost = QStringLiteral("rabbit.test");
    c.rabbitUsername = QStringLiteral("station");
    c.rabbitPassword = QStringLiteral("rabbit-pass");
    c.s3Endpoint = QStringLiteral("https://s3.test");
    return c;
}

QList<BaseNetworkApi *> orderManagementApis()
{
    return {&NetworkClients::binsApi(),          &NetworkClients::componentsApi(),  &NetworkClients::labelPrinterInfoApi(),
            &NetworkClients::labelsApi(),        &NetworkClients::notesApi(),       &NetworkClients::ordersApi(),
            &NetworkClients::pressSheetItemsApi(), &NetworkClients::pressSheetsApi(), &NetworkClients::productBoxesApi(),
            &NetworkClients::shipGroupsApi()};
}

// Each side-service API with the host it must get.
QList<QPair<BaseNetworkApi *, QString>> sideApis()
{
    return {{&NetworkClients::hobbinApi(), "https://hobbin.test"},
            {&NetworkClients::printProviderApi(), "https://sableway.test"},
            {&NetworkClients::boxesApi(), "https://kelvane.test"},
            {&NetworkClients::productTableApi(), "https://kelvane.test"},
            {&NetworkClients::varrickApi(), "https://varrick.test"},
            {&NetworkClients::dravoApi(), "https://dravo.test"},
            {&NetworkClients::graphApi(), NetworkClients::graphEndpoint()},
            {&NetworkClients::wexleyApi(), "https://wexley.test"}};
}

} // namespace

class TestNetworkClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DeploymentConfig::setCurrent(testConfig());
        NetworkClients::appSettings().appName = QStringLiteral("Quillon-Station");
    }

    void locationsChooseServersAndCredentials_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("sideLocation");
        QTest::addColumn<QString>("providerClient");

        QTest::addRow("KY2 has its own server, KY's side services")
            << "KY2" << "https://quillon-ky2.test" << "KY" << "client-ky2";
        QTest::addRow("lower case looks up upper case, stays lower case")
            << "lv" << "https://quillon-lv.test" << "lv" << "client-lv";
        QTest::addRow("ky2 in lower case is not switched") << "ky2" << "https://quillon-ky2.test" << "ky2" << "client-ky2";
        QTest::addRow("TRNW") << "TRNW" << "https://quillon-trnw.test" << "TRNW" << "client-trnw";
    }

    void locationsChooseServersAndCredentials()
    {
        QFETCH(QString, location);
        QFETCH(QString, server);
        QFETCH(QString, sideLocation);
        QFETCH(QString, providerClient);

        NetworkClients::init(QString(), location, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);

        for (BaseNetworkApi *api : orderManagementApis()) {
            QCOMPARE(api->baseUrl(), server);
            QCOMPARE(api->location(), location);
        }
        for (const auto &[api, host] : sideApis()) {
            QCOMPARE(api->baseUrl(), host);
            QCOMPARE(api->location(), sideLocation);
        }
        QCOMPARE(AmqpClient::location(), sideLocation);
        QCOMPARE(NetworkClients::appSettings().defaultLocation, location);
        QCOMPARE(NetworkClients::appSettings().sableway.apiClientName, providerClient);
        QCOMPARE(NetworkClients::sablewayRestClient().clientName(), providerClient);
        QCOMPARE(NetworkClients::sablewayRestClient().accessToken(), QStringLiteral("key-") + providerClient.mid(7));
        QCOMPARE(NetworkClients::appSettings().rabbit.exchange, QStringLiteral("quillon-mobile.events"));
        QCOMPARE(NetworkClients::appSettings().microsoftAad.scope, QStringLiteral("aad-id/.default"));
        // The label printer is pointed by the printing page, never here.
        QCOMPARE(NetworkClients::lprPrinterApi().baseUrl(), QString());
    }

    void unknownLocationKeepsThePreviousProviderCredentials()
    {
        NetworkClients::init(QString(), "DE", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        NetworkClients::init(QString(), "XX", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(NetworkClients::appSettings().sableway.apiClientName, QStringLiteral("client-de"));
        QCOMPARE(NetworkClients::pressSheetsApi().baseUrl(), QString());
        QCOMPARE(NetworkClients::dravoApi().baseUrl(), QStringLiteral("https://dravo.test"));
    }

    void remoteLogNames_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("programName");
        QTest::addRow("no user") << "" << "lv";
        QTest::addRow("signed-in user") << "ann@example.com" << "lv-ann@example.com";
    }

    void remoteLogNames()
    {
        QFETCH(QString, user);
        QFETCH(QString, programName);
        NetworkClients::init(user, "LV", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(PaperTrailClient::programName(), programName);
        QCOMPARE(PaperTrailClient::systemName(), QStringLiteral("quillon-station"));
    }

    void onlyGivenTokensReplaceAClientsIdentity()
    {
        NetworkClients::init("ann@example.com", "LV", "t", "t", "t", "t", "t");
        NetworkClients::init("bob@example.com", "LV", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "w2");

        QCOMPARE(NetworkClients::wexleyRestClient().accessToken(), QStringLiteral("w2"));
        QCOMPARE(NetworkClients::wexleyRestClient().user(), QStringLiteral("bob@example.com"));
        QCOMPARE(NetworkClients::wexleyRestClient().clientName(), QStringLiteral("Quillon-Station"));
        for (RestClient *client : {&NetworkClients::varrickRestClient(), &NetworkClients::kelvaneRestClient(),
                                   &NetworkClients::quillonRestClient(), &NetworkClients::dravoRestClient()}) {
            QCOMPARE(client->accessToken(), QStringLiteral("t"));
            QCOMPARE(client->user(), QStringLiteral("ann@example.com"));
        }
        QCOMPARE(NetworkClients::sablewayRestClient().user(), QStringLiteral("bob@example.com"));
        QCOMPARE(NetworkClients::hobbinRestClient().accessToken(), QString());
        QCOMPARE(NetworkClients::microsoftGraphRestClient().clientName(), QString());
        // APIs stay bound to the client of their service.
        QCOMPARE(&NetworkClients::lprPrinterApi().restClient(), &NetworkClients::wexleyRestClient());
        QCOMPARE(&NetworkClients::productTableApi().restClient(), &NetworkClients::kelvaneRestClient());
    }
};

QTEST_GUILESS_MAIN(TestNetworkClients)
#include "tst_network_clients.moc"
