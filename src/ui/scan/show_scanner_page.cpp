/*
 * Opens the scanner page and turns its untyped result into an optional code. `scanThen` builds on
 * `showScannerPage`: it waits for the result, checks that the asking page still exists and passes
 * the callback's answer to the router under the scan's number.
 */
#include "ui/scan/show_scanner_page.h"

#include "ui/shell/navigator.h"
#include "ui/shell/route_names.h"

#include <QPointer>

// The title is taken by value because the coroutine outlives the call while it waits; `navigator`
// is a reference and must stay alive until then.
QCoro::Task<std::optional<ScannedCode>> showScannerPage(Navigator &navigator, QString pageTitle,
                                                        bool manualInputAllowed)
{
    const ScannerRequest request{pageTitle, manualInputAllowed};
    const QVariant result = co_await navigator.push(Routes::scannerPage, request);
    // Leaving without a code gives a result of another type, or none, and that becomes `nullopt`.
    if (result.metaType() != QMetaType::fromType<ScannedCode>())
        co_return std::nullopt;
    co_return result.value<ScannedCode>();
}

void scanThen(Navigator &navigator, ScanRouter &scans, QObject *context, const QString &pageTitle,
              std::function<ScanAnswer(const QString &code)> onCode, std::function<void()> onNoCode)
{
    // Bound to the router, not the asking page: a scan read for a page that has gone is still settled.
    QCoro::connect(showScannerPage(navigator, pageTitle), &scans,
                   [&scans, asker = QPointer<QObject>(context), onCode = std::move(onCode),
                    onNoCode = std::move(onNoCode)](const std::optional<ScannedCode> &scanned) {
                       if (!scanned || scanned->code.isEmpty()) {
                           // `onNoCode` is empty by default, and calling an empty `std::function`
                           // throws.
                           if (asker && onNoCode)
                               onNoCode();
                           return;
                       }
                       if (!asker) {
                           scans.answer(scanned->scanId,
                                        ScanAnswer::refused(QStringLiteral("The page that asked for it has closed")));
                           return;
                       }
                       scans.answer(scanned->scanId, onCode(scanned->code));
                   });
}
