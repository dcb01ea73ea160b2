/*
 * Checks what the registry's init does to a station: which host, location, client name and token
 * its REST clients and APIs end up with, and what lands in the station's settings. testConfig
 * supplies made-up hosts and keys, m_station is built from it, and clients() hands out that
 * station's registry. The tests share this one station, so locations, tokens and settings left by
 * one test are still there for the next; each test therefore calls init before it compares. The
 * test that swaps the deployment configuration puts the first one back at its end.
 */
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
#include "core/platform/platform.h"
#include "core/settings/deployment_config.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "test_main.h"

#include <QTest>

namespace {

DeploymentConfig testConfig()
{
    DeploymentConfig c;
    for (const QString &site : QStringList{"LV", "KY", "KY2", "QTX", "DE", "TRNW"}) {
        c.quillonHostByLocation.insert(site, QStringLiteral("https://quillon-%1.test").arg(site.toLower()));
        // Name and key end in the same site suffix, so a test can work out the expected key from
        // the client name.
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

// Base-class pointers let one loop compare host and location for the whole group. The objects stay
// owned by the registry, and an API missing from this list goes unchecked by that loop.
QList<BaseNetworkApi *> orderManagementApis(NetworkClients &clients)
{
    return {&clients.binsApi(),          &clients.componentsApi(),  &clients.labelPrinterInfoApi(),
            &clients.labelsApi(),        &clients.notesApi(),       &clients.ordersApi(),
            &clients.pressSheetItemsApi(), &clients.pressSheetsApi(), &clients.productBoxesApi(),
            &clients.shipGroupsApi()};
}

// Each side-service API with the host it must get.
QList<QPair<BaseNetworkApi *, QString>> sideApis(NetworkClients &clients)
{
    // Two APIs may share a host, as the boxes and product table do. The graph host is asked of the
    // registry itself because testConfig has no value for it.
    return {{&clients.hobbinApi(), "https://hobbin.test"},
            {&clients.printProviderApi(), "https://sableway.test"},
            {&clients.boxesApi(), "https://kelvane.test"},
            {&clients.productTableApi(), "https://kelvane.test"},
            {&clients.varrickApi(), "https://varrick.test"},
            {&clients.dravoApi(), "https://dravo.test"},
            {&clients.graphApi(), NetworkClients::graphEndpoint()},
            {&clients.wexleyApi(), "https://wexley.test"}};
}

} // namespace

// Qt Test runs the private slots as test functions in the order they are declared, and runs a
// function once per row of its _data slot.
class TestNetworkClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test calls initTestCase once, before the first test. The name must be set by then:
        // later tests expect it as a client name and, in lower case, as the log's system name.
        m_station.appSettings().appName = QStringLiteral("Quillon-Station");
    }

    void locationsChooseServersAndCredentials_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("sideLocation");
        QTest::addColumn<QString>("providerClient");

        // The registry keeps two locations for KY2: the order server and provider credentials are
        // looked up by KY2 itself, while the side services are told KY.
        QTest::addRow("KY2 has its own server, KY's side services")
            << "KY2" << "https://quillon-ky2.test" << "KY" << "client-ky2";
        QTest::addRow("lower case looks up upper case, stays lower case")
            << "lv" << "https://quillon-lv.test" << "lv" << "client-lv";
        // The switch to KY compares case exactly, unlike the host lookup. So "ky2" finds KY2's
        // server but reaches the side services unchanged.
        QTest::addRow("ky2 in lower case is not switched") << "ky2" << "https://quillon-ky2.test" << "ky2" << "client-ky2";
        QTest::addRow("TRNW") << "TRNW" << "https://quillon-trnw.test" << "TRNW" << "client-trnw";
    }

    void locationsChooseServersAndCredentials()
    {
        QFETCH(QString, location);
        QFETCH(QString, server);
        QFETCH(QString, sideLocation);
        QFETCH(QString, providerClient);

        // The arguments are the user, the location and five optional tokens; nullopt means no new
        // token. Successive rows name different locations, so the settings are filled again for
        // each row.
        clients().init(QString(), location, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);

        for (BaseNetworkApi *api : orderManagementApis(clients())) {
            QCOMPARE(api->baseUrl(), server);
            QCOMPARE(api->location(), location);
        }
        // Side hosts do not vary with the location; only the location these APIs carry does.
        for (const auto &[api, host] : sideApis(clients())) {
            QCOMPARE(api->baseUrl(), host);
            QCOMPARE(api->location(), sideLocation);
        }
        QCOMPARE(m_station.amqpClient().location(), sideLocation);
        QCOMPARE(clients().appSettings().defaultLocation, location);
        QCOMPARE(clients().appSettings().sableway.apiClientName, providerClient);
        QCOMPARE(clients().sablewayRestClient().clientName(), providerClient);
        // "client-" is seven characters long, so mid(7) turns "client-ky2" into "ky2" and the
        // expected token is "key-ky2".
        QCOMPARE(clients().sablewayRestClient().accessToken(), QStringLiteral("key-") + providerClient.mid(7));
        QCOMPARE(clients().appSettings().rabbit.exchange, QStringLiteral("quillon-mobile.events"));
        // The scope is built from the configured client id: "aad-id" followed by "/.default".
        QCOMPARE(clients().appSettings().microsoftAad.scope, QStringLiteral("aad-id/.default"));
        // The label printer is pointed by the printing page, never here.
        QCOMPARE(clients().lprPrinterApi().baseUrl(), QString());
    }

    void unknownLocationKeepsThePreviousProviderCredentials()
    {
        // Signing in at DE first gives a known earlier state; without it the credentials kept
        // would be whatever the previous test left.
        clients().init(QString(), "DE", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        clients().init(QString(), "XX", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(clients().appSettings().sableway.apiClientName, QStringLiteral("client-de"));
        // "XX" has no entry in the host map, so the order APIs end up with an empty address, while
        // Dravo's host does not depend on the location and stays set.
        QCOMPARE(clients().pressSheetsApi().baseUrl(), QString());
        QCOMPARE(clients().dravoApi().baseUrl(), QStringLiteral("https://dravo.test"));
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
        clients().init(user, "LV", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(m_station.paperTrail().programName(), programName);
        QCOMPARE(m_station.paperTrail().systemName(), QStringLiteral("quillon-station"));
    }

    void onlyGivenTokensReplaceAClientsIdentity()
    {
        clients().init("ann@example.com", "LV", "t", "t", "t", "t", "t");
        // Only the last of the five tokens is given this time, and it belongs to Wexley. The user
        // changes to bob so that a client updated without a token of its own would show.
        clients().init("bob@example.com", "LV", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "w2");

        QCOMPARE(clients().wexleyRestClient().accessToken(), QStringLiteral("w2"));
        QCOMPARE(clients().wexleyRestClient().user(), QStringLiteral("bob@example.com"));
        QCOMPARE(clients().wexleyRestClient().clientName(), QStringLiteral("Quillon-Station"));
        // User and token move together: these four got no second token, so they keep ann as well
        // as "t".
        for (RestClient *client : {&clients().varrickRestClient(), &clients().kelvaneRestClient(),
                                   &clients().quillonRestClient(), &clients().dravoRestClient()}) {
            QCOMPARE(client->accessToken(), QStringLiteral("t"));
            QCOMPARE(client->user(), QStringLiteral("ann@example.com"));
        }
        // Sableway's token comes from the settings rather than from an argument, so its user
        // follows every sign-in here.
        QCOMPARE(clients().sablewayRestClient().user(), QStringLiteral("bob@example.com"));
        QCOMPARE(clients().hobbinRestClient().accessToken(), QString());
        QCOMPARE(clients().microsoftGraphRestClient().clientName(), QString());
        // APIs stay bound to the client of their service.
        QCOMPARE(&clients().lprPrinterApi().restClient(), &clients().wexleyRestClient());
        // Comparing addresses proves that the API uses the very same client object, so a token set
        // on that client reaches the API too.
        QCOMPARE(&clients().productTableApi().restClient(), &clients().kelvaneRestClient());
    }

    void configurationFlowsOncePerLocation()
    {
        // User and tokens stay empty, so the passes differ in nothing but the location.
        const auto pass = [this](const QString &location) {
            clients().init(QString(), location, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        };
        pass("LV");
        // The upkeep's next passes at the same location copy nothing back over what was set since.
        m_station.appSettings().dravo.host = QStringLiteral("https://dravo-by-hand.test");
        pass("LV");
        QCOMPARE(m_station.appSettings().dravo.host, QStringLiteral("https://dravo-by-hand.test"));
        // The API still has the configured host: a pass at the same location does not carry the
        // hand-set value over to it.
        QCOMPARE(clients().dravoApi().baseUrl(), QStringLiteral("https://dravo.test"));
        // Another location fills the settings from the configuration and points the services again.
        pass("KY");
        QCOMPARE(m_station.appSettings().dravo.host, QStringLiteral("https://dravo.test"));
        QCOMPARE(clients().pressSheetsApi().baseUrl(), QStringLiteral("https://quillon-ky.test"));
    }

    void newDeploymentValuesApplyOnTheNextSignIn()
    {
        // The previous test ended at KY, so this brings the station to LV before the configuration
        // changes.
        clients().init(QString(), "LV", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(clients().pressSheetsApi().baseUrl(), QStringLiteral("https://quillon-lv.test"));

        DeploymentConfig moved = testConfig();
        // Inserting under an existing key replaces its value, so LV moves while the other sites
        // keep their servers.
        moved.quillonHostByLocation.insert("LV", QStringLiteral("https://quillon-lv-2.test"));
        moved.dravoHost = QStringLiteral("https://dravo-2.test");
        m_station.setDeploymentConfig(moved);
        // The APIs keep their hosts until the registry signs in again.
        QCOMPARE(clients().pressSheetsApi().baseUrl(), QStringLiteral("https://quillon-lv.test"));
        QCOMPARE(clients().dravoApi().baseUrl(), QStringLiteral("https://dravo.test"));

        // The location is still LV, yet the values are copied this time: a new deployment
        // configuration counts as a change just as a new location does.
        clients().init(QString(), "LV", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(clients().pressSheetsApi().baseUrl(), QStringLiteral("https://quillon-lv-2.test"));
        QCOMPARE(clients().dravoApi().baseUrl(), QStringLiteral("https://dravo-2.test"));
        // The registry fills the station's own settings, not a copy of them.
        QCOMPARE(&clients().appSettings(), &m_station.appSettings());
        QCOMPARE(m_station.appSettings().dravo.host, QStringLiteral("https://dravo-2.test"));

        // Puts back the configuration that the other tests' expected hosts come from. The APIs
        // follow only at the next init.
        m_station.setDeploymentConfig(testConfig());
    }

private:
    NetworkClients &clients() { return m_station.networkClients(); }

    // Built with the configuration before any test runs, so the first init already finds its
    // hosts.
    Station m_station { testConfig() };
};

STATION_TEST_GUILESS_MAIN(TestNetworkClients)
#include "tst_network_clients.moc"
