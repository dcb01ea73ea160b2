#include "ui/scan/scan_routes.h"

#include "ui/scan/check_barcode_or_qr_code_page.h"
#include "ui/scan/scanner_page.h"
#include "ui/shell/route_table.h"

void addScanRoutes(RouteTable &routes)
{
    routes.add<std::optional<QString>>(Routes::checkBarcodeOrQrCodePage,
                                       [](const PageContext &context, const std::optional<QString> &code) {
                                           return new CheckBarcodeOrQrCodePage(context, code.value_or(QString()));
                                       });
    routes.add<ScannerRequest>(Routes::scannerPage, [](const PageContext &context, const ScannerRequest &request) {
        return new ScannerPage(context, request);
    });
}
