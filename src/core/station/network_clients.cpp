/*
 * Owns the station's REST clients and the API objects bound to them, and points them at a site.
 * `init` is the way in: it names the remote log, and when the location differs from the last one
 * it copies the deployment configuration into the shared AppSettings, then hands the hosts from
 * there to the APIs and the message bus. After that it gives the REST clients the tokens it
 * received. `deploymentConfigChanged` makes the next `init` repeat the copying even for the same
 * location. The objects are built once and re-initialised in place.
 */
#include "core/station/network_clients.h"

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
#include "core/settings/station_preferences.h"

#include <QStringList>


// REST clients first: every API object is bound to one of them at creation.
struct NetworkClients::Registry {
    // The REST clients share one transport and one log, so a setting made on the transport applies
    // to all eight.
    Registry(QNetworkAccessManager &transport, PaperTrailClient &log)
        : quillonRestClient(transport, log)
        , wexleyRestClient(transport, log)
        , varrickRestClient(transport, log)
        , kelvaneRestClient(transport, log)
        , dravoRestClient(transport, log)
        , hobbinRestClient(transport, log)
        , sablewayRestClient(transport, log)
        , microsoftGraphRestClient(transport, log)
    {
    }

    RestClient quillonRestClient;
    RestClient wexleyRestClient;
    RestClient varrickRestClient;
    RestClient kelvaneRestClient;
    RestClient dravoRestClient;
    RestClient hobbinRestClient;
    RestClient sablewayRestClient;
    RestClient microsoftGraphRestClient;

    // Ten APIs share the quillon client, so the token `init` gives that client serves them all.
    // Being declared after the clients also means the APIs are destroyed before them.
    BinsApi binsApi{quillonRestClient};
    ComponentsApi componentsApi{quillonRestClient};
    LabelPrinterInfoApi labelPrinterInfoApi{quillonRestClient};
    LabelsApi labelsApi{quillonRestClient};
    NotesApi notesApi{quillonRestClient};
    OrdersApi ordersApi{quillonRestClient};
    PressSheetItemsApi pressSheetItemsApi{quillonRestClient};
    PressSheetsApi pressSheetsApi{quillonRestClient};
    ProductBoxesApi productBoxesApi{quillonRestClient};
    ShipGroupsApi shipGroupsApi{quillonRestClient};
    HobbinApi hobbinApi{hobbinRestClient};
    PrintProviderApi printProviderApi{sablewayRestClient};
    BoxesApi boxesApi{kelvaneRestClient};
    ProductTableApi productTableApi{kelvaneRestClient};
    VarrickApi varrickApi{varrickRestClient};
    DravoApi dravoApi{dravoRestClient};
    GraphApi graphApi{microsoftGraphRestClient};
    WexleyApi wexleyApi{wexleyRestClient};
    // Shares the wexley client with wexleyApi, so a wexley token given in `init` concerns both. It
    // is not among the APIs that updateHostsAndLocation gives a host.
    LprPrinterApi lprPrinterApi{wexleyRestClient};
};

// Construction only wires the objects together; the hosts, the location and the tokens come with
// `init`. The transport is not kept here but passed on to the registry.
NetworkClients::NetworkClients(AppSettings &settings, StationPreferences &preferences, const DeploymentConfig &config,
                               QNetworkAccessManager &transport, PaperTrailClient &log, AmqpClient &bus)
    : m_settings(settings)
    , m_preferences(preferences)
    , m_config(config)
    , m_log(log)
    , m_bus(bus)
    , m_registry(std::make_unique<Registry>(transport, log))
{
}

// Defined here because unique_ptr can delete a Registry only where the struct is complete.
NetworkClients::~NetworkClients() = default;

// These accessors return references into the registry. `init` changes the objects in place and
// does not replace them, so a reference stays good as long as this NetworkClients lives.
RestClient &NetworkClients::quillonRestClient() { return m_registry->quillonRestClient; }
RestClient &NetworkClients::wexleyRestClient() { return m_registry->wexleyRestClient; }
RestClient &NetworkClients::varrickRestClient() { return m_registry->varrickRestClient; }
RestClient &NetworkClients::kelvaneRestClient() { return m_registry->kelvaneRestClient; }
RestClient &NetworkClients::dravoRestClient() { return m_registry->dravoRestClient; }
RestClient &NetworkClients::hobbinRestClient() { return m_registry->hobbinRestClient; }
RestClient &NetworkClients::sablewayRestClient() { return m_registry->sablewayRestClient; }
RestClient &NetworkClients::microsoftGraphRestClient() { return m_registry->microsoftGraphRestClient; }

BinsApi &NetworkClients::binsApi() { return m_registry->binsApi; }
ComponentsApi &NetworkClients::componentsApi() { return m_registry->componentsApi; }
LabelPrinterInfoApi &NetworkClients::labelPrinterInfoApi() { return m_registry->labelPrinterInfoApi; }
LabelsApi &NetworkClients::labelsApi() { return m_registry->labelsApi; }
NotesApi &NetworkClients::notesApi() { return m_registry->notesApi; }
OrdersApi &NetworkClients::ordersApi() { return m_registry->ordersApi; }
PressSheetItemsApi &NetworkClients::pressSheetItemsApi() { return m_registry->pressSheetItemsApi; }
PressSheetsApi &NetworkClients::pressSheetsApi() { return m_registry->pressSheetsApi; }
ProductBoxesApi &NetworkClients::productBoxesApi() { return m_registry->productBoxesApi; }
ShipGroupsApi &NetworkClients::shipGroupsApi() { return m_registry->shipGroupsApi; }
HobbinApi &NetworkClients::hobbinApi() { return m_registry->hobbinApi; }
PrintProviderApi &NetworkClients::printProviderApi() { return m_registry->printProviderApi; }
BoxesApi &NetworkClients::boxesApi() { return m_registry->boxesApi; }
ProductTableApi &NetworkClients::productTableApi() { return m_registry->productTableApi; }
VarrickApi &NetworkClients::varrickApi() { return m_registry->varrickApi; }
DravoApi &NetworkClients::dravoApi() { return m_registry->dravoApi; }
GraphApi &NetworkClients::graphApi() { return m_registry->graphApi; }
WexleyApi &NetworkClients::wexleyApi() { return m_registry->wexleyApi; }
LprPrinterApi &NetworkClients::lprPrinterApi() { return m_registry->lprPrinterApi; }

QString NetworkClients::graphEndpoint()
{
    return QStringLiteral("https://graph.microsoft.com");
}

// May be called again for another user, another location or fresh tokens. The log names and the
// sableway client are set on each call, since the user can change while the location stays; the
// hosts are redone only when the location differs from m_pointedAt.
void NetworkClients::init(const QString &user, const QString &location, const std::optional<QString> &dravoToken,
                          const std::optional<QString> &quillonToken, const std::optional<QString> &kelvaneToken,
                          const std::optional<QString> &varrickToken, const std::optional<QString> &wexleyToken)
{
    AppSettings &settings = m_settings;
    m_user = user;

    // Empty parts are skipped so that no stray hyphen appears: location "KY" with user "u1" gives
    // "ky-u1", and "LV" without a user gives "lv".
    QStringList programName;
    for (const QString &part : {location.toLower(), user}) {
        if (!part.isEmpty())
            programName.append(part);
    }
    m_log.setProgramName(programName.join(QLatin1Char('-')));
    m_log.setSystemName(settings.appName.toLower());

    // An empty m_pointedAt differs from every location, even an empty one, so the first call and
    // the one after deploymentConfigChanged always go in. The order matters: initSettings fills
    // the hosts that updateHostsAndLocation reads. The location is recorded last, so an exception
    // on the way leaves the next call to do it all again.
    if (m_pointedAt != location) {
        initSettings(location);
        updateHostsAndLocation(settings, location);
        m_pointedAt = location;
    }

    // No token means "leave this client as it is", so a caller can renew one service without
    // disturbing the others. An empty string is still a token and is passed on.
    const auto give = [&](RestClient &client, const std::optional<QString> &token) {
        if (token)
            client.init(settings.appName, *token, user);
    };
    give(wexleyRestClient(), wexleyToken);
    give(varrickRestClient(), varrickToken);
    give(kelvaneRestClient(), kelvaneToken);
    give(quillonRestClient(), quillonToken);
    give(dravoRestClient(), dravoToken);

    // Takes its name and key from the settings, not from a parameter, so it has to come after
    // initSettings has put the site's account there.
    sablewayRestClient().init(settings.sableway.apiClientName, settings.sableway.apiKey, user);
}

// Copies the configuration into the shared settings and makes no call to a service. The values
// take effect in the APIs and the bus only through updateHostsAndLocation.
void NetworkClients::initSettings(const QString &location)
{
    const DeploymentConfig &config = m_config;
    AppSettings &settings = m_settings;

    settings.hobbin.host = config.hobbinHost;
    // Sites the configuration does not name keep the host the settings already hold.
    for (const QString &site : sites()) {
        if (config.quillonHostByLocation.contains(site))
            settings.quillon.hostByLocation.insert(site, config.quillonHostByLocation.value(site));
    }
    settings.ormond.host = config.ormondHost;
    settings.kelvane.host = config.kelvaneHost;
    settings.varrick.host = config.varrickHost;
    settings.dravo.host = config.dravoHost;

    settings.microsoftAad.company = QStringLiteral("Tessaly");
    settings.microsoftAad.tenant = QStringLiteral("organizations");
    settings.microsoftAad.clientId = config.aadClientId;
    // The scope is built from the application's own client id: an id of "abc" gives
    // "abc/.default", which asks for the permissions registered for that application.
    settings.microsoftAad.scope = config.aadClientId + QStringLiteral("/.default");
    settings.microsoftAad.redirectUri = config.aadRedirectUri;

    settings.wexley.host = config.wexleyHost;
    settings.wexley.clientId = config.wexleyClientId;
    settings.wexley.clientSecret = config.wexleyClientSecret;
    settings.wexley.userEmail = config.wexleyUserEmail;
    settings.wexley.userPassword = config.wexleyUserPassword;

    settings.sableway.host = config.sablewayHost;
    // The site codes are upper case, so "ky" finds the account of KY. A site missing from either
    // list leaves the account in the settings unchanged.
    const QString site = location.toUpper();
    if (sites().contains(site) && config.sablewayClients.contains(site)) {
        const SablewayClient client = config.sablewayClients.value(site);
        settings.sableway.apiClientName = client.apiClientName;
        settings.sableway.apiKey = client.apiKey;
    }

    settings.rabbit.host = config.rabbitHost;
    settings.rabbit.port = config.rabbitPort;
    settings.rabbit.virtualHost = QStringLiteral("/");
    settings.rabbit.exchange = QStringLiteral("quillon-mobile.events");
    settings.rabbit.username = config.rabbitUsername;
    settings.rabbit.password = config.rabbitPassword;

    settings.awsS3.region = QStringLiteral("us-west-1");
    settings.awsS3.host = config.s3Endpoint;
    settings.awsS3.bucketId = QStringLiteral("quillon-stations");
    settings.awsS3.accessKey = config.s3AccessKey;
    settings.awsS3.secretKey = config.s3SecretKey;

    // Comes last because it emits `changed` when the location is new: a directly connected
    // listener then finds the settings complete. The APIs and the bus are still on their earlier
    // hosts at that moment, as updateHostsAndLocation runs after this returns.
    m_preferences.setLocation(location);
}

void NetworkClients::deploymentConfigChanged()
{
    // Only forgets the location; nothing is copied or pointed anew until the next `init`.
    m_pointedAt.reset();
}

void NetworkClients::updateHostsAndLocation(AppSettings &settings, const QString &location)
{
    // Upper case serves the lookup alone; the APIs receive the location as it was passed. A site
    // without a host gives an empty string.
    const QString siteServer = settings.quillon.hostByLocation.value(location.toUpper());
    for (BaseNetworkApi *api : std::initializer_list<BaseNetworkApi *>{
             &binsApi(), &componentsApi(), &labelPrinterInfoApi(), &labelsApi(), &notesApi(), &ordersApi(),
             &pressSheetItemsApi(), &pressSheetsApi(), &productBoxesApi(), &shipGroupsApi()})
        api->init(siteServer, location);

    // KY2 has its own order-management server but shares KY's side services and bus keys.
    const QString sideLocation = location == QLatin1String("KY2") ? QStringLiteral("KY") : location;
    // For KY2 the ten order-management APIs above got KY2's server and the location KY2, while
    // everything from here on, the bus included, is told KY. For other locations both are the
    // same.
    hobbinApi().init(settings.hobbin.host, sideLocation);
    printProviderApi().init(settings.sableway.host, sideLocation);
    boxesApi().init(settings.kelvane.host, sideLocation);
    productTableApi().init(settings.kelvane.host, sideLocation);
    varrickApi().init(settings.varrick.host, sideLocation);
    dravoApi().init(settings.dravo.host, sideLocation);
    graphApi().init(graphEndpoint(), sideLocation);
    wexleyApi().init(settings.wexley.host, sideLocation);

    m_bus.init(settings.rabbit, sideLocation);
}

const QStringList &NetworkClients::sites()
{
    // Built on the first call and kept, so the returned reference stays valid. ConfigCheck::probes
    // takes the order management checks in this order, and initSettings copies hosts only for the
    // codes listed here.
    static const QStringList list{QStringLiteral("LV"), QStringLiteral("KY"), QStringLiteral("KY2"),
                                  QStringLiteral("QTX"), QStringLiteral("DE"), QStringLiteral("TRNW")};
    return list;
}
