// The packer tables pages against the site simulator: the tables list, table PT-A end to end (stale
// lot taken off, a held item, an unreadable lot, an order's lots put into one phantom box) and table
// PT-B, which the service forgets with its last lot.
#include "await_task.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/api/kelvane/product_table_api.h"
#include "core/station/network_clients.h"
#include "ui/packing/packer_table_info_page.h"
#include "ui/packing/packer_tables_list_page.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "test_main.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Keeps the table's order. The tests use it to see whether a lot is still on the table as the
// service reports it.
QStringList lotIds(const ProductTable &table)
{
    QStringList ids;
    for (const ProductItem &item : table.items)
        ids << item.id;
    return ids;
}

// Searches the widget's whole subtree, so passing a card limits the result to that card. Nothing
// found gives an empty list, which is why callers read the first entry with value(0): that yields
// an empty string where at(0) would be out of range.
QStringList texts(QWidget *widget, const QString &objectName)
{
    QStringList lines;
    for (const QLabel *label : widget->findChildren<QLabel *>(objectName))
        lines << label->text();
    return lines;
}

} // namespace

class TestPackerTablesPages : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;
    // Bound to a member of m_site, so it has to stay declared after it.
    SiteSim &m_sim = m_site.sim;

    // Reads the table from the service on every call, independent of what the page shows. Inside a
    // QTRY macro it is therefore fetched again on each poll until the expected change has arrived.
    ProductTable siteTable(const QString &name)
    {
        return awaitTask(m_site.clients().productTableApi().fetchProductTable(name));
    }

    /// Whether the simulator's log sink received a line containing `part`.
    bool logged(const QString &part) { return m_sim.logged(part); }

    // The page receives the table as it was read just before opening, and gets it as its argument.
    // Callers check the returned pointer before they use it.
    PackerTableInfoPage *openTable(StationWindow &station, const QString &name)
    {
        return m_site.open<PackerTableInfoPage>(station, QStringLiteral("packerTableInfoPage"),
                                                QVariant::fromValue(siteTable(name)));
    }

private Q_SLOTS:
    void initTestCase() { m_site.start(); }

    void init()
    {
        // prepare() returns an empty string on success and otherwise the reason. Failing here
        // makes Qt Test skip the test function, so no test runs against a site that is not ready.
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void listsTheTables()
    {
        StationWindow station({QStringLiteral("packerTablesListPage")});
        QVERIFY(m_site.signIn(station));
        station.open(QStringLiteral("packerTablesListPage"));
        auto *page = station.page<PackerTablesListPage>();
        QVERIFY(page);
        // The names arrive from the server after the page has opened, so the buttons are read once
        // loading has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Tables"));
        QStringList names;
        for (const QPushButton *button : page->tableButtons())
            names << button->text();
        QCOMPARE(names, (QStringList{"PT-A", "PT-B"}));
        QTest::qWait(300);
        saveScreenshot(&station.window, "packer-tables");
        QTest::mouseClick(page->tableButtons().first(), Qt::LeftButton);
        QTRY_COMPARE(station.opened.size(), 1);
        QCOMPARE(station.opened.first().route, QStringLiteral("packerTableInfoPage"));
    }

    void tableShowsItsOrdersAndTakesStaleLotsOff()
    {
        StationWindow station({QStringLiteral("packerTableInfoPage")});
        PackerTableInfoPage *page = openTable(station, QStringLiteral("PT-A"));
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Table PT-A"));
        // Filled in the order of cards(), so an index found in this list also selects the matching
        // card below.
        QStringList orders;
        for (QFrame *card : page->cards())
            orders << texts(card, QStringLiteral("cardOrder")).value(0);
        // Order 5011 expires first.
        QCOMPARE(orders.first(), QStringLiteral("Order: 5011"));
        // The four are 5010, 5011, 5012 and 5013, each checked by name in this test. The
        // unreadable lot therefore has no card of its own; it appears as a separate button.
        QCOMPARE(orders.size(), 4);

        QFrame *order5010 = page->cards().at(orders.indexOf(QStringLiteral("Order: 5010")));
        // The second lot shows nothing between its number and its quantity, which leaves the wider
        // gap in the expected text.
        QCOMPARE(texts(order5010, QStringLiteral("lotLine")), (QStringList{"1. S  QTY: 120", "2.   QTY: 200"}));
        QCOMPARE(texts(order5010, QStringLiteral("cardSingle")), QStringList{"SINGLE"});
        auto *phantom = order5010->findChild<QPushButton *>(QStringLiteral("phantomBoxButton"));
        QVERIFY(phantom);
        // The quantity is the sum over the order's lots: 120 + 200 = 320.
        QCOMPARE(phantom->text(), QStringLiteral("Put 2 items in phantom box\nQTY: 320"));
        QFrame *held = page->cards().at(orders.indexOf(QStringLiteral("Order: 5012")));
        QCOMPARE(texts(held, QStringLiteral("lotStatus")), QStringList{"HOLD"});
        // An order on hold offers no phantom box, so its lots cannot be boxed from this page.
        QVERIFY(!held->findChild<QPushButton *>(QStringLiteral("phantomBoxButton")));
        QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("unreadableLot"))->text(),
                 QStringLiteral("lot-bad cannot be read\nTap to take it off the table"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "packer-table");

        // The finished order item's lot is taken off on the server, and still shown until read again.
        QVERIFY(orders.contains(QStringLiteral("Order: 5013")));
        // Nothing was clicked for this: opening the table is enough for the page to remove lot-a5.
        // The removal runs in the background, so both the table and the log are polled.
        QTRY_VERIFY_WITH_TIMEOUT(!lotIds(siteTable(QStringLiteral("PT-A"))).contains(QStringLiteral("lot-a5")), PageSite::kServerMs);
        QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("Remove from PT-A order 5013-1 QTY-40")), PageSite::kServerMs);
        QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("Table PT-A: lot lot-bad cannot be read")), PageSite::kServerMs);

        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("printTableQrButton")), Qt::LeftButton);
        QTRY_COMPARE(station.opened.size(), 1);
        QCOMPARE(station.opened.first().route, QStringLiteral("labelsCreatorPage"));
        // The table's name travels as the argument, and the labels creator page turns an argument
        // with text into a fixed, read-only label.
        QCOMPARE(station.opened.first().argument.toString(), QStringLiteral("PT-A"));
    }

    void heldItemAsksToBeRemoved()
    {
        StationWindow station({QStringLiteral("packerTableInfoPage")});
        PackerTableInfoPage *page = openTable(station, QStringLiteral("PT-A"));
        QVERIFY(page);
        // Stays null when no card shows the order, and the check after the loop then ends the test
        // before the pointer is used.
        QFrame *held = nullptr;
        for (QFrame *card : page->cards())
            if (texts(card, QStringLiteral("cardOrder")).value(0) == QLatin1String("Order: 5012"))
                held = card;
        QVERIFY(held);
        QTest::mouseClick(held->findChild<QPushButton *>(QStringLiteral("tableLot")), Qt::LeftButton);
        QTRY_COMPARE(station.dialogTitle(), QStringLiteral("Remove"));
        // The message names the order item, 5012-1, while the confirm button names just the order,
        // 5012.
        QCOMPARE(station.dialogMessage(), QStringLiteral("Removed this HOLD item 5012-1 from PT-A"));
        QCOMPARE(station.dialogOkText(), QStringLiteral("Remove 5012"));
        QVERIFY(station.answerDialog(true));
        QTRY_VERIFY_WITH_TIMEOUT(!lotIds(siteTable(QStringLiteral("PT-A"))).contains(QStringLiteral("lot-a4")), PageSite::kServerMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
        // Tapping a held lot ends in the dialog. A lot that is not on hold opens the item page
        // instead, as tableGoneWithItsLastLotClosesItsPage() shows.
        QVERIFY(station.opened.isEmpty());
    }

    // The log hears of an unreadable lot once, however often the table is read; the operator can
    // take the lot off the table.
    void anUnreadableLotIsReportedOnceAndCanBeTakenOff()
    {
        StationWindow station({QStringLiteral("packerTableInfoPage")});
        PackerTableInfoPage *page = openTable(station, QStringLiteral("PT-A"));
        QVERIFY(page);
        const QString warning = QStringLiteral("Table PT-A: lot lot-bad cannot be read");
        // The first warning has to arrive and loading has to end before the log is cleared.
        // Otherwise the first report could land in the emptied log and look like a second one.
        QTRY_VERIFY_WITH_TIMEOUT(logged(warning), PageSite::kServerMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
        m_sim.request("DELETE", QStringLiteral("/_sim/log-lines"));
        // Another removal reads the table again: the lot is still unreadable, the log is not told again.
        for (QFrame *card : page->cards())
            if (texts(card, QStringLiteral("cardOrder")).value(0) == QLatin1String("Order: 5012"))
                QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("tableLot")), Qt::LeftButton);
        QVERIFY(station.answerDialog(true));
        // Once lot-a4 is gone and the page is idle, the table has been read again with lot-bad
        // still on it, which is the case under test.
        QTRY_VERIFY_WITH_TIMEOUT(!lotIds(siteTable(QStringLiteral("PT-A"))).contains(QStringLiteral("lot-a4")), PageSite::kServerMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
        // That a line does not appear cannot be polled for, so a late warning gets a fixed time to
        // show up.
        QTest::qWait(300);
        QVERIFY(!logged(warning));

        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("unreadableLot")), Qt::LeftButton);
        QTRY_COMPARE(station.dialogTitle(), QStringLiteral("Remove"));
        QCOMPARE(station.dialogMessage(), QStringLiteral("Lot lot-bad cannot be read. Take it off PT-A?"));
        QVERIFY(station.answerDialog(true));
        QTRY_VERIFY_WITH_TIMEOUT(!lotIds(siteTable(QStringLiteral("PT-A"))).contains(QStringLiteral("lot-bad")),
                                 PageSite::kServerMs);
        // The table was read again after the removal: the lot is gone from the page.
        QTRY_VERIFY_WITH_TIMEOUT(!page->findChild<QPushButton *>(QStringLiteral("unreadableLot")), PageSite::kServerMs);
    }

    void anOrdersLotsGoIntoOnePhantomBox()
    {
        StationWindow station({QStringLiteral("packerTableInfoPage")});
        PackerTableInfoPage *page = openTable(station, QStringLiteral("PT-A"));
        QVERIFY(page);
        // Found through the order's card, because other cards may carry a button with the same
        // object name.
        QPushButton *phantom = nullptr;
        for (QFrame *card : page->cards())
            if (texts(card, QStringLiteral("cardOrder")).value(0) == QLatin1String("Order: 5010"))
                phantom = card->findChild<QPushButton *>(QStringLiteral("phantomBoxButton"));
        QVERIFY(phantom);
        QTest::mouseClick(phantom, Qt::LeftButton);
        // The scanned code becomes the label of the new phantom box, and the order's two lots
        // become its boxes, TG70000105-1 and TG70000105-2.
        QVERIFY(station.answerScanner(QStringLiteral("TG70000105")));
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("phantomBoxPage"), PageSite::kServerMs);
        // last() takes the most recent opening, since the scanner was answered on the way to this
        // page.
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("ProductBoxes TG70000105-1,TG70000105-2"));
        QCOMPARE(station.banner(), QStringLiteral("Phantom Box TG70000105 created"));
        // Both lots must be gone in the same poll. The table may lose them after the phantom box
        // page has already opened, so the check waits.
        QTRY_VERIFY_WITH_TIMEOUT(!lotIds(siteTable(QStringLiteral("PT-A"))).contains(QStringLiteral("lot-a1"))
                                     && !lotIds(siteTable(QStringLiteral("PT-A"))).contains(QStringLiteral("lot-a2")),
                                 PageSite::kServerMs);
    }

    void tableGoneWithItsLastLotClosesItsPage()
    {
        StationWindow station({QStringLiteral("packerTableInfoPage")});
        PackerTableInfoPage *page = openTable(station, QStringLiteral("PT-B"));
        QVERIFY(page);
        // PT-B's lot is not on hold, so the tap leads to the item page and no dialog appears.
        QTest::mouseClick(page->cards().first()->findChild<QPushButton *>(QStringLiteral("tableLot")), Qt::LeftButton);
        QTRY_COMPARE(station.opened.size(), 1);
        QCOMPARE(station.opened.first().route, QStringLiteral("packerItemInfoPage"));
        // Boxed up there: the lot leaves the table, and the service forgets the empty table.
        awaitTask(m_site.clients().productTableApi().removeProductTable(QStringLiteral("PT-B"), {QStringLiteral("lot-b1")}));
        // Returning from the item page makes the table page look at its table again. lot-b1 was
        // the last lot, so there is no table left to show, and the page closes with a result
        // instead of staying open empty.
        station.navigator->pop();
        QTRY_VERIFY_WITH_TIMEOUT(station.result().has_value(), PageSite::kServerMs);
        // Home is the route beneath the table page, so this confirms that the page left the stack.
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("home"));
    }
};

STATION_TEST_MAIN(TestPackerTablesPages)
#include "tst_packer_tables_pages.moc"
