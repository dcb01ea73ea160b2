// The inventory pages against the site simulator: the non-printable products of LV most urgent
// first (the mailing item left out), one product's order items with the expired one in red, and an
// item handed to the product item page, after which the products are read again.
#include "await_task.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/workflow/product_item_flow.h"
#include "ui/inventory/non_printable_product_list_page.h"
#include "ui/inventory/order_items_list_page.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Gives each button as one line: the first two lines of its accessible name, joined by " | ", so
// "Acrylic Stand" over "Total: 2" reads "Acrylic Stand | Total: 2". Further lines of the name are
// dropped, and the order is that of the buttons.
QStringList namesOf(const QList<QPushButton *> &buttons)
{
    QStringList names;
    for (const QPushButton *button : buttons)
        names << button->accessibleName().section(QLatin1Char('\n'), 0, 1).replace(QLatin1Char('\n'), QLatin1String(" | "));
    return names;
}

} // namespace

class TestInventoryPages : public QObject
{
    Q_OBJECT

private:
    SiteSim m_sim;
    // Empty when the simulator started. It is set once, before the first test, and init() turns it
    // into a failure of each test, so none runs without a server.
    QString m_simProblem;

private Q_SLOTS:
    void initTestCase()
    {
        qApp->setStyleSheet(appStyleSheet());
        m_simProblem = m_sim.start();
    }

    void init()
    {
        if (!m_simProblem.isEmpty())
            QFAIL(qPrintable(m_simProblem));
        m_sim.reset();
        // The request log starts empty, so what a test reads from serviceRequests() comes from its
        // own steps.
        m_sim.clearRequests();
    }

    void productsToOrderItemsToTheProductItemPage()
    {
        StationWindow station({QStringLiteral("nonPrintableProductListPage"), QStringLiteral("orderItemsListPage")});
        QVERIFY(m_sim.signIn(station.station, QStringLiteral("operator@quillon.test"), QStringLiteral("LV")).isEmpty());
        station.open(QStringLiteral("nonPrintableProductListPage"));
        auto *products = station.page<NonPrintableProductListPage>();
        QVERIFY(products);
        // The products arrive asynchronously; the buttons are worth reading only once loading has
        // ended.
        QTRY_VERIFY_WITH_TIMEOUT(!products->isLoading(), PageSite::kServerMs);
        QCOMPARE(products->appBar()->title(), QStringLiteral("Non Printable Product to Box"));
        // "Total: 2" counts order items, not pieces: the next page lists two of them, with
        // quantities 10 and 40.
        QCOMPARE(namesOf(products->productButtons()),
                 (QStringList{"Acrylic Stand | Total: 2", "Tote Bag | Total: 1", "Lanyard | Total: 1"}));
        const QStringList asked = m_sim.serviceRequests(QStringLiteral("GET"));
        // The whole request must match, the order of its query parameters included, since the list
        // is searched for an equal string.
        QVERIFY2(asked.contains(QStringLiteral("GET /quillon/lv/api/order-items?per_page=100&printable=false&attributes.mailing=false"
                                               "&min-quantity-to-box=1&status=valid&item-status=valid")),
                 qPrintable(asked.join(QLatin1Char('\n'))));
        saveScreenshot(&station.window, "non-printable-products");

        QTest::mouseClick(products->productButtons().first(), Qt::LeftButton);
        // There is no wait here: the list page must already be current, with its items, when the
        // click returns. Another page would make the cast give null.
        auto *items = qobject_cast<OrderItemsListPage *>(station.navigator->currentPage());
        QVERIFY(items);
        QCOMPARE(items->appBar()->title(), QStringLiteral("Acrylic Stand"));
        QCOMPARE(namesOf(items->itemButtons()), (QStringList{"5021-1 | QTY: 10", "5020-1 | QTY: 40"}));
        // A property that was never set also reads as false, so the true on the first item is what
        // shows that the mark is set at all.
        const auto expiry = [](QPushButton *button) { return button->findChild<QLabel *>(QStringLiteral("orderItemExpiry")); };
        QVERIFY(expiry(items->itemButtons().at(0))->property("expired").toBool());
        QVERIFY(!expiry(items->itemButtons().at(1))->property("expired").toBool());
        saveScreenshot(&station.window, "order-items");

        // The first load sent the same kind of GET. Without this clearing, the wait at the end
        // would be satisfied by that old request.
        m_sim.clearRequests();
        QTest::mouseClick(items->itemButtons().at(1), Qt::LeftButton);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("packerItemInfoPage"));
        // The route carries its argument as text; reading it back must give the tapped item,
        // "5020-1 | QTY: 40", as order 5020 and quantity 40.
        const auto request = ProductItemFlow::readRequest(station.opened.last().argument.toString());
        QVERIFY(request);
        QCOMPARE(request->tableName, QString());
        QCOMPARE(request->lot.order, 5020);
        QCOMPARE(request->lot.quantity, 40);
        // The list gave way to the product item page: the products are read again at once.
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim.serviceRequests(QStringLiteral("GET")).filter(QStringLiteral("/order-items?")).isEmpty(),
                                 PageSite::kServerMs);
    }

    void noProductsIsAnEmptyList()
    {
        StationWindow station({QStringLiteral("nonPrintableProductListPage")});
        QVERIFY(m_sim.signIn(station.station, QStringLiteral("operator@quillon.test"), QStringLiteral("LV")).isEmpty());
        // Planted before the page opens, because opening starts the load. The answer is a success
        // with an empty array, so the page must show no buttons and no banner.
        m_sim.request("POST", QStringLiteral("/_sim/faults"),
                      {{"path", "/quillon/lv/api/order-items"}, {"status", 200}, {"body", "[]"}});
        station.open(QStringLiteral("nonPrintableProductListPage"));
        auto *products = station.page<NonPrintableProductListPage>();
        QVERIFY(products);
        QTRY_VERIFY_WITH_TIMEOUT(!products->isLoading(), PageSite::kServerMs);
        QVERIFY(products->productButtons().isEmpty());
        QCOMPARE(station.banner(), QString());
    }
};

STATION_TEST_MAIN(TestInventoryPages)
#include "tst_inventory_pages.moc"
