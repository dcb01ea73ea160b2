#pragma once

#include "core/settings/app_settings.h"

#include <QString>
#include <optional>

class RestClient;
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

/// Registry of the station's settings, REST clients and API objects (process-wide, created on
/// first access, never torn down), and the site switch that points them all at one location.
class NetworkClients
{
public:
    static AppSettings &appSettings();

    static RestClient &quillonRestClient();
    static RestClient &wexleyRestClient();
    static RestClient &varrickRestClient();
    static RestClient &kelvaneRestClient();
    static RestClient &dravoRestClient();
    static RestClient &hobbinRestClient();
    static RestClient &sablewayRestClient();
    static RestClient &microsoftGraphRestClient();

    static BinsApi &binsApi();
    static ComponentsApi &componentsApi();
    static LabelPrinterInfoApi &labelPrinterInfoApi();
    static LabelsApi &labelsApi();
    static NotesApi &notesApi();
    static OrdersApi &ordersApi();
    static PressSheetItemsApi &pressSheetItemsApi();
    static PressSheetsApi &pressSheetsApi();
    static ProductBoxesApi &productBoxesApi();
    static ShipGroupsApi &shipGroupsApi();
    static HobbinApi &hobbinApi();
    static PrintProviderApi &printProviderApi();
    static BoxesApi &boxesApi();
    static ProductTableApi &productTableApi();
    static VarrickApi &varrickApi();
    static DravoApi &dravoApi();
    static GraphApi &graphApi();
    static WexleyApi &wexleyApi();
    /// Not pointed anywhere by the registry: the label printing page sets it to the chosen printer.
    static LprPrinterApi &lprPrinterApi();

    /// Signs the registry in to a location: remote-log names, settings, hosts, the tokens that are
    /// given (absent ones keep the client's previous identity) and the print-provider identity.
    static void init(const QString &user, const QString &location, const std::optional<QString> &dravoToken,
                     const std::optional<QString> &quillonToken, const std::optional<QString> &kelvaneToken,
                     const std::optional<QString> &varrickToken, const std::optional<QString> &wexleyToken);
    /// Fills the settings from the deployment configuration for a location.
    static void initSettings(const QString &location);
    /// Points every API at its base URL and location (side services and the message bus use "KY"
    /// for "KY2"), and re-targets the message bus.
    static void updateHostsAndLocation(AppSettings &settings, const QString &location);

    /// Microsoft Graph's public endpoint.
    static QString graphEndpoint();
};
