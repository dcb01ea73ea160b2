// The product item page against the site simulator: a lot of press sheet 10002 boxed under a tag,
// the wrong-box-type question, labels already in use (phantom boxes), a packer table's lot taken
// off its table, a component lot, and the quantity spin box.
#include "await_task.h"
#include "log_listener.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/api/kelvane/product_table_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/station/network_clients.h"
#include "core/workflow/press_sheet_boxing.h"
#include "ui/packing/product_item_page.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "key_typing.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// A missing label yields a marker such as "<no orderLine>" instead of a null dereference, so a
// failed QCOMPARE shows in its output which label was not on the page.
QString text(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

// Qt Test calls the private slots by itself: initTestCase() once, then init() before a test
// function, and before a single data row too. A slot ending in _data supplies the rows for the
// slot of the same name. The helpers above the slots are not slots, so they are not run as tests.
class TestProductItemPage : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of this class, so boxes made and faults set in one test would reach the
    // next without init(). Several tests box under the same tag TG70000103 and rely on finding it
    // unused.
    PageSite m_site;
    // Refers into m_site, so it must stay declared after it: members are initialised in
    // declaration order.
    SiteSim &m_sim = m_site.sim;

    /// Sheet 10002's boxing list as the site has it now.
    PressSheetBoxingFlow::BoxingList sheetBoxingList()
    {
        NetworkClients &apis = m_site.clients();
        // The flow is a local object, so its task has to finish before this function returns;
        // awaitTask() waits for the result here. Calling the helper again loads the list anew,
        // which lets a test compare the sheet before and after boxing.
        PressSheetBoxingFlow flow(apis.componentsApi(), apis.ordersApi(), apis.pressSheetItemsApi(),
                                  apis.pressSheetsApi(), apis.productBoxesApi());
        return awaitTask(flow.load(QStringLiteral("10002"), {}));
    }

    /// The lot of sheet 10002 for order item 5003-1 (positions 1 and 2, 400 pieces), as the boxing
    /// list hands it on, with the box type given.
    ProductItem sheetLot(const QString &boxType = {})
    {
        const auto list = sheetBoxingList();
        // Relies on the lot of 5003-1 being the first entry, and on the list not being empty. Once
        // positions 1 and 2 are boxed the sheet no longer offers them as a lot, so take the lot
        // before scanning a tag.
        ProductItem lot = list.entries.first().item;
        // Overwrites the type even when no argument is given, so the default is a lot without a
        // box type, whatever the list said. The lot is a copy; changing it alters nothing at the
        // site.
        lot.boxType = boxType;
        return lot;
    }

    // Signs in, then opens the page with the lot and table name packed into the request text, the
    // way the page gets them as its argument. For a lot of the sheet the tests pass the sheet
    // number "10002" as the table name, for a packer table's lot "PT-A".
    ProductItemPage *openPage(StationWindow &station, const ProductItem &lot, const QString &tableName)
    {
        // Failure is handed back as a null pointer because QVERIFY returns without a value and
        // cannot be used in a function with a result. Callers must therefore check the page before
        // they use it.
        if (!m_site.signIn(station))
            return nullptr;
        station.open(QStringLiteral("packerItemInfoPage"), ProductItemFlow::requestText(lot, tableName));
        return station.page<ProductItemPage>();
    }

    /// Presses "Scan Box …" and answers the scanner page with `code`.
    static bool scan(StationWindow &station, ProductItemPage *page, const QString &code)
    {
        // Component lots have no such button, so the lookup can come back empty; the caller then
        // gets false rather than a click on nothing. An empty `code` stands for leaving the
        // scanner without a scan.
        auto *button = page->findChild<QPushButton *>(QStringLiteral("scanBoxButton"));
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return station.answerScanner(code);
    }


private Q_SLOTS:
    void initTestCase() { m_site.start(); }

    void init()
    {
        // An empty string means the site is ready. Otherwise QFAIL in init() keeps the test
        // function from running against a site that was not prepared, and the text says why.
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void showsTheLot()
    {
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, sheetLot(), QStringLiteral("10002"));
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Product Item Info"));
        QCOMPARE(text(page, "orderLine"), QStringLiteral("Order: 5003-1"));
        QCOMPARE(text(page, "pressSheetLine"), QStringLiteral("Press Sheet Id: 10002"));
        // Just the start of the line is compared; what follows it is left open.
        QVERIFY(text(page, "expiryLine").startsWith(QLatin1String("Expires: ")));
        // The lot is neither a component nor of a fixed box type, so the component button and the
        // box type line must be absent altogether, not merely empty.
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("createComponentButton")));
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("boxTypeLine")));
        // Gives the window time to finish drawing before the picture is taken; no check depends on
        // this wait.
        QTest::qWait(300);
        saveScreenshot(&station.window, "product-item");
    }

    void quantitySpinBox_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("afterOneDown");
        // The step follows the size of the lot. A lot of 250 steps by 100, so one press down gives
        // 250 - 100 = 150; lots of 80 and 100 step by 10 and give 70 and 90. The 100 row pins that
        // exactly 100 pieces still use the small step.
        QTest::addRow("250 pieces step by 100") << 250 << 100 << 150;
        QTest::addRow("80 pieces step by 10") << 80 << 10 << 70;
        QTest::addRow("100 pieces step by 10") << 100 << 10 << 90;
    }
    void quantitySpinBox()
    {
        QFETCH(int, quantity);
        QFETCH(int, step);
        QFETCH(int, afterOneDown);
        ProductItem lot = sheetLot();
        // Changes the copy alone; the site still holds 400 pieces. The page has to take the
        // quantity from the lot it was opened with.
        lot.quantity = quantity;
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, lot, QStringLiteral("10002"));
        QVERIFY(page);
        auto *spin = page->findChild<QSpinBox *>(QStringLiteral("boxQuantity"));
        QVERIFY(spin);
        // The field starts at the full lot, which is also its upper limit. That is why the press
        // on "quantityUp" below must change nothing, while the press down after it starts from the
        // full quantity.
        QCOMPARE(spin->value(), quantity);
        QCOMPARE(spin->singleStep(), step);
        QCOMPARE(spin->minimum(), 1);
        // Never more than the lot holds.
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("quantityUp")), Qt::LeftButton);
        QCOMPARE(page->quantity(), quantity);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("quantityDown")), Qt::LeftButton);
        QCOMPARE(page->quantity(), afterOneDown);
    }

    void typedQuantityStaysInTheField()
    {
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItem lot = sheetLot();
        lot.quantity = 250;
        ProductItemPage *page = openPage(station, lot, QStringLiteral("10002"));
        QVERIFY(page);
        auto *spin = page->findChild<QSpinBox *>(QStringLiteral("boxQuantity"));
        spin->setFocus();
        // The keys are sent to the field itself, but selecting and editing behave as for a user
        // once it has the focus, which may arrive a little after setFocus().
        QTRY_COMPARE(QApplication::focusWidget(), spin);
        // Ctrl+A selects the 250 already in the field, so the digits that follow replace it
        // instead of being added to it. "\x01" is the character a keyboard delivers with Ctrl+A.
        KeyTyping::sendKey(spin, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier, KeyTyping::kPersonMs);
        KeyTyping::typeKeys(spin, QStringLiteral("120"), KeyTyping::kPersonMs, true);
        // Leaves time for a page to open by mistake; without the wait the check that none was
        // opened could pass too early.
        QTest::qWait(100);
        QCOMPARE(page->quantity(), 120);
        // The page opened by openPage() is not counted in `opened`, so an empty list means the
        // typing led nowhere else.
        QVERIFY(station.opened.isEmpty());
    }

    void lotWithBoxTypeShowsItFixed()
    {
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, sheetLot(QStringLiteral("M")), QStringLiteral("10002"));
        QVERIFY(page);
        // With a box type the quantity is not the operator's to choose: the spin box gives way to
        // a plain line with the full 400 pieces.
        QVERIFY(!page->findChild<QSpinBox *>(QStringLiteral("boxQuantity")));
        QCOMPARE(text(page, "quantityLine"), QStringLiteral("Quantity: 400"));
        QCOMPARE(text(page, "boxTypeLine"), QStringLiteral("Box Type: M"));
    }

    void tagBoxesTheLotAndOpensTheNewBox_data()
    {
        QTest::addColumn<QString>("lotBoxType");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("boxType");
        // An empty lot type means no preference, so the box ends up with type S from the tag and
        // no question is asked. In the second row lot and tag agree on M, which also goes through
        // without a dialog.
        QTest::addRow("lot without type takes the tag's") << "" << "TG70000101" << "S";
        QTest::addRow("same type as the tag") << "M" << "TG70000116" << "M";
    }
    void tagBoxesTheLotAndOpensTheNewBox()
    {
        QFETCH(QString, lotBoxType);
        QFETCH(QString, tag);
        QFETCH(QString, boxType);
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, sheetLot(lotBoxType), QStringLiteral("10002"));
        QVERIFY(page);
        QVERIFY(scan(station, page, tag));
        // Two pages are expected because the scanner page counts as the first and the new box's
        // page as the second. Tests that press the component button see no scanner and wait for
        // one.
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 2, PageSite::kServerMs);
        QCOMPARE(station.opened.last().route, QStringLiteral("singleOperationPage"));
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("ProductBox ") + tag);
        QCOMPARE(station.navigator->routeNames().last(), QStringLiteral("singleOperationPage"));
        QVERIFY2(station.banner().startsWith(QStringLiteral("ProductBox %1 qty-400 created").arg(tag)), qPrintable(station.banner()));

        // Reads the box back from the service, so the check covers what was stored and not just
        // what the page reported.
        const ProductBox box = awaitTask(m_site.clients().productBoxesApi().fetchProductBox(tag));
        QCOMPARE(box.productBoxType, boxType);
        QCOMPARE(box.quantity, 400);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(box.pressSheetItems, (QList<int>{1, 2}));
        // The positions are boxed: the sheet no longer lists them as a lot.
        const auto list = sheetBoxingList();
        // A boxed entry for the same order item may well remain in the list, so the lambda looks
        // for unboxed ones alone.
        QVERIFY(std::none_of(list.entries.begin(), list.entries.end(), [](const BoxingEntry &entry) {
            return !entry.isBoxed() && entry.item.order == 5003 && entry.item.orderItem == 1;
        }));
    }

    void wrongBoxTypeAsksFirst_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("logLine");
        // Both rows scan a tag of type S for a lot of type M and get the same question; they
        // differ in the answer. The refusal is logged as well as the consent, so a log line is
        // expected either way.
        QTest::addRow("cancel") << false << "Cancel to create box with wrong box type S instead M";
        QTest::addRow("create anyway") << true << "Box press sheet 10002 positions [1, 2] to wrong box type S instead M";
    }
    void wrongBoxTypeAsksFirst()
    {
        QFETCH(bool, create);
        QFETCH(QString, logLine);
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, sheetLot(QStringLiteral("M")), QStringLiteral("10002"));
        QVERIFY(page);
        // Has to be listening before the scan, or a line written early could be missed. It is
        // declared after the station whose paper trail it reads, so it is also destroyed first.
        LogListener log(station.station.paperTrail());
        QVERIFY(scan(station, page, QStringLiteral("TG70000101")));
        QTRY_COMPARE_WITH_TIMEOUT(station.dialogTitle(), QStringLiteral("Wrong Box"), PageSite::kServerMs);
        QCOMPARE(station.dialogMessage(), QStringLiteral("Do you want to create product box with wrong box type: S"));
        QCOMPARE(station.dialogOkText(), QStringLiteral("Create S"));
        QVERIFY(station.answerDialog(create));
        QVERIFY(log.waitForMessage(logLine));
        if (create) {
            QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 2, PageSite::kServerMs);
            QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("ProductBox TG70000101"));
        } else {
            // Wait until the page is idle before looking at the requests; a POST sent late would
            // otherwise slip past the check.
            QTRY_VERIFY(!page->isLoading());
            QCOMPARE(m_sim.serviceRequests(QStringLiteral("POST")), QStringList());
            // The one page counted here is the scanner; no box page followed.
            QCOMPARE(station.opened.size(), 1);
        }
    }

    void labelInUseAddsAPhantomBox_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("boxesAfter");
        QTest::addColumn<QString>("newBox");
        // A plain box becomes the first phantom box, the lot's box the second, of the plain box's type.
        QTest::addRow("plain box") << "TG70000102" << "Do you want to add this product to exist box S: TG70000102 "
                                   << QStringList{"TG70000102-1", "TG70000102-2"} << "TG70000102-2";
        // L-1 and L-3 are taken beforehand, so the new box fills the free number and becomes L-2,
        // not L-4.
        QTest::addRow("gap in the phantom numbers") << "L" << "Do you want to add this product to exist box M: L "
                                                    << QStringList{"L-1", "L-2", "L-3"} << "L-2";
    }
    void labelInUseAddsAPhantomBox()
    {
        QFETCH(QString, label);
        QFETCH(QString, message);
        QFETCH(QStringList, boxesAfter);
        QFETCH(QString, newBox);
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        // The lot asks for another type: joining a physical box takes that box's type all the same.
        ProductItemPage *page = openPage(station, sheetLot(QStringLiteral("L")), QStringLiteral("10002"));
        QVERIFY(page);
        QVERIFY(scan(station, page, label));
        QTRY_COMPARE_WITH_TIMEOUT(station.dialogTitle(), QStringLiteral("Add to Phantom Box"), PageSite::kServerMs);
        QCOMPARE(station.dialogMessage(), message);
        QCOMPARE(station.dialogOkText(), QStringLiteral("Add to ") + label);
        QVERIFY(station.answerDialog(true));
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 2, PageSite::kServerMs);
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("ProductBox ") + newBox);

        // Searching for the label plus "-" finds the phantom boxes and leaves out the bare label
        // and longer labels that merely begin the same way. The result is sorted since no order is
        // assumed; `boxesAfter` is written in sorted order to match.
        QStringList barcodes;
        for (const ProductBox &box : awaitTask(m_site.clients().productBoxesApi().searchProductBoxes(
                 {{QStringLiteral("barcode-starts-with"), label + QLatin1Char('-')}})))
            barcodes << box.barcode;
        barcodes.sort();
        QCOMPARE(barcodes, boxesAfter);
        // Compares the new box with the first phantom box instead of a fixed letter. For label "L"
        // the dialog names type M, so the box must be M although the lot was opened with type L.
        const ProductBox created = awaitTask(m_site.clients().productBoxesApi().fetchProductBox(newBox));
        QCOMPARE(created.productBoxType,
                 awaitTask(m_site.clients().productBoxesApi().fetchProductBox(boxesAfter.first())).productBoxType);
    }

    void cancellingThePhantomQuestionMakesNothing()
    {
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, sheetLot(), QStringLiteral("10002"));
        QVERIFY(page);
        // "L" is a label already in use, so the question comes up; a fresh tag would box this lot
        // straight away.
        QVERIFY(scan(station, page, QStringLiteral("L")));
        QTRY_COMPARE_WITH_TIMEOUT(station.dialogTitle(), QStringLiteral("Add to Phantom Box"), PageSite::kServerMs);
        QVERIFY(station.answerDialog(false));
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("POST")), QStringList());
        // The item page must still be on top, so the operator can scan another label for the same
        // lot.
        QCOMPARE(station.navigator->routeNames().last(), QStringLiteral("packerItemInfoPage"));
    }

    void leavingTheScannerDoesNothing()
    {
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, sheetLot(), QStringLiteral("10002"));
        QVERIFY(page);
        // Forgets the requests made for signing in and opening the page, so those listed below
        // came after this point.
        m_sim.clearRequests();
        QVERIFY(scan(station, page, QString()));
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
        // unwanted request time to show up.
        QTest::qWait(100);
        QVERIFY(!page->isLoading());
        // The preview picture may still be on its way; no service is asked anything.
        for (const QString &line : m_sim.serviceRequests())
            QVERIFY2(line.startsWith(QLatin1String("GET /files/")), qPrintable(line));
    }

    void packerTableLotIsTakenOffItsTable()
    {
        ProductTableApi &tables = m_site.clients().productTableApi();
        const ProductTable table = awaitTask(tables.fetchProductTable(QStringLiteral("PT-A")));
        const ProductItem lot = table.items.first();
        // Pins the simulator's data: the last check looks for this id, and would pass without
        // meaning if the first lot were another one.
        QCOMPARE(lot.id, QStringLiteral("lot-a1"));
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, lot, QStringLiteral("PT-A"));
        QVERIFY(page);
        QVERIFY(scan(station, page, QStringLiteral("TG70000103")));
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 2, PageSite::kServerMs);
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("ProductBox TG70000103"));
        // Fetches the table again, since the copy read at the start still contains the lot. Other
        // lots may stay; what counts is that lot-a1 is gone.
        for (const ProductItem &item : awaitTask(tables.fetchProductTable(QStringLiteral("PT-A"))).items)
            QVERIFY2(item.id != QLatin1String("lot-a1"), "the boxed lot is still on its table");
    }

    // A lot of a box type meets a tag that has none: nothing is made and the operator is told.
    void tagWithoutBoxTypeMakesNothing()
    {
        // The lot needs type M here: there is then something to compare with the tag, whose
        // missing type stops the boxing before any POST.
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, sheetLot(QStringLiteral("M")), QStringLiteral("10002"));
        QVERIFY(page);
        m_sim.clearRequests();
        QVERIFY(scan(station, page, QStringLiteral("TG70000120")));
        QTRY_COMPARE_WITH_TIMEOUT(station.banner(), QStringLiteral("Tag TG70000120 doesn't have box type"),
                                  PageSite::kServerMs);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("POST")), QStringList());
        QCOMPARE(station.opened.size(), 1);
    }

    // A lot that came from no press sheet is boxed through its order item.
    void lotWithoutPressSheetIsBoxedByItsOrderItem()
    {
        ProductItem lot = awaitTask(m_site.clients().productTableApi().fetchProductTable(QStringLiteral("PT-A"))).items.first();
        // Clearing both the sheet number and the positions leaves the order item as the sole
        // reference, so the boxing cannot go by sheet. The other fields stay as the table gave
        // them.
        lot.pressSheetId = 0;
        lot.positions.clear();
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, lot, QStringLiteral("PT-A"));
        QVERIFY(page);
        m_sim.clearRequests();
        QVERIFY(scan(station, page, QStringLiteral("TG70000103")));
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 2, PageSite::kServerMs);
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("ProductBox TG70000103"));
        const QStringList posts = m_sim.serviceRequests(QStringLiteral("POST"));
        // The emptiness check must come first, because first() may not be called on an empty list.
        // The path shows the order, 5010, being used for the creation, and the check below rules
        // out a call through a press sheet.
        QVERIFY2(!posts.isEmpty() && posts.first().startsWith(QStringLiteral("POST /quillon/lv/api/orders/5010/")),
                 qPrintable(posts.join(QLatin1Char('\n'))));
        QVERIFY(std::none_of(posts.begin(), posts.end(),
                             [](const QString &post) { return post.contains(QLatin1String("press-sheet")); }));
        const ProductBox box = awaitTask(m_site.clients().productBoxesApi().fetchProductBox(QStringLiteral("TG70000103")));
        // With no positions to go by, the order, item and quantity of the stored box show that the
        // lot's own data was passed on: 5010-1 with its 300 pieces.
        QCOMPARE(box.order, 5010);
        QCOMPARE(box.orderItem, 1);
        QCOMPARE(box.quantity, 300);
    }

    void boxMadeButTableRefusedStillOpensTheBox()
    {
        const ProductItem lot = awaitTask(m_site.clients().productTableApi().fetchProductTable(QStringLiteral("PT-A")))
                                    .items.first();
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, lot, QStringLiteral("PT-A"));
        QVERIFY(page);
        LogListener log(station.station.paperTrail());
        // Set after the lot was read and the page opened, since the table service is needed for
        // reading PT-A. From here its paths answer 500 while the box service still works, so the
        // box is made and the removal fails. The fault is not lifted in this test; the next one
        // counts on init() for a site without it.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/kelvane/"}, {"status", 500}});
        QVERIFY(scan(station, page, QStringLiteral("TG70000103")));
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 2, PageSite::kServerMs);
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("ProductBox TG70000103"));
        // The failed removal must not hide the box, but it must leave a trace: the line names both
        // the box and the table, so someone can take the lot off by hand. QTRY_VERIFY looks again
        // for a while, as the line may come after the page opens.
        QTRY_VERIFY(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &line) {
            return line.contains(QLatin1String("TG70000103 is made, but the lot is still on table PT-A and must be removed there: "));
        }));
    }

    void boxWhoseAnswerWasLostIsFinishedNotMadeTwice()
    {
        ProductTableApi &tables = m_site.clients().productTableApi();
        const ProductItem lot = awaitTask(tables.fetchProductTable(QStringLiteral("PT-A"))).items.first();
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, lot, QStringLiteral("PT-A"));
        QVERIFY(page);
        // The server makes the box, then the connection drops before its answer.
        const QString creation = QStringLiteral("/quillon/lv/api/press-sheets/%1/create-product-box").arg(lot.pressSheetId);
        // Aimed at the creation path of this lot's sheet alone, so signing in, the tag lookup and
        // the table service go on working.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", creation.toStdString()}, {"reset", true}});
        QVERIFY(scan(station, page, QStringLiteral("TG70000103")));
        QTRY_VERIFY_WITH_TIMEOUT(station.banner().endsWith(QStringLiteral("Tap Scan Box To Create Product Box to try again")),
                                 PageSite::kServerMs);
        // Just the scanner page so far: without an answer the page cannot know the box exists, so
        // it must not open it.
        QCOMPARE(station.opened.size(), 1);

        // The same button finds the box made and finishes: off the table, its page opens; no scan.
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        // Clears the first try's creation request from the list, so the exact comparison below
        // sees what the second press alone caused.
        m_sim.clearRequests();
        // Clicks directly instead of calling scan(), which would go on to answer a scanner page.
        // None opens this time because the page still knows the tag from the first try, so the
        // count rises from 1 to 2 through the box page alone.
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("scanBoxButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 2, PageSite::kServerMs);
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("ProductBox TG70000103"));
        // The list is compared whole: one removal from the table and no second creation.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("POST")), QStringList{"POST /kelvane/api/v1/LV/table/PT-A/remove"});
        for (const ProductItem &item : awaitTask(tables.fetchProductTable(QStringLiteral("PT-A"))).items)
            QVERIFY2(item.id != QLatin1String("lot-a1"), "the boxed lot is still on its table");
    }

    void componentLotMakesComponents()
    {
        const auto list = sheetBoxingList();
        // The iterator points into `list`, which must therefore stay alive and unchanged until the
        // lot has been handed to openPage().
        const auto component = std::find_if(list.entries.begin(), list.entries.end(),
                                            [](const BoxingEntry &entry) { return !entry.isBoxed() && entry.item.isComponent; });
        QVERIFY(component != list.entries.end());
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, component->item, QStringLiteral("10002"));
        QVERIFY(page);
        // A component lot is not boxed, so the page offers its own button in place of the scan
        // button.
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("scanBoxButton")));
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("createComponentButton")), Qt::LeftButton);
        // No scanner page comes first here, so the component's page is the first and only one
        // counted.
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, PageSite::kServerMs);
        QCOMPARE(station.opened.first().route, QStringLiteral("singleOperationPage"));
        QVERIFY2(StationWindow::describe(station.opened.first().argument).startsWith(QLatin1String("Component ")),
                 qPrintable(StationWindow::describe(station.opened.first().argument)));
        QVERIFY2(station.banner().startsWith(QLatin1String("Component ")), qPrintable(station.banner()));
        // A lot of a press sheet lies on no table: nothing is asked of the table service.
        for (const QString &line : m_sim.serviceRequests())
            QVERIFY2(!line.contains(QLatin1String("/kelvane/")), qPrintable(line));
    }

    void componentsOfAFailedTryAreKeptAndNotMadeAgain()
    {
        const auto list = sheetBoxingList();
        const auto component = std::find_if(list.entries.begin(), list.entries.end(),
                                            [](const BoxingEntry &entry) { return !entry.isBoxed() && entry.item.isComponent; });
        QVERIFY(component != list.entries.end());
        // A lot over two positions of sheet 10002: its own (4), and 3.
        ProductItem lot = component->item;
        // The order matters: position 4 goes first and succeeds, then 3 runs into the fault. That
        // gives "1 of 2 positions" in the banner; with 3 first, the failure would come before
        // anything was kept.
        lot.positions = {4, 3};
        StationWindow station({QStringLiteral("packerItemInfoPage")});
        ProductItemPage *page = openPage(station, lot, QStringLiteral("10002"));
        QVERIFY(page);
        // Position 3's components are made, then the connection drops before the answer.
        m_sim.request("POST", QStringLiteral("/_sim/faults"),
                      {{"path", "/quillon/lv/api/press-sheets/10002/position/3/create-components"}, {"reset", true}});
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("createComponentButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(station.banner().startsWith(QStringLiteral("Components made for 1 of 2 positions, kept for the next try: ")),
                                 PageSite::kServerMs);
        QVERIFY2(station.banner().endsWith(QStringLiteral("Tap Create Component to try again")), qPrintable(station.banner()));
        // Half a lot opens no page, even though one position has its components.
        QVERIFY(station.opened.isEmpty());

        // The same button finds position 3's components on the sheet and asks for nothing again.
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        // Drops the first try's requests, so the empty POST list at the end speaks for the second
        // press alone.
        m_sim.clearRequests();
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("createComponentButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, PageSite::kServerMs);
        QCOMPARE(StationWindow::describe(station.opened.first().argument), QStringLiteral("Component C10002-4"));
        // Neither position is asked for again: the components of 4 were kept by the page, and
        // those of 3 are found on the sheet. A POST here would mean duplicate components.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("POST")), QStringList());
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated moc code has to be included in
// this same source, after the declaration.
STATION_TEST_MAIN(TestProductItemPage)
#include "tst_product_item_page.moc"
