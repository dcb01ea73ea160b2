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

void AppsRouters::addRoutes(RouteTable &routes)
{
    addScanRoutes(routes);
    addOperationsRoutes(routes);
    addPackingRoutes(routes);
    addInventoryRoutes(routes);
    addBinningRoutes(routes);
    addShippingRoutes(routes);
    addPrintingRoutes(routes);
    addLabelsCreatorRoutes(routes);
    addBoxTaggingRoutes(routes);
    addUvCoaterRoutes(routes);
    addSettingsRoutes(routes);
    addJournalRoutes(routes);
}
