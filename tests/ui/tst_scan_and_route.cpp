/*
 * Scans codes in a station window and checks where each scan ends: on a page, on a message, or
 * back home. A simulated site answers the lookups, and tests post faults to it to delay, refuse or
 * replace chosen answers. Each test opens its own signed-in window, scans, waits for the
 * navigator, banner or dialog to settle, and then often compares the requests the site received.
 * The simulator is shared by the whole class, so it is reset before each test row. Faults have to
 * be posted before the scan whose lookups they should affect.
 */
#include "await_task.h"
#include "log_listener.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"
#include "test_broker.h"

#include "await_task.h"
#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/data/transition.h"
#include "core/station/scan_journal.h"
#include "core/api/kelvane/product_table_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/api/wexley/wexley_api.h"
#include "core/data/basket.h"
#include "core/data/bin.h"
#include "core/data/product_table.h"
#include "core/data/tag.h"
#include "core/messaging/amqp_client.h"
#include "core/platform/platform.h"
#include "ui/scan/check_barcode_or_qr_code_page.h"
#include "ui/scan/scanner_page.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace {

/// Where QUILLON_SCREENSHOT_DIR is set, keeps a picture of the window for a person to look at.
using json = nlohmann::ordered_json;

/// The station window with the scan routes real; every other route records what it was opened with.
class ScanWindow : public StationWindow
{
public:
    // Both pages have to be real, because a scan without a code sends the scan page on to the
    // scanner page, and several tests follow that path.
    ScanWindow() : StationWindow({QStringLiteral("checkBarcodeOrQrCodePage"), QStringLiteral("scannerPage")})
    {
        // What the notes written on a camera read name.
        station.appSettings().appName = QStringLiteral("Quillon-Station");
        // The note check expects the text "Quillon-Station (1.4.2)", so changing the name or the
        // version here means changing that expectation too.
        station.appSettings().version = QStringLiteral("1.4.2");
    }

    // An empty code is allowed: the scan page then opens the scanner page to get one.
    void scan(const QString &code) { open(QStringLiteral("checkBarcodeOrQrCodePage"), code); }
    // Can be null once the scan page has gone, so code that polls while the page may close has to
    // check the pointer first.
    CheckBarcodeOrQrCodePage *scanPage() const { return page<CheckBarcodeOrQrCodePage>(); }
};

// Builds a code of exactly the given length that matches nothing. It has no leading digits, so no
// press sheet is looked up for it. For 200 the result is "NOPE" followed by 196 times "x".
QString code(int length)
{
    QString text = QStringLiteral("NOPE");
    while (text.size() < length)
        text += QLatin1Char('x');
    // The padding loop only lengthens the text; the cut matters for lengths below four, where
    // code(2) gives "NO".
    return text.left(length);
}

} // namespace

// Qt Test runs init() before each data row, so a row starts with a simulator free of the previous
// row's faults and request log. The windows are locals of the test functions and go when the
// function returns, also when a failed check returns early.
class TestScanAndRoute : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase() and used by all the tests, so whatever one of them changes
    // here stays until init() runs again.
    SiteSim m_sim;
    // Empty when the simulator started. Otherwise it holds the reason, which init() reports for
    // each test row in place of running it.
    QString m_simProblem;

    /// Signs the window's station in to the simulator's LV site; "" on success, otherwise why not.
    QString signIn(ScanWindow &window)
    {
        // The site chosen here shows up in the expected values: "lv" and "LV" in the request
        // paths, and "LV" as the location sent to another station.
        return m_sim.signIn(window.station, QStringLiteral("operator@quillon.test"), QStringLiteral("LV"));
    }

    // Gives the service requests as "METHOD path" lines in the order the simulator lists them. The
    // filter keeps that order, which matters to tests that look at the first line or split the
    // list into stages.
    QStringList requests()
    {
        QStringList lines = m_sim.serviceRequests();
        // Notes are fire-and-forget and may arrive at any time; the lookups are what is compared.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString &line) { return line.endsWith(QLatin1String("/notes")); }),
                    lines.end());
        return lines;
    }

private Q_SLOTS:
    // The style goes on before a window exists. The check that the choice buttons are at least 64
    // pixels high depends on it.
    void initTestCase()
    {
        // Pages are sized by the station's stylesheet (touch-sized buttons, large type).
        applyStationStyle(*qApp);
        m_simProblem = m_sim.start();
    }

    void init()
    {
        // A failure in init() makes Qt Test skip the test body, so nothing tries to sign in to a
        // simulator that is not running.
        if (!m_simProblem.isEmpty())
            QFAIL(qPrintable(m_simProblem));
        m_sim.reset();
        // Several tests leave their faults in place when they end. Without this a 401 or a delay
        // posted by one row would also hit the next one.
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        // Cleared last, so that nothing the calls above may have left in the log counts as a
        // lookup of the test.
        m_sim.clearRequests();
    }

    void routesEveryKindOfHit_data();
    void routesEveryKindOfHit();
    void codeThatMatchesNothingAsksEveryStage();
    void laterStagesAreAskedTogetherAndWeighedInOrder_data();
    void laterStagesAreAskedTogetherAndWeighedInOrder();
    void pagePushedOverTheScanSurvivesItsOutcome_data();
    void pagePushedOverTheScanSurvivesItsOutcome();
    void lookupsOutliveAScanPageThatWentAtOnce();
    void lengthBoundaryBetweenEntityAndSignInCodes_data();
    void lengthBoundaryBetweenEntityAndSignInCodes();
    void linksAndEmptyCodesCloseWithoutALookup_data();
    void linksAndEmptyCodesCloseWithoutALookup();
    void authorisationFailureStopsTheScan_data();
    void authorisationFailureStopsTheScan();
    void sameCodeOnSheetAndBoxOffersAChoice_data();
    void sameCodeOnSheetAndBoxOffersAChoice();
    void codeFromTheScannerPage();
    void cameraReadIsNotedOnce();
    void signInCodeReachesTheOtherStationOverTheBroker_data();
    void signInCodeReachesTheOtherStationOverTheBroker();
    void serviceThatCannotBeAskedIsNoMiss_data();
    void serviceThatCannotBeAskedIsNoMiss();
    void shipGroupWithItsLabelStepUnderWayOpensShipping();
};

void TestScanAndRoute::routesEveryKindOfHit_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("route");
    // The argument is compared as the text StationWindow::describe() makes of it, so that sheets,
    // boxes, bins and plain numbers fit one column.
    QTest::addColumn<QString>("argument");

    QTest::addRow("sheet with open steps") << "10001" << "singleOperationPage" << "PressSheet 10001 with its positions";
    // The digits before the hyphen name the sheet: "10007-3" has to open sheet 10007, and the copy
    // number does not appear in the argument.
    QTest::addRow("sheet label with copy number") << "10007-3" << "singleOperationPage" << "PressSheet 10007 with its positions";
    // The boxing page is opened with the bare sheet number, not with the sheet itself, hence "int
    // 10002" here and "int 10006" in the next row.
    QTest::addRow("sheet with only boxing left") << "10002" << "pressSheetBoxingPage" << "int 10002";
    QTest::addRow("sheet with every step done") << "10006" << "pressSheetBoxingPage" << "int 10006";
    // The coater page takes a basket, so scanning sheet 10003 has to end with basket 801 as the
    // argument.
    QTest::addRow("sheet ready for UV coating") << "10003" << "uvCoaterPage" << "Basket 801";
    // The bare code 12345 names both a sheet and a box and makes the operator choose; with the
    // suffix the sheet opens without a question.
    QTest::addRow("sheet label -S1 beats the box") << "12345-S1" << "singleOperationPage" << "PressSheet 12345 with its positions";
    QTest::addRow("sheet label -S2 beats the box") << "12346-S2" << "singleOperationPage" << "PressSheet 12346 with its positions";
    // A group being binned leads to its bin, so this scan ends with the same page and argument as
    // scanning "A12" directly.
    QTest::addRow("ship group being binned") << "SG30001" << "binInfoPage" << "Bin A12";
    QTest::addRow("ship group being ship-boxed") << "SG30002" << "binningOutPage" << "ShipGroup SG30002";
    QTest::addRow("ship label ready") << "SG30003" << "shippingMenuPage" << "ShipGroup SG30003";
    QTest::addRow("ship label done") << "SG30004" << "shippingMenuPage" << "ShipGroup SG30004";
    QTest::addRow("group not due leaves the box") << "SB30005" << "singleOperationPage" << "ProductBox SB30005";
    QTest::addRow("product box") << "PB20001" << "singleOperationPage" << "ProductBox PB20001";
    // The value under "barcode" is what gets looked up, so the outcome equals that of the plain
    // "PB20001" row above.
    QTest::addRow("JSON-wrapped code") << R"({"barcode":"PB20001"})" << "singleOperationPage" << "ProductBox PB20001";
    // No box is called "L" itself. The lookup asks for barcodes that start with the code plus a
    // hyphen, here "L-", and finds L-1 and L-3, which open together as one argument.
    QTest::addRow("phantom boxes of a label") << "L" << "phantomBoxPage" << "ProductBoxes L-1,L-3";
    QTest::addRow("component") << "CMP40001" << "singleOperationPage" << "Component CMP40001";
    QTest::addRow("tag") << "TG70000101" << "tagInfoPage" << "Tag TG70000101";
    QTest::addRow("packer table") << "PT-A" << "packerTableInfoPage" << "ProductTable PT-A";
    QTest::addRow("bin") << "A12" << "binInfoPage" << "Bin A12";
}

void TestScanAndRoute::routesEveryKindOfHit()
{
    QFETCH(QString, code);
    QFETCH(QString, route);
    QFETCH(QString, argument);

    ScanWindow station;
    // Comparing with an empty text, where a plain true or false check would also do, puts the
    // reason for a failed sign-in into the test output.
    QCOMPARE(signIn(station), QString());
    station.scan(code);
    QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, 15000);
    QCOMPARE(station.opened.first().route, route);
    QCOMPARE(StationWindow::describe(station.opened.first().argument), argument);
    // The target took the scan page's place: Back returns to where the scan began.
    QCOMPARE(station.navigator->routeNames(), (QStringList{QStringLiteral("home"), route}));
}

void TestScanAndRoute::codeThatMatchesNothingAsksEveryStage()
{
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    station.scan(QStringLiteral("NOPE-1-2"));
    // A code that is not found closes the scan page, so the way to see the end of the scan is the
    // return to home.
    QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("home"), 15000);
    QCOMPARE(station.banner(), QStringLiteral("Cannot find 'NOPE-1-2'"));
    QVERIFY(station.opened.isEmpty());

    QStringList lines = requests();
    // Two lookups in the first stage and five in the later one. The count is checked before the
    // list is split at index 2, and it also shows that signing in adds no lines of its own.
    QCOMPARE(lines.size(), 7);
    // Each stage runs together, so its order on the wire is the network's; the later stage starts
    // once the first has answered. A code without leading digits names no press sheet, so none is
    // asked for.
    QStringList firstStage = lines.mid(0, 2);
    // Sorted because the two requests may arrive in either order; the expected list is therefore
    // written in alphabetical order.
    firstStage.sort();
    QCOMPARE(firstStage, (QStringList{QStringLiteral("GET /quillon/lv/api/product-boxes/NOPE-1-2"),
                                      QStringLiteral("GET /quillon/lv/api/ship-groups/NOPE-1-2")}));
    // Everything after the first two lines belongs to the later stage. The last path but one shows
    // the search for phantom boxes, with a hyphen added to the scanned code.
    QStringList laterStage = lines.mid(2);
    laterStage.sort();
    QCOMPARE(laterStage, (QStringList{QStringLiteral("GET /kelvane/api/v1/LV/table/NOPE-1-2"),
                                      QStringLiteral("GET /quillon/lv/api/bins/NOPE-1-2"),
                                      QStringLiteral("GET /quillon/lv/api/components/NOPE-1-2"),
                                      QStringLiteral("GET /quillon/lv/api/product-boxes?barcode-starts-with=NOPE-1-2-"),
                                      QStringLiteral("GET /varrick/api/v1/LV/getTagInfo/NOPE-1-2")}));
}

void TestScanAndRoute::laterStagesAreAskedTogetherAndWeighedInOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("refusingPath"); // a service answering 401, "" for none
    QTest::addColumn<QString>("route");
    QTest::addRow("phantom boxes, the first later stage") << "L" << "" << "phantomBoxPage";
    // Components are weighed before tags. CMP40001 is found as a component, so the 401 from the
    // tag service must have no effect on the outcome.
    QTest::addRow("a component, while the tag service refuses") << "CMP40001" << "/varrick/" << "singleOperationPage";
    QTest::addRow("a bin, while nothing refuses") << "A12" << "" << "binInfoPage";
}

// Once the first stage missed, every later lookup goes out at once; what they found is still
// weighed in the stages' order, so a later stage's refusal never stops a code an earlier one found.
void TestScanAndRoute::laterStagesAreAskedTogetherAndWeighedInOrder()
{
    QFETCH(QString, code);
    QFETCH(QString, refusingPath);
    QFETCH(QString, route);
    // The fault matches by path, so only requests to the refusing service get the 401 and the
    // sign-in below still works.
    if (!refusingPath.isEmpty())
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", refusingPath.toStdString()}, {"status", 401}});
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    station.scan(code);
    QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, 15000);
    QCOMPARE(station.opened.first().route, route);
    // A refusal that was weighed would have shown up as a dialog, as it does in the test where an
    // authorisation failure stops the scan.
    QVERIFY(station.dialogMessage().isEmpty());
    // The lookups the decision did not need were asked all the same, beside the one that decided.
    QTRY_VERIFY_WITH_TIMEOUT(requests().join(' ').contains(QStringLiteral("/quillon/lv/api/bins/") + code), 15000);
    for (const QString &later : {QStringLiteral("/quillon/lv/api/components/"), QStringLiteral("/varrick/api/v1/LV/getTagInfo/"),
                                 QStringLiteral("/kelvane/api/v1/LV/table/")})
        QVERIFY2(requests().join(' ').contains(later + code), qPrintable(requests().join('\n')));
}

void TestScanAndRoute::pagePushedOverTheScanSurvivesItsOutcome_data()
{
    QTest::addColumn<QString>("code");
    // The navigator's whole stack from bottom to top. In the found case the scan page's place in
    // the middle is taken by the target; in the other case it is dropped and two entries remain.
    QTest::addColumn<QStringList>("routes");
    QTest::addRow("found: replaced underneath") << "PB20001"
                                                << QStringList{"home", "singleOperationPage", "printingPage"};
    QTest::addRow("not found: closed underneath") << "NOPE-1-2" << QStringList{"home", "printingPage"};
}

// A print job from a phone opens its page while a scan is still looking its code up: the scan's
// outcome applies to the scan page, and the job's page stays on top for the operator.
void TestScanAndRoute::pagePushedOverTheScanSurvivesItsOutcome()
{
    QFETCH(QString, code);
    QFETCH(QStringList, routes);
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    // The delay keeps the scan undecided while the print page is pushed. Without it the lookups
    // could be answered first, and the scan page would already be gone.
    m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/"}, {"latencyMs", 1500}});
    station.scan(code);
    // Waiting for the first request proves that the scan is under way; the next check proves that
    // it has not ended yet.
    QTRY_VERIFY(!requests().isEmpty());
    QVERIFY(station.scanPage());
    // The printing page is not one of the two real routes in this window, so the bytes need not be
    // a complete document.
    [[maybe_unused]] auto job = station.navigator->push(QStringLiteral("printingPage"), QByteArray("%PDF"));

    QTRY_COMPARE_WITH_TIMEOUT(station.navigator->routeNames(), routes, 15000);
    // The list of routes alone does not show which page the operator sees, so the current page is
    // also checked by object name and for being visible.
    QCOMPARE(station.navigator->currentRoute(), QStringLiteral("printingPage"));
    QCOMPARE(station.navigator->currentPage()->objectName(), QStringLiteral("printingPage"));
    QVERIFY(station.navigator->currentPage()->isVisible());
}

void TestScanAndRoute::lookupsOutliveAScanPageThatWentAtOnce()
{
    // The lookups go out while the page is built, before it takes up their answers: a page that
    // goes before then leaves them to finish unread, and the station scans on.
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    // The answers take 300 ms, which leaves time to close the scan page while they are still
    // outstanding.
    m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/"}, {"latencyMs", 300}});
    station.scan(QStringLiteral("PB20001"));
    QVERIFY(station.scanPage());
    station.navigator->pop();
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("home"));
    // Makes sure the lookup really left the station; otherwise the wait below would prove nothing
    // about late answers.
    QTRY_VERIFY(requests().join(' ').contains(QStringLiteral("/quillon/lv/api/product-boxes/PB20001")));
    // Past the answers: the dispatcher that weighs them is still there to be resumed.
    QTest::qWait(500);
    // The 500 ms wait is longer than the 300 ms delay, so the answers have come in by now, and
    // they must not have opened a page.
    QCOMPARE(station.navigator->currentRoute(), QStringLiteral("home"));

    // The delay is removed before the same window scans again. The second scan shows that the
    // abandoned one left the station usable.
    m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
    station.scan(QStringLiteral("A12"));
    QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("binInfoPage"), 15000);
}

void TestScanAndRoute::lengthBoundaryBetweenEntityAndSignInCodes_data()
{
    // The two lengths sit on either side of the limit: 200 is the longest code treated as an
    // entity, 201 the shortest treated as a sign-in code.
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("firstRequestPath");
    QTest::addRow("200 characters are an entity code") << 200 << "/quillon/lv/api/";
    QTest::addRow("201 characters are a sign-in code") << 201 << "/wexley/api/appcode/authenticate";
}

void TestScanAndRoute::lengthBoundaryBetweenEntityAndSignInCodes()
{
    QFETCH(int, length);
    QFETCH(QString, firstRequestPath);
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    station.scan(code(length));
    // The two kinds of code fail differently. An unknown entity closes the scan page and leaves a
    // banner, while a refused sign-in code keeps the page open with a dialog and a status text.
    if (length <= 200) {
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("home"), 15000);
        QCOMPARE(station.banner(), QStringLiteral("Cannot find '") + code(length) + QLatin1Char('\''));
    } else {
        // A code nobody generated: the identity service refuses it and the scan page says so.
        QTRY_VERIFY_WITH_TIMEOUT(!station.dialogMessage().isEmpty(), 15000);
        QCOMPARE(station.dialogMessage(),
                 QStringLiteral("Auth failed: Unauthorised: Cannot authenticate: Unknown application code"));
        QCOMPARE(station.scanPage()->statusText(),
                 QStringLiteral("Unauthorised: Cannot authenticate: Unknown application code"));
        QVERIFY(!station.scanPage()->isLoading());
    }
    const QStringList lines = requests();
    QVERIFY(!lines.isEmpty());
    // Taking everything after the first space turns "GET /quillon/lv/api/..." into its path. For
    // the 200-character code either first-stage lookup may arrive first, and the expected prefix
    // fits both.
    QVERIFY2(lines.first().section(QLatin1Char(' '), 1).startsWith(firstRequestPath), qPrintable(lines.first()));
    // A sign-in code goes to the identity service alone. A second line would mean that it had also
    // been looked up as an entity.
    if (length > 200)
        QCOMPARE(lines.size(), 1);
}

void TestScanAndRoute::linksAndEmptyCodesCloseWithoutALookup_data()
{
    QTest::addColumn<QString>("code");
    // The link ends in the barcode of an existing box, which shows that a link is not searched for
    // a code inside it.
    QTest::addRow("web link") << "https://quillon.example.com/boxes/PB20001";
    QTest::addRow("other scheme") << "mailto:operator@quillon.test";
}

void TestScanAndRoute::linksAndEmptyCodesCloseWithoutALookup()
{
    QFETCH(QString, code);
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    station.scan(code);
    QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("home"), 15000);
    QVERIFY(station.opened.isEmpty());
    // The list must be empty, not just short: closing on a link happens before a single lookup
    // goes out.
    QCOMPARE(requests(), QStringList());

    // Without a code the page asks the scanner page; going back there ends the scan the same way.
    station.scan(QString());
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    QTest::mouseClick(station.navigator->currentPage()->findChild<QPushButton *>(QStringLiteral("backButton")),
                      Qt::LeftButton);
    // One press of Back leaves the scanner page and the scan page together, because a scan page
    // without a code has nothing to show.
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("home"));
    QCOMPARE(requests(), QStringList());
}

void TestScanAndRoute::authorisationFailureStopsTheScan_data()
{
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QString>("code");
    // Selects the client whose error message is expected, since that message depends on the
    // service that refused.
    QTest::addColumn<QString>("api");
    QTest::addRow("press sheet") << "/quillon/lv/api/press-sheets/" << "10001" << "pressSheets";
    QTest::addRow("tag") << "/varrick/" << "TG70000101" << "varrick";
    QTest::addRow("packer table") << "/kelvane/" << "PT-A" << "productTable";
    // SG30001 is being binned: its scan opens its bin.
    QTest::addRow("bin of a ship group being binned") << "/quillon/lv/api/bins/" << "SG30001" << "bins";
}

void TestScanAndRoute::authorisationFailureStopsTheScan()
{
    QFETCH(QString, faultPath);
    QFETCH(QString, code);
    QFETCH(QString, api);
    m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", faultPath.toStdString()}, {"status", 401}});
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    NetworkClients &clients = station.station.networkClients();
    // The expected text comes from the client itself, so the test checks which service is blamed
    // and does not fix the wording. A value that matches none of the names falls through to the
    // product table client, which is what the "productTable" row relies on.
    const QString expected = api == QLatin1String("pressSheets") ? clients.pressSheetsApi().makeAuthErrorMessage()
        : api == QLatin1String("varrick")                        ? clients.varrickApi().makeAuthErrorMessage()
        : api == QLatin1String("bins")                           ? clients.binsApi().makeAuthErrorMessage()
                                                                 : clients.productTableApi().makeAuthErrorMessage();
    station.scan(code);
    QTRY_COMPARE_WITH_TIMEOUT(station.dialogMessage(), expected, 15000);
    // Unlike a code that is not found, a refusal leaves the scan page open, with the same text in
    // its status line as in the dialog.
    QVERIFY(station.scanPage());
    QCOMPARE(station.scanPage()->statusText(), expected);
    QVERIFY(!station.scanPage()->isLoading());
    QVERIFY(station.opened.isEmpty());
    // The refused stage was asked; whatever a stage after it found is not weighed.
    QVERIFY2(requests().join(' ').contains(faultPath), qPrintable(requests().join('\n')));
}

void TestScanAndRoute::sameCodeOnSheetAndBoxOffersAChoice_data()
{
    QTest::addColumn<bool>("sameExpiry");
    QTest::addRow("the box expires later") << false;
    QTest::addRow("both expire at the same moment") << true;
}

void TestScanAndRoute::sameCodeOnSheetAndBoxOffersAChoice()
{
    QFETCH(bool, sameExpiry);
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    if (sameExpiry) {
        // The box as the site holds it, but expiring at the sheet's moment.
        NetworkClients &clients = station.station.networkClients();
        // Both are fetched from the simulator, so the box stays as the site holds it and just its
        // expiry is changed before it is sent back as a fixed answer.
        const PressSheet sheet = awaitTask(clients.pressSheetsApi().fetchPressSheet(qint64(12345)));
        ProductBox box = awaitTask(clients.productBoxesApi().fetchProductBox(QStringLiteral("12345")));
        box.expiresAt = sheet.expiresAt;
        // Receives the simulator's reply to the request that posts the fault. It is separate from
        // the "status" inside the posted body, which is the status the faked box answer will
        // carry.
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/faults"),
                      {{"path", "/quillon/lv/api/product-boxes/12345"}, {"status", 200}, {"body", box.toJson().dump()}},
                      &status);
        QCOMPARE(status, 200);
        // Reads the box back through the same client the scan uses. If writing the expiry to JSON
        // changed the moment at all, the row would no longer test a tie, so this has to hold
        // before the scan.
        QCOMPARE(awaitTask(clients.productBoxesApi().fetchProductBox(QStringLiteral("12345"))).expiresAt, sheet.expiresAt);
    }
    station.scan(QStringLiteral("12345"));
    // The expression is evaluated again on each try, and the scan page may be missing at some of
    // them, hence the null check.
    QTRY_COMPARE_WITH_TIMEOUT(station.scanPage() ? station.scanPage()->statusText() : QString(),
                              QStringLiteral("Choose entity"), 15000);
    CheckBarcodeOrQrCodePage *page = station.scanPage();
    QVERIFY(!page->isLoading());
    const QList<QPushButton *> buttons = page->findChildren<QPushButton *>(QStringLiteral("candidateButton"));
    QStringList titles;
    for (QPushButton *button : buttons)
        titles << button->accessibleName();
    // The box comes first: it expires later than the sheet, or at the same moment.
    QCOMPARE(titles, (QStringList{QStringLiteral("Product Box 12345"), QStringLiteral("Press Sheet 12345")}));
    // Laid out as tall as a finger needs once they show.
    const auto heights = [&buttons] {
        // Lists the current heights as one text, such as "64 64", so that a failure below tells
        // how tall the buttons were.
        QStringList shown;
        for (QPushButton *button : buttons)
            shown << QString::number(button->height());
        return shown.join(QLatin1Char(' '));
    };
    // The height is polled because the layout may settle after the buttons are created. An empty
    // list would pass this check, but the comparison of titles above has already shown that there
    // are two buttons.
    QTRY_VERIFY2(std::all_of(buttons.begin(), buttons.end(), [](QPushButton *button) { return button->height() >= 64; }),
                 qPrintable(heights()));
    saveScreenshot(&station.window, "scan-choose-entity");
    QVERIFY(station.opened.isEmpty());

    // Index 1 is the press sheet, by the order of titles checked above. Choosing the second entry
    // shows that the choice counts and not the order.
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, 15000);
    QCOMPARE(station.opened.first().route, QStringLiteral("singleOperationPage"));
    QCOMPARE(StationWindow::describe(station.opened.first().argument), QStringLiteral("PressSheet 12345 with its positions"));
}

void TestScanAndRoute::codeFromTheScannerPage()
{
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    station.scan(QString());
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    QWidget *scanner = station.navigator->currentPage();
    QCOMPARE(scanner->findChild<QLabel *>(QStringLiteral("scannerTitle"))->text(), QStringLiteral("Scan Qr or barcode"));
    // Typing a code by hand and sending it has to lead to the same outcome as a code passed to the
    // scan page directly: SG30002 opens the binning-out page in both cases.
    QTest::keyClicks(scanner->findChild<QLineEdit *>(QStringLiteral("manualInput")), QStringLiteral("SG30002"));
    QTest::mouseClick(scanner->findChild<QPushButton *>(QStringLiteral("manualSend")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, 15000);
    QCOMPARE(station.opened.first().route, QStringLiteral("binningOutPage"));
    // Neither the scanner page nor the scan page stays on the stack, so Back from the target leads
    // straight home.
    QCOMPARE(station.navigator->routeNames(), (QStringList{QStringLiteral("home"), QStringLiteral("binningOutPage")}));
}

void TestScanAndRoute::cameraReadIsNotedOnce()
{
    // Asks the simulator afresh on each call, so it can be polled. Each note becomes "kind entity:
    // message", and a field the note lacks becomes empty text.
    auto notes = [this] {
        QStringList lines;
        for (const auto &note : m_sim.request("GET", QStringLiteral("/_sim/notes")))
            lines << QString::fromStdString(note.value("kind", std::string()) + " " + note.value("entity", std::string())
                                            + ": " + note.value("message", std::string()));
        return lines;
    };
    {
        ScanWindow station;
        QCOMPARE(signIn(station), QString());
        // The scanner page reads the code with the camera.
        station.scan(QString());
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
        auto *scanner = station.page<ScannerPage>();
        QVERIFY(scanner);
        // The second argument says where the code came from. It is what makes this scan count as a
        // camera read and get noted.
        scanner->sendCode(QStringLiteral("L"), QStringLiteral("camera"));
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, 15000);
        // Code "L" opens two phantom boxes, L-1 and L-3, and each gets its own note. The notes are
        // sent without holding up the scan, so the page can open before they arrive.
        QTRY_COMPARE_WITH_TIMEOUT(notes().size(), 2, 15000);
    }
    {
        // The next code comes without a camera read: nothing more is noted.
        ScanWindow station;
        QCOMPARE(signIn(station), QString());
        station.scan(QStringLiteral("PB20001"));
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, 15000);
    }
    QStringList written = notes();
    QCOMPARE(written.size(), 2);
    // The two notes can arrive in either order; sorting puts L-1 before L-3. The checks below
    // compare the end of each line, which leaves the kind of note open.
    written.sort();
    QVERIFY2(written.at(0).endsWith(QStringLiteral("L-1: Scan on Quillon-Station (1.4.2) as Phantom Box")),
             qPrintable(written.join('\n')));
    QVERIFY2(written.at(1).endsWith(QStringLiteral("L-3: Scan on Quillon-Station (1.4.2) as Phantom Box")),
             qPrintable(written.join('\n')));
}

void TestScanAndRoute::signInCodeReachesTheOtherStationOverTheBroker_data()
{
    // Empty means that the simulator's identity service answers for itself. Otherwise these bytes
    // replace its answer.
    QTest::addColumn<QByteArray>("answer");
    // The site at which the message is expected, which decides the routing key the other station
    // listens on.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("firstBanner");
    // The identity service's own answer names the other station's site.
    QTest::addRow("answer naming the station's site") << QByteArray() << "QTX" << "Success";
    // An answer whose location cannot be read goes unchanged to this station's own site, and the
    // operator is told.
    QTest::addRow("location that is not a text")
        << QByteArray(R"({"success":true,"appId":"2612140205042","location":7})") << "LV" << "Cannot parse location, use LV";
    QTest::addRow("location that is an object")
        << QByteArray(R"({"success":true,"appId":"2612140205042","location":{"site":"QTX"}})") << "LV"
        << "Cannot parse location, use LV";
}

void TestScanAndRoute::signInCodeReachesTheOtherStationOverTheBroker()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, location);
    QFETCH(QString, firstBanner);
    // This test needs a running broker. When there is none the row fails with the reason and is
    // not silently passed over.
    if (const QString problem = TestBroker::unavailableReason(); !problem.isEmpty())
        QFAIL(qPrintable(problem));
    const QString exchange = QStringLiteral("quillon-mobile.events");
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    AppSettings &settings = station.station.appSettings();
    settings.rabbit = TestBroker::rabbitSettings(exchange);
    AmqpClient &bus = station.station.amqpClient();
    bus.init(settings.rabbit, QStringLiteral("LV"));

    // Another station, at QTX, shows its sign-in code.
    WexleyApi &wexley = station.station.networkClients().wexleyApi();
    // The same client plays both stations: it is switched to QTX to create the code and then
    // switched back. The location has to be restored before the scan, or this station would sign
    // in as if it were at QTX.
    const QString ownLocation = wexley.location();
    wexley.init(wexley.baseUrl(), QStringLiteral("QTX"));
    const QString signInCode = QCoro::waitFor(
        wexley.fetchApplicationCode(QStringLiteral("2612140205042"), QStringLiteral("station"), QString()));
    wexley.init(wexley.baseUrl(), ownLocation);
    // A code of 200 characters or fewer would be looked up as an entity, and the test would never
    // reach the broker.
    QVERIFY(signInCode.size() > 200);
    if (!answer.isEmpty())
        m_sim.request("POST", QStringLiteral("/_sim/faults"),
                      {{"path", "/wexley/api/appcode/authenticate"}, {"status", 200}, {"body", answer.toStdString()}});

    // The listener has to be in place before the scan. An exchange does not keep messages for
    // queues bound later, so a message sent earlier would be lost.
    RawAmqpPeer otherStation;
    otherStation.declareExchange(exchange);
    otherStation.listen(exchange, bus.sendKey(location, QStringLiteral("auth")));

    station.scan(signInCode);
    QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("home"), 15000);
    QTRY_COMPARE(station.banner(), firstBanner);

    const std::optional<RawAmqpPeer::Message> message = otherStation.next(10000);
    QVERIFY2(message, "the other station got no sign-in message");
    if (!answer.isEmpty()) {
        // A replaced answer has to arrive byte for byte, including the location that could not be
        // read, so the raw body is compared without parsing it.
        QCOMPARE(message->body, answer);
        return;
    }
    const json body = json::parse(message->body.toStdString());
    // The id the code was created with comes back in the message, next to the user who scanned it.
    QCOMPARE(body.value("appId", std::string()), std::string("2612140205042"));
    QCOMPARE(body["user"].value("email", std::string()), std::string("operator@quillon.test"));
    // The other station is moved to this operator's site.
    QCOMPARE(body.value("location", std::string()), std::string("LV"));
}

void TestScanAndRoute::serviceThatCannotBeAskedIsNoMiss_data()
{
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QString>("fault"); // the fault's key; its value is true, or the status for "status"
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("told");  // what the operator is told, "" when the scan opens `route`
    QTest::addColumn<QString>("route");

    QTest::addRow("order management answers 503") << "/quillon/lv/api/" << "status" << "PB20001"
                                                  << "Cannot check 'PB20001': the order-management server answered 503 "
                                                     "\u2014 scan again"
                                                  << "";
    QTest::addRow("tag service's answer cannot be read")
        << "/varrick/" << "malformed" << "TG70000101"
        << "Cannot check 'TG70000101': the tag service sent an answer the station cannot read \u2014 scan again" << "";
    // The text expected here stops at the opening bracket, because the detail after it is not
    // fixed by the test. The banner is therefore compared by its beginning, and its ending is
    // checked on its own.
    QTest::addRow("cutting-table service resets") << "/kelvane/" << "reset" << "PT-A"
                                                  << "Cannot check 'PT-A': the cutting-table service did not answer (" << "";
    // A service that failed does not hide what another one found.
    QTest::addRow("tag service down, the bin found") << "/varrick/" << "status" << "A12" << "" << "binInfoPage";
}

// A lookup that failed for another reason than "there is none" leaves the code unchecked: the
// operator is told which service failed and to scan again, never that the thing does not exist.
void TestScanAndRoute::serviceThatCannotBeAskedIsNoMiss()
{
    QFETCH(QString, faultPath);
    QFETCH(QString, fault);
    QFETCH(QString, code);
    QFETCH(QString, told);
    QFETCH(QString, route);
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    // Builds the fault from the row: "status" gives {"path": "/varrick/", "status": 503}, while
    // "malformed" gives {"path": "/varrick/", "malformed": true}.
    json body{{"path", faultPath.toStdString()}};
    if (fault == QLatin1String("status"))
        body["status"] = 503;
    else
        body[fault.toStdString()] = true;
    m_sim.request("POST", QStringLiteral("/_sim/faults"), body);
    station.scan(code);
    // A row with a route expects the scan to succeed despite the fault; the checks on the banner
    // and the journal below are for the rows without one.
    if (!route.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, 15000);
        QCOMPARE(station.opened.first().route, route);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("home"), 15000);
    QVERIFY(station.opened.isEmpty());
    QVERIFY2(station.banner().startsWith(told), qPrintable(station.banner()));
    QVERIFY2(station.banner().endsWith(QStringLiteral(" \u2014 scan again")), qPrintable(station.banner()));
    // The journal has to agree with what the operator saw: the scan is recorded as failed, and its
    // line is the same text as the banner.
    const ScanJournalEntry row = station.station.scanJournal().entries().first();
    QCOMPARE(row.code, code);
    QCOMPARE(row.outcome, ScanJournalEntry::Outcome::Failed);
    QCOMPARE(row.outcomeLine(), station.banner());
}

// The label step started, the label's fetch failed and the operator left the page: the group's
// scan opens its shipping page again, where the label is fetched.
void TestScanAndRoute::shipGroupWithItsLabelStepUnderWayOpensShipping()
{
    ScanWindow station;
    QCOMPARE(signIn(station), QString());
    // The step is started through the window's own signed-in client, so the simulator holds the
    // group as under way before it is scanned.
    ShipGroupsApi &groups = station.station.networkClients().shipGroupsApi();
    const ShipGroup started = awaitTask(
        groups.requestTransition(Transition{QStringLiteral("SG30007"), WorkflowAction::ship_label, TransitionEvent::start}));
    // Confirms the starting point. The routing table already covers groups whose label is ready or
    // done, and this test is about the state between them.
    QCOMPARE(started.workflowStatus(WorkflowAction::ship_label), WorkflowStatus::in_progress);

    station.scan(QStringLiteral("SG30007"));
    QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, 15000);
    QCOMPARE(station.opened.first().route, QStringLiteral("shippingMenuPage"));
    QCOMPARE(StationWindow::describe(station.opened.first().argument), QStringLiteral("ShipGroup SG30007"));
}

// The include below brings in the generated meta-object code for the test class. A Q_OBJECT class
// declared in a .cpp file needs it there, or the test does not link.
STATION_TEST_MAIN(TestScanAndRoute)
#include "tst_scan_and_route.moc"
