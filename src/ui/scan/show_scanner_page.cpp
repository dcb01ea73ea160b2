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

void scanThen(Navigator &navigator, QObject *context, const QString &pageTitle,
              std::function<void(const QString &code)> onCode)
{
    QCoro::connect(showScannerPage(navigator, pageTitle), context,
                   [onCode = std::move(onCode)](const std::optional<ScannedCode> &scanned) {
                       if (scanned && !scanned->code.isEmpty())
                           onCode(scanned->code);
                   });
}
