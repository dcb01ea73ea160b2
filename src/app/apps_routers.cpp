/*
 * Fills one route table with the pages of the feature folders by handing the same table and
 * station to each folder's own add function in turn. It keeps no state of its own; Routers calls
 * it once, from its constructor, after adding the login, apps and status routes.
 */
#include "app/apps_routers.h"

#include "ui/binning/binning_routes.h"
#include "ui/box_tagging/box_tagging_routes.h"
#include "ui/inventory/inventory_routes.h"
#include "ui/journal/journal_routes.h"
#include "ui/labels_creator/labels_creator_routes.h"
#include "ui/operations/operations_routes.h"
#include "ui/packing/packing_routes.h"
#include "ui/printing/printing_routes.h"
#include "ui/scan/scan_routes.h"
#include "ui/settings/settings_routes.h"
#include "ui/shipping/shipping_routes.h"
#include "ui/uv_coater/uv_coater_routes.h"

void AppsRouters::addRoutes(RouteTable &routes, Station &station)
{
    // A new feature folder needs its call in this list, or its pages never reach the table.
    addScanRoutes(routes, station);
    addOperationsRoutes(routes, station);
    addPackingRoutes(routes, station);
    addInventoryRoutes(routes, station);
    addBinningRoutes(routes, station);
    addShippingRoutes(routes, station);
    addPrintingRoutes(routes, station);
    addLabelsCreatorRoutes(routes, station);
    addBoxTaggingRoutes(routes, station);
    addUvCoaterRoutes(routes, station);
    addSettingsRoutes(routes, station);
    addJournalRoutes(routes, station);
}
