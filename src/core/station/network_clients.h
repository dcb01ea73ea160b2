#pragma once

#include "core/settings/app_settings.h"

#include <QString>
#include <memory>
#include <optional>

class AmqpClient;
class PaperTrailClient;
class QNetworkAccessManager;
class RestClient;
class StationPreferences;
struct DeploymentConfig;
class BinsApi;
class ComponentsApi;
class LabelPrinterInfoApi;
class LabelsApi;
class NotesApi;
class OrdersApi;
class PressSheetItemsApi;
class PressSheetsApi;
class ProductBoxesApi;
class ShipGroupsApi;
class HobbinApi;
class PrintProviderApi;
class BoxesApi;
class ProductTableApi;
class VarrickApi;
class DravoApi;
class GraphApi;
class WexleyApi;
class LprPrinterApi;

/// Registry of the station's settings, REST clients and API objects, and the site switch that
/// points them all (and the message bus and the remote log) at one location.
class NetworkClients
{
public:
    /// Every argument outlives the registry; `config` is read again on every `init`; the site signed
    /// in to is written through `preferences`.
    NetworkClients(AppSettings &settings, StationPreferences &preferences, const DeploymentConfig &config,
                   QNetworkAccessManager &transport, PaperTrailClient &log, AmqpClient &bus);
    ~NetworkClients();
    NetworkClients(const NetworkClients &) = delete;
    NetworkClients &operator=(const NetworkClients &) = delete;

    AppSettings &appSettings() { return m_settings; }
    /// The operator the registry was last signed in for; "" while nobody is signed in.
    QString user() const { return m_user; }
    /// True when the last `init` filled the settings and pointed the services for `location` and
    /// the deployment configuration has not been replaced since.
    bool isPointedAt(const QString &location) const { return m_pointedAt == location; }

    RestClient &quillonRestClient();
    RestClient &wexleyRestClient();
    RestClient &varrickRestClient();
    RestClient &kelvaneRestClient();
    RestClient &dravoRestClient();
    RestClient &hobbinRestClient();
    RestClient &sablewayRestClient();
    RestClient &microsoftGraphRestClient();

    BinsApi &binsApi();
    ComponentsApi &componentsApi();
    LabelPrinterInfoApi &labelPrinterInfoApi();
    LabelsApi &labelsApi();
    NotesApi &notesApi();
    OrdersApi &ordersApi();
    PressSheetItemsApi &pressSheetItemsApi();
    PressSheetsApi &pressSheetsApi();
    ProductBoxesApi &productBoxesApi();
    ShipGroupsApi &shipGroupsApi();
    HobbinApi &hobbinApi();
    PrintProviderApi &printProviderApi();
    BoxesApi &boxesApi();
    ProductTableApi &productTableApi();
    VarrickApi &varrickApi();
    DravoApi &dravoApi();
    GraphApi &graphApi();
    WexleyApi &wexleyApi();
    /// Not pointed anywhere by the registry: the label printing page sets it to the chosen printer.
    LprPrinterApi &lprPrinterApi();

    /// Signs the registry in to a location: remote-log names, settings, hosts, the tokens that are
    /// given (absent ones keep the client's previous identity) and the print-provider identity.
    void init(const QString &user, const QString &location, const std::optional<QString> &dravoToken,
                     const std::optional<QString> &quillonToken, const std::optional<QString> &kelvaneToken,
                     const std::optional<QString> &varrickToken, const std::optional<QString> &wexleyToken);
    /// Fills the settings from the deployment configuration for a location.
    void initSettings(const QString &location);
    /// The deployment configuration was replaced: the next `init` copies it and points the services
    /// anew, even for the same location.
    void deploymentConfigChanged();
    /// Points every API at its base URL and location (side services and the message bus use "KY"
    /// for "KY2"), and re-targets the message bus.
    void updateHostsAndLocation(AppSettings &settings, const QString &location);

    /// Microsoft Graph's public endpoint.
    static QString graphEndpoint();
    /// The sites whose hosts the deployment configuration may name, in the order they are tried.
    static const QStringList &sites();

private:
    struct Registry;

    AppSettings &m_settings;
    StationPreferences &m_preferences;
    const DeploymentConfig &m_config;
    PaperTrailClient &m_log;
    AmqpClient &m_bus;
    std::unique_ptr<Registry> m_registry;
    /// The location the settings were filled and the services pointed for, by the last `init`;
    /// none before the first and after a configuration change. The upkeep calls `init` every pass:
    /// the configuration flows into the settings and the services once per location, not per pass.
    std::optional<QString> m_pointedAt;
    QString m_user;
};
