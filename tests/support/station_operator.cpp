/*
 * Drives the station's window as a person would, with keys for scans and mouse clicks for buttons,
 * and reads back what its labels and buttons show. Most of it rests on tap, which waits for a
 * usable button in the top dialog or, without one, on the current page. walk runs step strings
 * through scan, tap and the scanner page, and demoTourStops lists such steps with a route and a
 * text for each stop. signedIn creates the app when there is none, and has to come before the
 * other calls because they dereference m_app.
 */
#include "station_operator.h"

#include "e2e_site.h"
#include "site_sim.h"

#include "app/quillon_station_app.h"
#include "core/station/station.h"
#include "core/station/station_upkeep.h"
#include "ui/login/login_page.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/page.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace {

/// What a finger can hit: a visible, enabled button whose text, first line of its accessible name,
/// one of its labels or its object name is `label`.
bool labelled(QAbstractButton *button, const QString &label)
{
    // A button that is still hidden or disabled does not match, so tap keeps waiting until it can
    // be used.
    if (!button->isVisible() || !button->isEnabled())
        return false;
    if (button->text() == label || button->objectName() == label
        || button->accessibleName().section(QLatin1Char('\n'), 0, 0) == label)
        return true;
    for (QLabel *line : button->findChildren<QLabel *>())
        if (line->text() == label)
            return true;
    return false;
}

} // namespace

// Keeps a reference to the caller's pointer, not to the app, because signedIn may fill it later.
StationOperator::StationOperator(SiteSim &sim, Station &station, std::unique_ptr<QuillonStationApp> &app)
    : m_sim(sim)
    , m_station(station)
    , m_app(app)
{
}

Navigator *StationOperator::navigator() const { return m_app->navigator(); }
QWidget *StationOperator::top() const { return navigator()->currentPage(); }
OverlayHost *StationOperator::overlays() const { return OverlayHost::forWidget(m_app.get()); }

void StationOperator::scan(const QString &code)
{
    // The keys go straight to the current page, whichever widget has the focus and even when a
    // dialog is open.
    QWidget *page = top();
    QTest::keyClicks(page, code);
    QTest::keyClick(page, Qt::Key_Return);
}

bool StationOperator::tap(const QString &label)
{
    // "PressProxy > installButton" splits into near "PressProxy" and name "installButton"; a label
    // without the separator leaves near empty and is searched for in the whole scope. Only the
    // first separator splits.
    const QString near = label.contains(QLatin1String(" > ")) ? label.section(QLatin1String(" > "), 0, 0) : QString();
    const QString name = near.isEmpty() ? label : label.section(QLatin1String(" > "), 1);
    QAbstractButton *target = nullptr;
    const auto buttonIn = [&](QWidget *scope) {
        for (QAbstractButton *button : scope->findChildren<QAbstractButton *>())
            if (labelled(button, name))
                return button;
        return static_cast<QAbstractButton *>(nullptr);
    };
    const bool found = QTest::qWaitFor(
        [&] {
            // Looked up anew on each pass, because a dialog may open or the page may change during
            // the wait. A page that is still loading counts as not found, so a button about to be
            // replaced is not clicked.
            QWidget *scope = overlays()->topDialog() ? overlays()->topDialog() : top();
            if (auto *page = qobject_cast<Page *>(scope); page && page->isLoading())
                return false;
            if (near.isEmpty())
                return (target = buttonIn(scope)) != nullptr;
            // Climbs from the label through its parents and takes the button from the nearest one
            // that holds a match. The climb stops short of scope, so a button that shares nothing
            // but the whole page with the label is not chosen.
            for (QLabel *line : scope->findChildren<QLabel *>())
                if (line->isVisible() && line->text() == near)
                    for (QWidget *card = line->parentWidget(); card && card != scope; card = card->parentWidget())
                        if ((target = buttonIn(card)))
                            return true;
            return false;
        },
        kServerMs);
    if (!found)
        return false;
    // The pass that set target was the last one before qWaitFor returned, so the pointer is
    // current. The click's result may still be loading when this returns; the next tap or
    // waitForPage waits for it.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    return true;
}

bool StationOperator::waitForPage(const QString &route)
{
    return QTest::qWaitFor(
        [&] {
            // A current page that is not a Page has no loading state and counts as ready once the
            // route matches.
            auto *page = qobject_cast<Page *>(top());
            return navigator()->currentRoute() == route && (!page || !page->isLoading());
        },
        kServerMs);
}

bool StationOperator::scanOnScannerPage(const QString &code)
{
    // scan does not wait by itself, so keys sent before the route changes would land on the
    // previous page.
    if (!waitForPage(QStringLiteral("scannerPage")))
        return false;
    scan(code);
    return true;
}

bool StationOperator::backHome()
{
    // Dialogs go first: while one is open, tap searches only there and would not find the page's
    // back button.
    while (overlays()->topDialog())
        tap(QStringLiteral("cancelButton"));
    while (navigator()->currentRoute() != QLatin1String("appsPage")) {
        if (!tap(QStringLiteral("backButton")))
            return false;
        // Gives the navigation time to happen before the route is read again; otherwise one page
        // could get a second tap.
        QTest::qWait(50);
    }
    return waitForPage(QStringLiteral("appsPage"));
}

bool StationOperator::showing(const QString &part) const
{
    // Same scope as tap, but this looks once, matches part of a text and also accepts disabled
    // buttons.
    QWidget *scope = overlays()->topDialog() ? overlays()->topDialog() : top();
    for (QLabel *line : scope->findChildren<QLabel *>())
        if (line->isVisible() && line->text().contains(part))
            return true;
    for (QAbstractButton *button : scope->findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text().contains(part))
            return true;
    return false;
}

bool StationOperator::signedIn()
{
    if (!m_app) {
        m_app = std::make_unique<QuillonStationApp>(m_station, QStringLiteral("Quillon-Station"));
        m_app->resize(1280, 800);
        m_app->show();
        // The approval below sends the app code, so it must exist by then, and upkeep must report
        // that it is listening.
        if (!QTest::qWaitFor(
                [&] {
                    return m_app->findChild<LoginPage *>() && !m_app->upkeep().appCode().isEmpty()
                        && m_app->upkeep().isListening();
                },
                30000))
            return false;
    }
    // An app that is already past the login page skips the approval. If the simulator does not
    // answer, request throws instead of this returning false.
    if (navigator()->currentRoute() == QLatin1String("loginPage")) {
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/approve"),
                      {{"appCode", m_app->upkeep().appCode().toStdString()}, {"email", E2eSite::operatorEmail.toStdString()}},
                      &status);
        if (status != 200)
            return false;
    }
    // After an approval the first wait covers the change to the apps page. An app left on another
    // page by earlier steps uses up that whole wait, and then backHome takes it back.
    return waitForPage(QStringLiteral("appsPage")) || backHome();
}

QString StationOperator::where() const
{
    return navigator()->routeNames().join(QLatin1String(" > ")) + QLatin1String(" | banner: ")
        + overlays()->visibleBannerText();
}

QString StationOperator::walk(const QStringList &steps)
{
    for (const QString &step : steps) {
        // "camera:700001" gives how "camera" and what "700001"; further colons stay in what. The
        // walk ends at the first failing step and returns it with the current place. A scan step
        // cannot fail here: a wrong page shows only at a later step or in the caller's check.
        const QString how = step.section(QLatin1Char(':'), 0, 0);
        const QString what = step.section(QLatin1Char(':'), 1);
        if (how == QLatin1String("scan"))
            scan(what);
        else if (how == QLatin1String("camera") && !scanOnScannerPage(what))
            return step + QLatin1String(": no scanner page: ") + where();
        else if (how == QLatin1String("tap") && !tap(what))
            return step + QLatin1String(" not found: ") + where();
    }
    return {};
}

QList<TourStop> demoTourStops()
{
    // name and route are read as Latin-1 and shows as UTF-8, so text with other characters belongs
    // in shows.
    const auto stop = [](const char *name, const QStringList &steps, const char *route, const char *shows) {
        return TourStop{QString::fromLatin1(name), steps, QString::fromLatin1(route), QString::fromUtf8(shows)};
    };
    // Stops spell out their whole path instead of continuing from the one before: "bin labels"
    // repeats the three taps of "bins" and adds a fourth. Order still matters for PressProxy,
    // whose settings button "json editor" needs after "proxy settings" has tapped install.
    return {
        stop("apps", {}, "appsPage", "Scanner"),
        stop("scan", {"tap:Scan"}, "scannerPage", "Scan Qr or barcode"),
        stop("several matches", {"scan:12345"}, "checkBarcodeOrQrCodePage", "Choose entity"),
        stop("press sheet", {"scan:10001"}, "singleOperationPage", "printing front"),
        stop("uv coater", {"scan:10003"}, "uvCoaterPage", "Choose path to save uv files"),
        stop("product box", {"scan:PB20012", "tap:Update"}, "updateProductBoxPage", "Change Box"),
        stop("boxing", {"scan:10002"}, "pressSheetBoxingPage", "RUSH"),
        stop("lot", {"scan:10002", "tap:boxingEntry"}, "packerItemInfoPage", "Scan Box To Create Product Box"),
        stop("phantom boxes", {"scan:L"}, "phantomBoxPage", "L-1"),
        stop("binning in", {"scan:PB20001", "tap:binning A12"}, "binningInPage", "Scan bin"),
        stop("binning out", {"scan:SG30002"}, "binningOutPage", "Scan boxes"),
        stop("bin", {"scan:SG30001"}, "binInfoPage", "Related bins:"),
        stop("binning menu", {"tap:Binning"}, "binningMenuPage", "Shipping Boxes In Bins"),
        stop("aisles", {"tap:Binning", "tap:Bins"}, "aisleListPage", "C"),
        stop("bins", {"tap:Binning", "tap:Bins", "tap:A"}, "binsListPage", "Print labels for A"),
        stop("bin labels", {"tap:Binning", "tap:Bins", "tap:A", "tap:Print labels for A"}, "printingPage", "Save as PDF"),
        stop("bins in use", {"tap:Binning", "tap:Shipping Boxes In Bins"}, "shipGroupsListPage", "A13"),
        stop("inventory", {"tap:Binning", "tap:Inventory"}, "nonPrintableProductListPage", ""),
        stop("ship boxes", {"tap:Shipping"}, "shipGroupsListPage", "SB30003"),
        stop("shipping", {"scan:SG30003"}, "shippingMenuPage", "Print Shipping Label"),
        stop("ship box update", {"scan:SG30003", "tap:Update"}, "updateShipGroupPage", "Update weight"),
        stop("tag", {"scan:TG70000116"}, "tagInfoPage", "Tag TG70000116, box type: M"),
        stop("tables", {"tap:Tables"}, "packerTablesListPage", "PT-B"),
        stop("table", {"tap:Tables", "tap:PT-A"}, "packerTableInfoPage", "Order: 5010"),
        stop("labels", {"tap:Labels"}, "labelsMenuPage", "Assign Tags"),
        stop("box names", {"tap:Labels", "tap:Print Box Name"}, "boxListPage", "Small"),
        stop("label text", {"tap:Labels", "tap:Create Label"}, "labelsCreatorPage", ""),
        stop("tag sheets", {"tap:Labels", "tap:Print Box Tags", "camera:S"}, "chooseSheetsCountPage", "Print 120 tags"),
        stop("unknown box", {"tap:Labels", "tap:Print Box Tags", "camera:799999"}, "chooseBoxTypePage", "Skip"),
        stop("assign", {"tap:Labels", "tap:Assign Tags", "camera:700001"}, "assignBoxPage", "Assign"),
        stop("filled sheet", {"tap:Labels", "tap:Assign Tags", "camera:700002", "tap:Show Filled Sheet"},
             "assignTagsListPage", "TG70000230"),
        stop("printers", {"tap:appsPrinterQr"}, "printersListPage", "Zebra1"),
        stop("order items", {"tap:Binning", "tap:Inventory", "tap:productButton"}, "orderItemsListPage", ""),
        // Installed once, kept for the stops after it.
        stop("proxy settings", {"tap:PressProxy > installButton"}, "proxySettingsPage", "HP DFE/Ricoh Fiery"),
        stop("json editor", {"tap:PressProxy > settingsButton", "tap:Json Editor"}, "jsonEditorPage", ""),
        stop("station status", {"tap:Station status"}, "stationStatusPage", "Check now"),
        stop("scan journal", {"tap:journalButton"}, "scanJournalPage", "Print jobs"),
    };
}
