/*
 * Connects scans to pages and feedback to the app bar. The page in front is looked up anew at each
 * scan or signal, so nothing here needs rewiring when pages change.
 */
#include "app/scan_path.h"

#include "core/station/scan_feedback.h"
#include "core/workflow/scan_router.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page.h"
#include "ui/shell/route_names.h"

void connectScanPath(ScanRouter &router, Navigator &navigator, ScanFeedback &feedback)
{
    // Gives null when the current page is no ScanTaker. Unlike the connections below, this
    // callback does not end with the navigator, so the router must not call it afterwards.
    router.setFront([&navigator] { return dynamic_cast<ScanTaker *>(navigator.currentPage()); });
    QObject::connect(&router, &ScanRouter::routeRequested, &navigator, [&navigator](const ScanTicket &scan) {
        [[maybe_unused]] auto routing =
            navigator.push(Routes::checkBarcodeOrQrCodePage, std::optional<QString>(scan.code));
    });
    const auto flash = [&navigator](bool good) {
        if (auto *page = qobject_cast<Page *>(navigator.currentPage()))
            page->appBar()->flash(good);
    };
    QObject::connect(&feedback, &ScanFeedback::good, &navigator, [flash] { flash(true); });
    QObject::connect(&feedback, &ScanFeedback::bad, &navigator, [flash] { flash(false); });
}
