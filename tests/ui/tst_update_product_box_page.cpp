/*
 * Clicks and types in the product box page as an operator would, while a simulated site answers
 * its requests. One site is started for the whole run and prepared again before each case, and the
 * cases count on box P7-1 starting at quantity 250 and type M. A case makes its own station window
 * with the routes it needs, opens the page on a freshly fetched box, acts, and compares what the
 * page shows with the requests the site recorded and the box it now holds. Request records and
 * injected faults are shared state, so a case clears them at the point from which it wants to
 * count.
 */
#include "await_task.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/api/quillon/product_boxes_api.h"
#include "ui/operations/update_product_box_page.h"
#include "core/platform/platform.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "ui/shell/preview_image.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {


// A missing label yields a marker such as "<no orderLine>", so the failed comparison names the
// object that was not found instead of the test crashing on a null pointer.
QString text(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

class TestUpdateProductBoxPage : public QObject
{
    Q_OBJECT

private:
    // Must stay above m_sim: members are initialised in declaration order, and the reference below
    // binds to a part of this object.
    PageSite m_site;
    SiteSim &m_sim = m_site.sim;

    /// The box as the site holds it now.
    ProductBox serverBox(const QString &barcode)
    {
        // Asks the site and not the page, so comparing with it shows that a change was stored and
        // not merely drawn.
        return awaitTask(m_site.clients().productBoxesApi().fetchProductBox(barcode));
    }


    /// Signs the window's station in like the test's own and opens the page there with the box as
    /// the site holds it; waits until it has settled.
    UpdateProductBoxPage *openPage(StationWindow &station, const QString &barcode)
    {
        // The box is fetched first and travels to the page as the route's argument. Callers check
        // the returned pointer with QVERIFY before they use it.
        return m_site.open<UpdateProductBoxPage>(station, QStringLiteral("updateProductBoxPage"),
                                                 QVariant::fromValue(serverBox(barcode)));
    }

private Q_SLOTS:
    void initTestCase() { m_site.start(); }

    void init()
    {
        // QTest runs init() before each data row as well as each plain case, so lowering P7-1 to
        // 240 in one row does not reach the next. A failure here keeps the case itself from
        // running.
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void opensWithTheBoxAndItsOrderItem();
    void boxAboveItsOrderItemOpensUnchanged();
    // QTest pairs this with updateQuantity() by the _data suffix and runs that slot once for each
    // row added here.
    void updateQuantity_data();
    void updateQuantity();
    void changeBoxViaTag_data();
    void changeBoxViaTag();
    void unknownTagIsReported();
    void moveWhoseAnswerWasLostIsNotMadeTwice();
};

void TestUpdateProductBoxPage::opensWithTheBoxAndItsOrderItem()
{
    StationWindow station({QStringLiteral("updateProductBoxPage")});
    UpdateProductBoxPage *page = openPage(station, QStringLiteral("P7-1"));
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QStringLiteral("Update Product Box"));
    QCOMPARE(text(page, "orderLine"), QStringLiteral("Order: 5051-1 QTY: 250"));
    QCOMPARE(text(page, "boxQuantityLabel"), QStringLiteral("Box QTY: 250"));
    QCOMPARE(text(page, "boxTypeLine"), QStringLiteral("Box Type: M"));
    auto *spin = page->findChild<QSpinBox *>(QStringLiteral("boxQuantity"));
    auto *update = page->findChild<QPushButton *>(QStringLiteral("updateQuantityButton"));
    // The box already holds all 250 that its order item asks for, so there is no room upwards and,
    // with the value unchanged, nothing to update.
    QCOMPARE(spin->value(), 250);
    QCOMPARE(spin->maximum(), 250);
    QVERIFY(!update->isEnabled());

    // The order item's quantity is the ceiling, whether stepped by touch or by keys.
    auto *up = page->findChild<QPushButton *>(QStringLiteral("quantityUp"));
    auto *down = page->findChild<QPushButton *>(QStringLiteral("quantityDown"));
    QVERIFY(up->height() >= 64 && down->height() >= 64);
    // A step up at the ceiling has no effect: 250 stays 250, and the update button stays off.
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(spin->value(), 250);
    QVERIFY(!update->isEnabled());
    // One step is 10, so 250 becomes 240 here and the Down key further on makes it 230.
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(spin->value(), 240);
    QCOMPARE(page->chosenQuantity(), 240);
    QVERIFY(update->isEnabled());
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(spin->value(), 230);
    // Three steps of 10 from 230 would give 260; the ceiling stops them at 250. That is the box's
    // own quantity again, so the update button turns off.
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), 250);
    QVERIFY(!update->isEnabled());
    // Back to 240, so the screenshot below shows a changed quantity with the update button
    // enabled.
    QTest::mouseClick(down, Qt::LeftButton);

    // The preview is the order item's; a tap shows the back.
    PreviewImage *preview = page->findChild<PreviewImage *>();
    QVERIFY2(preview->url().endsWith(QLatin1String("5051-1-front.png")), qPrintable(preview->url()));
    // The address is set before the picture has been loaded, so the screenshot has to wait for the
    // image itself.
    QTRY_VERIFY_WITH_TIMEOUT(preview->hasImage(), PageSite::kServerMs);
    saveScreenshot(&station.window, "update-product-box");
    QTest::mouseClick(preview, Qt::LeftButton);
    QVERIFY2(preview->url().endsWith(QLatin1String("5051-1-back.png")), qPrintable(preview->url()));
}

// The box holds more than its order item asks for now: the page still opens on the box as it is.
void TestUpdateProductBoxPage::boxAboveItsOrderItemOpensUnchanged()
{
    // Done through the API before the page opens: the box then holds 300 while its order item
    // still asks for 250.
    awaitTask(m_site.clients().productBoxesApi().updateProductBox(QStringLiteral("P7-1"), {}, {}, 300));
    // A slow order item: what the page shows before it arrives is the box's own quantity.
    m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/orders/"}, {"latencyMs", 1500}});
    StationWindow station({QStringLiteral("updateProductBoxPage")});
    // Signs in and opens step by step because openPage() waits until the page has settled, and by
    // then the delayed order item would be in and the loading state could not be seen.
    QVERIFY(m_site.signIn(station));
    station.open(QStringLiteral("updateProductBoxPage"), QVariant::fromValue(serverBox(QStringLiteral("P7-1"))));
    auto *page = station.page<UpdateProductBoxPage>();
    QVERIFY(page);
    auto *spin = page->findChild<QSpinBox *>(QStringLiteral("boxQuantity"));
    auto *update = page->findChild<QPushButton *>(QStringLiteral("updateQuantityButton"));
    // The delay of 1500 ms keeps the page loading here, with the ceiling of 250 not yet known. A
    // spin box clamps its value to its range, so a range set too low at this point would show less
    // than 300.
    QVERIFY(page->isLoading());
    QCOMPARE(spin->value(), 300);
    QCOMPARE(page->chosenQuantity(), 300);

    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
    QCOMPARE(text(page, "orderLine"), QStringLiteral("Order: 5051-1 QTY: 250"));
    QCOMPARE(text(page, "boxQuantityLabel"), QStringLiteral("Box QTY: 300"));
    // The arrival of the ceiling must not pull 300 down to 250, or the page would offer a change
    // nobody chose.
    QCOMPARE(spin->value(), 300);
    QCOMPARE(page->chosenQuantity(), 300);
    QVERIFY(!update->isEnabled());

    // One step down lands on the most the order item takes; nothing above it can be picked again.
    auto *down = page->findChild<QPushButton *>(QStringLiteral("quantityDown"));
    auto *up = page->findChild<QPushButton *>(QStringLiteral("quantityUp"));
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(spin->value(), 250);
    QVERIFY(update->isEnabled());
    // From 250 a step up leads neither to 260 nor back to 300.
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(spin->value(), 250);
    spin->setFocus();
    // Selecting all first makes the typed digits replace the old text. 280 lies between the
    // ceiling of 250 and the box's own 300, and the chosen quantity remains 250.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QStringLiteral("280"));
    QCOMPARE(page->chosenQuantity(), 250);
    // 300 typed in full is taken although it is above the ceiling, because it is what the box
    // holds; being no change, it leaves the update button off.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QStringLiteral("300"));
    QCOMPARE(page->chosenQuantity(), 300);
    QVERIFY(!update->isEnabled());
}

void TestUpdateProductBoxPage::updateQuantity_data()
{
    // patchesSent separates two rows that both end at 250: choosing zero sends a request that
    // changes nothing, while cancelling sends none.
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("quantityAfter");
    QTest::addColumn<int>("patchesSent");
    QTest::addRow("lower to 240") << 240 << true << 240 << 1;
    // 0 is "not set" on the wire: the request goes out without a quantity and the box stays.
    QTest::addRow("zero sends no quantity") << 0 << true << 250 << 1;
    QTest::addRow("cancel keeps the box") << 200 << false << 250 << 0;
}

void TestUpdateProductBoxPage::updateQuantity()
{
    QFETCH(int, chosen);
    QFETCH(bool, confirm);
    QFETCH(int, quantityAfter);
    QFETCH(int, patchesSent);
    StationWindow station({QStringLiteral("updateProductBoxPage")});
    UpdateProductBoxPage *page = openPage(station, QStringLiteral("P7-1"));
    QVERIFY(page);
    auto *spin = page->findChild<QSpinBox *>(QStringLiteral("boxQuantity"));
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QString::number(chosen));
    QCOMPARE(page->chosenQuantity(), chosen);
    // Forgets the requests made while opening, so the PATCH list below holds just what the button
    // caused.
    m_sim.clearRequests();

    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("updateQuantityButton")), Qt::LeftButton);
    QTRY_COMPARE(station.dialogTitle(), QStringLiteral("Change quantity"));
    // The question names the old and the new quantity, for the first row "Change quantity from 250
    // to 240?".
    QCOMPARE(station.dialogMessage(), QStringLiteral("Change quantity from 250 to %1?").arg(chosen));
    QCOMPARE(station.dialogOkText(), QStringLiteral("Update to %1").arg(chosen));
    QVERIFY(station.answerDialog(confirm));
    QTRY_COMPARE(station.dialogTitle(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
    // The cancel row has no request to wait for. The others wait for the count first; the
    // comparison after it then checks method and path, so a PATCH to another box fails too.
    if (patchesSent)
        QTRY_COMPARE_WITH_TIMEOUT(m_sim.serviceRequests(QStringLiteral("PATCH")).size(), patchesSent, PageSite::kServerMs);
    QCOMPARE(m_sim.serviceRequests(QStringLiteral("PATCH")), patchesSent ? QStringList{QStringLiteral("PATCH /quillon/lv/api/product-boxes/P7-1")} : QStringList{});
    // The same quantity is checked in the page's box, on its label and on the site, since any one
    // of them could lag behind the others.
    QTRY_COMPARE(page->box().quantity, quantityAfter);
    QCOMPARE(text(page, "boxQuantityLabel"), QStringLiteral("Box QTY: %1").arg(quantityAfter));
    QCOMPARE(serverBox(QStringLiteral("P7-1")).quantity, quantityAfter);

    // Leaving the page hands its box back as the result, so whoever opened it sees the new
    // quantity, or the old 250 after a cancel.
    station.back();
    QTRY_VERIFY(station.result().has_value());
    QCOMPARE(station.result()->value<ProductBox>().quantity, quantityAfter);
}

void TestUpdateProductBoxPage::changeBoxViaTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("boxType");
    QTest::addColumn<bool>("confirm");
    QTest::addRow("into a smaller box") << "TG70000101" << "S" << true;
    // The new box is another one of the same type, so the question reads "from M to M"; the move
    // still needs a confirmation because the barcode changes.
    QTest::addRow("same type still asks") << "TG70000116" << "M" << true;
    QTest::addRow("cancel keeps the box") << "TG70000101" << "S" << false;
}

void TestUpdateProductBoxPage::changeBoxViaTag()
{
    QFETCH(QString, tag);
    QFETCH(QString, boxType);
    QFETCH(bool, confirm);
    StationWindow station({QStringLiteral("updateProductBoxPage"), QStringLiteral("scannerPage")});
    UpdateProductBoxPage *page = openPage(station, QStringLiteral("P7-1"));
    QVERIFY(page);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("changeBoxButton")), Qt::LeftButton);
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    // The scanner now lies on top, while the page stays alive beneath it and is used again once
    // the tag has been read.
    QWidget *scanner = station.currentPage();
    QCOMPARE(scanner->findChild<QLabel *>(QStringLiteral("scannerTitle"))->text(), QStringLiteral("Scan new box"));
    // What the wedge scanner types for the new box's tag.
    QTest::keyClicks(scanner, QStringLiteral("=::=") + tag + QStringLiteral(":==:"));

    // The dialog names the scanned box's type, which the tag's text does not carry, so the wait
    // allows for an answer from the site.
    QTRY_COMPARE_WITH_TIMEOUT(station.dialogTitle(), QStringLiteral("Change Box"), PageSite::kServerMs);
    QCOMPARE(station.dialogMessage(), QStringLiteral("Change box type from M to %1?").arg(boxType));
    QCOMPARE(station.dialogOkText(), QStringLiteral("Update to ") + boxType);
    QVERIFY(station.answerDialog(confirm));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
    // A confirmed move puts the page on the new box, so its barcode becomes the tag, for instance
    // TG70000101 with type S. After a cancel it is still P7-1 with type M.
    const QString barcode = confirm ? tag : QStringLiteral("P7-1");
    QTRY_COMPARE_WITH_TIMEOUT(page->box().barcode, barcode, PageSite::kServerMs);
    QCOMPARE(page->box().productBoxType, confirm ? boxType : QStringLiteral("M"));
    QCOMPARE(text(page, "boxTypeLine"), QStringLiteral("Box Type: ") + (confirm ? boxType : QStringLiteral("M")));
    QCOMPARE(serverBox(barcode).productBoxType, confirm ? boxType : QStringLiteral("M"));

    // The single operation page gets the moved box.
    station.back();
    QTRY_VERIFY(station.result().has_value());
    QCOMPARE(StationWindow::describe(*station.result()), QStringLiteral("ProductBox ") + barcode);
}

void TestUpdateProductBoxPage::unknownTagIsReported()
{
    StationWindow station({QStringLiteral("updateProductBoxPage"), QStringLiteral("scannerPage")});
    UpdateProductBoxPage *page = openPage(station, QStringLiteral("P7-1"));
    QVERIFY(page);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("changeBoxButton")), Qt::LeftButton);
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    QTest::keyClicks(station.currentPage(), QStringLiteral("=::=NO-SUCH-TAG:==:"));
    // The banner is awaited first because it marks the end of the failed lookup; the checks after
    // it need no further waiting.
    QTRY_VERIFY_WITH_TIMEOUT(!station.banner().isEmpty(), PageSite::kServerMs);
    QVERIFY(!page->isLoading());
    QCOMPARE(station.dialogTitle(), QString());
    QCOMPARE(page->box().barcode, QStringLiteral("P7-1"));
    // The record was not cleared after opening, so this also covers opening the page: neither that
    // nor the failed scan may send a PATCH.
    QCOMPARE(m_sim.serviceRequests(QStringLiteral("PATCH")), QStringList());
}

void TestUpdateProductBoxPage::moveWhoseAnswerWasLostIsNotMadeTwice()
{
    StationWindow station({QStringLiteral("updateProductBoxPage"), QStringLiteral("scannerPage")});
    UpdateProductBoxPage *page = openPage(station, QStringLiteral("P7-1"));
    QVERIFY(page);
    // Both tries go through the same steps. The scanner route is awaited before typing, because
    // the keys go to whichever page is current.
    const auto moveInto = [&](const QString &tag) {
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("changeBoxButton")), Qt::LeftButton);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
        QTest::keyClicks(station.currentPage(), QStringLiteral("=::=") + tag + QStringLiteral(":==:"));
        QTRY_COMPARE_WITH_TIMEOUT(station.dialogTitle(), QStringLiteral("Change Box"), PageSite::kServerMs);
        QVERIFY(station.answerDialog(true));
    };
    // The server moves the box, then the connection drops before its answer.
    m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/product-boxes/P7-1"}, {"reset", true}});
    moveInto(QStringLiteral("TG70000101"));
    QTRY_VERIFY2_WITH_TIMEOUT(station.banner().endsWith(QStringLiteral("Tap Change Box to try again")),
                              qPrintable(station.banner()), PageSite::kServerMs);
    // Page and site now disagree: the page still has P7-1, while the new box on the site already
    // carries the order item. The second try starts from this state.
    QCOMPARE(page->box().barcode, QStringLiteral("P7-1"));
    QCOMPARE(serverBox(QStringLiteral("TG70000101")).orderItem, page->box().orderItem);

    // Lets the second try get its answers, and drops the first try's PATCH from the record so that
    // it is not counted below.
    m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
    m_sim.clearRequests();
    moveInto(QStringLiteral("TG70000101"));
    QTRY_COMPARE_WITH_TIMEOUT(page->box().barcode, QStringLiteral("TG70000101"), PageSite::kServerMs);
    QCOMPARE(text(page, "boxTypeLine"), QStringLiteral("Box Type: S"));
    // The page reached the new box without another PATCH, so it took over the move already stored
    // on the site and did not repeat it.
    QCOMPARE(m_sim.serviceRequests(QStringLiteral("PATCH")), QStringList());
}

// The .moc include below brings in the meta-object code for the Q_OBJECT class declared in this
// source file; without it the test would not link.
STATION_TEST_MAIN(TestUpdateProductBoxPage)
#include "tst_update_product_box_page.moc"
