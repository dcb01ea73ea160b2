/*
 * Registers two page factories in the route table; each builds its page when the route is opened,
 * taking the network transport or the platform from the station.
 */
#include "ui/scan/scan_routes.h"

#include "core/station/station.h"
#include "ui/scan/check_barcode_or_qr_code_page.h"
#include "ui/scan/scanner_page.h"
#include "ui/shell/route_table.h"

// The factories keep a reference to `station`, so it must outlive the table's use of them.
void addScanRoutes(RouteTable &routes, Station &station)
{
    routes.add<std::optional<QString>>(Routes::checkBarcodeOrQrCodePage,
                                       [&station](const PageContext &context, const std::optional<QString> &code) {
                                           // Opened without a code, the page gets an empty string.
                                           return new CheckBarcodeOrQrCodePage(context, code.value_or(QString()),
                                                                               station.transport());
                                       });
    routes.add<ScannerRequest>(Routes::scannerPage, [&station](const PageContext &context, const ScannerRequest &request) {
        return new ScannerPage(context, request, station.platform());
    });
}
