#include "ui/scan/show_scanner_page.h"

#include "ui/shell/navigator.h"
#include "ui/shell/route_names.h"

QCoro::Task<std::optional<ScannedCode>> showScannerPage(Navigator &navigator, QString pageTitle,
                                                        bool manualInputAllowed)
{
    const ScannerRequest request{pageTitle, manualInputAllowed};
    const QVariant result = co_await navigator.push(Routes::scannerPage, request);
    if (result.metaType() != QMetaType::fromType<ScannedCode>())
        co_return std::nullopt;
    co_return result.value<ScannedCode>();
}
