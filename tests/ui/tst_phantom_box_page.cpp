// The phantom box page against the site simulator: the boxes of label "L" in number order with their
// order items, boxes moved in by scanning, codes that find nothing or a box already there, and a box
// opened and changed on its single operation page.
#include "await_task.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/api/quillon/product_boxes_api.h"
#include "core/station/network_clients.h"
#include "core/workflow/operation_entity.h"
#include "core/workflow/phantom_box_helper.h"
#include "ui/packing/phantom_box_page.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Keeps the order of the list, so comparing the result checks the numbering order as well as the
// contents.
QStringList barcodesOf(const QList<ProductBox> &boxes)
{
    QStringList barcodes;
    for (const ProductBox &box : boxes)
        barcodes << box.barcode;
    return barcodes;
}

} // namespace

class TestPhantomBoxPage : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;
    SiteSim &m_sim = m_site.sim;

    ProductBoxesApi &siteBoxes() { return m_site.clients().productBoxesApi(); }

    // Fetches the boxes one by one in the order given and does not sort them; sorting is left to
    // the page. An empty list sends no request and opens the page without boxes.
    PhantomBoxPage *openPage(StationWindow &station, const QStringList &barcodes)
    {
        QList<ProductBox> boxes;
        for (const QString &barcode : barcodes)
            boxes.append(awaitTask(siteBoxes().fetchProductBox(barcode)));
        return m_site.open<PhantomBoxPage>(station, QStringLiteral("phantomBoxPage"), QVariant::fromValue(boxes));
    }

    /// Presses "Add Product Box" and answers the scanner page with `code`.
    static bool add(StationWindow &station, PhantomBoxPage *page, const QString &code)
    {
        // The button is used without a null check, so the page has to be open. The move itself
        // runs after the scanner is answered, which is why callers poll for its outcome.
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("addProductBoxButton")), Qt::LeftButton);
        return station.answerScanner(code);
    }


private Q_SLOTS:
    void initTestCase() { m_site.start(); }

    void init()
    {
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void listsTheBoxesInNumberOrder()
    {
        StationWindow station({QStringLiteral("phantomBoxPage")});
        // Passed in the wrong order on purpose: L-1 can come first below only if the page sorts by
        // number.
        PhantomBoxPage *page = openPage(station, {QStringLiteral("L-3"), QStringLiteral("L-1")});
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Phantom Box"));
        QCOMPARE(barcodesOf(page->boxes()), (QStringList{"L-1", "L-3"}));
        // The button's accessible name holds its visible lines joined by newlines, so the whole
        // entry can be checked without finding each label.
        const QStringList lines = page->boxButtons().first()->accessibleName().split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 3), (QStringList{"L-1", "Box: M  QTY: 500", "is ready for:binning"}));
        // The exact expiry date is left open; the check stops after the first two digits of the
        // year.
        QVERIFY2(lines.at(3).startsWith(QLatin1String("Expires: 20")), qPrintable(lines.at(3)));
        auto *status = page->boxButtons().first()->findChild<QLabel *>(QStringLiteral("stepStatus"));
        // The status is also set as a property on the label, in a fixed spelling that differs from
        // the displayed "is ready for".
        QCOMPARE(status->property("status").toString(), QStringLiteral("is_ready_for"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "phantom-box");
    }

    void aPageWithoutBoxesSaysSoAndAsksNothing()
    {
        StationWindow station({QStringLiteral("phantomBoxPage")});
        PhantomBoxPage *page = openPage(station, {});
        QVERIFY(page);
        auto *none = page->findChild<QLabel *>(QStringLiteral("noBoxes"));
        QVERIFY(none && none->isVisible());
        QCOMPARE(none->text(), QStringLiteral("No boxes"));
        // With no box there is no label for a new one to join, so adding is disabled.
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("addProductBoxButton"))->isEnabled());
        QVERIFY(!page->isLoading());
        // Gives a request that should not happen time to reach the simulator. openPage() fetched
        // nothing for the empty list, so a GET recorded here would come from the page.
        QTest::qWait(100);
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("GET")), QStringList());
    }

    void plainBoxesJoinUnderTheFirstOnesLabel()
    {
        StationWindow station({QStringLiteral("phantomBoxPage")});
        PhantomBoxPage *page = openPage(station, {QStringLiteral("TG70000102")});
        QVERIFY(page);
        QVERIFY(add(station, page, QStringLiteral("PB20002")));
        // The first box had no number. It becomes TG70000102-1 when the second one joins, and the
        // scanned box takes TG70000102-2.
        QTRY_COMPARE_WITH_TIMEOUT(barcodesOf(page->boxes()), (QStringList{"TG70000102-1", "TG70000102-2"}), PageSite::kServerMs);
        QTRY_VERIFY(!page->isLoading());
        // The moved box takes the box type of the physical box it joins.
        const ProductBox moved = awaitTask(siteBoxes().fetchProductBox(QStringLiteral("TG70000102-2")));
        QCOMPARE(moved.order, 5050);
        QCOMPARE(moved.productBoxType, QStringLiteral("S"));
        // Each path carries the barcode the box had before its change, and the order matters: the
        // first box gets its number before the scanned one is moved in.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("PATCH")), (QStringList{"PATCH /quillon/lv/api/product-boxes/TG70000102",
                                         "PATCH /quillon/lv/api/product-boxes/PB20002"}));
    }

    void aBoxJoinsTheNextFreeNumber()
    {
        StationWindow station({QStringLiteral("phantomBoxPage")});
        PhantomBoxPage *page = openPage(station, {QStringLiteral("L-1"), QStringLiteral("L-3")});
        QVERIFY(page);
        QVERIFY(add(station, page, QStringLiteral("PB20001")));
        // The gap is filled first: with 1 and 3 taken the new box becomes L-2, not L-4.
        QTRY_COMPARE_WITH_TIMEOUT(barcodesOf(page->boxes()), (QStringList{"L-1", "L-2", "L-3"}), PageSite::kServerMs);
        QCOMPARE(awaitTask(siteBoxes().fetchProductBox(QStringLiteral("L-2"))).productBoxType, QStringLiteral("M"));
    }

    void codesThatMoveNothing_data()
    {
        // The last two rows differ in what is scanned: L-3 is a box on the page, while L is the
        // label its boxes share. Both count as already there.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("banner");
        QTest::addRow("nothing under the code") << "NOPE-BOX" << "Cannot find Product Box NOPE-BOX";
        QTest::addRow("a box of this physical box") << "L-3" << "Product Box L-3 is in this box already";
        QTest::addRow("this physical box's label") << "L" << "Product Box L is in this box already";
    }
    void codesThatMoveNothing()
    {
        QFETCH(QString, code);
        QFETCH(QString, banner);
        StationWindow station({QStringLiteral("phantomBoxPage")});
        PhantomBoxPage *page = openPage(station, {QStringLiteral("L-1"), QStringLiteral("L-3")});
        QVERIFY(page);
        QVERIFY(add(station, page, code));
        QTRY_COMPARE_WITH_TIMEOUT(station.banner(), banner, PageSite::kServerMs);
        QVERIFY(!page->isLoading());
        // The refusal has to come before any change, so neither the scanned box nor those on the
        // page may have been patched.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("PATCH")), QStringList());
        QCOMPARE(barcodesOf(page->boxes()), (QStringList{"L-1", "L-3"}));
    }

    void refusedMoveKeepsWhatWasMovedAndTheRetryNumbersAfresh()
    {
        StationWindow station({QStringLiteral("phantomBoxPage")});
        // The page knows 1 and 3 and would give 2 next. The update below takes that number behind
        // its back, so its view is out of date when the scan arrives.
        PhantomBoxPage *page = openPage(station, {QStringLiteral("L-1"), QStringLiteral("L-3")});
        QVERIFY(page);
        // Meanwhile another station put a box under "L-2", the number this page would give next.
        awaitTask(siteBoxes().updateProductBox(QStringLiteral("PB20002"), QStringLiteral("L-2")));
        QVERIFY(add(station, page, QStringLiteral("PB20001")));
        QTRY_VERIFY_WITH_TIMEOUT(!station.banner().isEmpty(), PageSite::kServerMs);
        QTRY_VERIFY(!page->isLoading());
        // After the refusal the page shows the same two boxes, and PB20001 can still be found
        // under its own barcode, so nothing was left half moved.
        QCOMPARE(barcodesOf(page->boxes()), (QStringList{"L-1", "L-3"}));
        QCOMPARE(awaitTask(siteBoxes().fetchProductBox(QStringLiteral("PB20001"))).barcode, QStringLiteral("PB20001"));
        QVERIFY2(station.banner().endsWith(QStringLiteral("Tap Add Product Box to try again")), qPrintable(station.banner()));
        // Trying again reads the physical box first: the box takes the next number that is free.
        QVERIFY(add(station, page, QStringLiteral("PB20001")));
        // L-2 now appears too, though this page never added it. With 1, 2 and 3 taken, the scanned
        // box gets 4.
        QTRY_COMPARE_WITH_TIMEOUT(barcodesOf(page->boxes()), (QStringList{"L-1", "L-2", "L-3", "L-4"}), PageSite::kServerMs);
        // PB20001 is item 1 of its order; the other station's L-2 is item 2.
        QCOMPARE(awaitTask(siteBoxes().fetchProductBox(QStringLiteral("L-4"))).orderItem, 1);
    }

    void tappedBoxComesBackChanged()
    {
        StationWindow station({QStringLiteral("phantomBoxPage")});
        PhantomBoxPage *page = openPage(station, {QStringLiteral("L-1"), QStringLiteral("L-3")});
        QVERIFY(page);
        // Index 1 is L-3, as the buttons follow the number order of boxes().
        QTest::mouseClick(page->boxButtons().at(1), Qt::LeftButton);
        QTRY_COMPARE(station.opened.size(), 1);
        QCOMPARE(StationWindow::describe(station.opened.first().argument), QStringLiteral("ProductBox L-3"));
        // A copy of the argument that was handed over. Editing it leaves the page's own list alone
        // until the copy is returned.
        ProductBox changed = station.opened.first().argument.value<ProductBox>();
        changed.quantity = 480;
        // Stands in for the operation page handing back its box. The test sends nothing to the
        // service, so the 480 can reach the list only through this result.
        station.navigator->pop(QVariant::fromValue(changed));
        QTRY_COMPARE(page->boxes().at(1).quantity, 480);
        // The button has to be refreshed along with the list, or the operator would still see the
        // old quantity.
        QVERIFY(page->boxButtons().at(1)->accessibleName().contains(QLatin1String("QTY: 480")));
    }
};

STATION_TEST_MAIN(TestPhantomBoxPage)
#include "tst_phantom_box_page.moc"
