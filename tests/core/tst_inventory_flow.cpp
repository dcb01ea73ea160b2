// The non-printable products list: the query as the order service gets it, products in the order of
// their most urgent item, and the lot made for one order item.
#include "core/workflow/inventory_flow.h"
#include "test_main.h"

#include <QTest>

namespace {

// Builds an order item whose quantity is ten times its order number and whose expiry is counted
// from a fixed moment, so no result depends on the clock. Negative hours lie before that moment.
OrderItem item(int order, const QString &product, int hoursLeft)
{
    OrderItem orderItem = OrderItem::placeholder(order, 1);
    orderItem.product.name = product;
    orderItem.quantity = 10 * order;
    orderItem.expiresAt = QDateTime(QDate(2026, 12, 16), QTime(12, 0)).addSecs(3600 * hoursLeft);
    return orderItem;
}

} // namespace

class TestInventoryFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void queryInItsKeyOrder()
    {
        // Comparing the encoded bytes pins the order of the keys along with their values.
        QCOMPARE(UrlBuilder::formEncode(InventoryFlow::nonPrintableQuery()),
                 QByteArray("per_page=100&printable=false&attributes.mailing=false&min-quantity-to-box=1&status=valid&item-status=valid"));
    }

    void productsInTheOrderOfTheirMostUrgentItem()
    {
        // Acrylic Stand comes first through order 4 at -24 hours, although its order 2 at 24 hours
        // is later than the Tote Bags at 6. Within the product, 4 then precedes 2.
        const QList<InventoryFlow::ProductItems> products = InventoryFlow::byProduct(
            {item(1, "Lanyard", 48), item(2, "Acrylic Stand", 24), item(3, "Tote Bag", 6), item(4, "Acrylic Stand", -24),
             item(5, "Tote Bag", 6)});
        QStringList lines;
        for (const InventoryFlow::ProductItems &product : products) {
            QStringList orders;
            for (const OrderItem &orderItem : product.second)
                orders << QString::number(orderItem.order);
            lines << product.first + QStringLiteral(": ") + orders.join(QLatin1Char(' '));
        }
        // Items of the same moment keep the server's order.
        QCOMPARE(lines, (QStringList{"Acrylic Stand: 4 2", "Tote Bag: 3 5", "Lanyard: 1"}));
        QVERIFY(InventoryFlow::byProduct({}).isEmpty());
    }

    void lotOfAWholeOrderItem()
    {
        const OrderItem orderItem = item(5020, "Acrylic Stand", 24);
        const ProductItem lot = InventoryFlow::productItemFor(orderItem);
        QCOMPARE(lot.order, 5020);
        QCOMPARE(lot.orderItem, 1);
        // The lot takes the full quantity of the order item, 10 * 5020.
        QCOMPARE(lot.quantity, 50200);
        QCOMPARE(lot.expiresAt, orderItem.expiresAt);
        // What the order item does not supply stays empty, zero or false in the new lot.
        QVERIFY(lot.id.isEmpty() && lot.boxType.isEmpty() && lot.positions.isEmpty());
        QCOMPARE(lot.pressSheetId, 0);
        QVERIFY(!lot.isComponent && !lot.isRush && !lot.isSingle);
    }
};

STATION_TEST_GUILESS_MAIN(TestInventoryFlow)
#include "tst_inventory_flow.moc"
