// A packer table's lots as its page shows them: grouped by order and sorted by expiry, brought into
// line with their order items, stale lots picked out, unreadable lots kept apart.
#include "core/workflow/packer_table_flow.h"
#include "test_main.h"

#include <QTest>

namespace {

// Fixed moments keep the expected order independent of the day the test runs.
const QDateTime kToday = QDateTime(QDate(2026, 12, 16), QTime(15, 0));
const QDateTime kTomorrow = kToday.addDays(1);

// Fields not named here keep their defaults. isSingle is one of them, and a later check relies on
// it starting out false.
ProductItem lot(const QString &id, int order, int orderItem, int quantity, const QDateTime &expires)
{
    ProductItem item;
    item.id = id;
    item.order = order;
    item.orderItem = orderItem;
    item.quantity = quantity;
    item.expiresAt = expires;
    return item;
}

// Starts from the placeholder for this order and number, then sets the quantities and marks the
// item valid by hand.
OrderItem orderItem(int order, int number, int quantity, int quantityToBox)
{
    OrderItem item = OrderItem::placeholder(order, number);
    item.quantity = quantity;
    item.quantityToBox = quantityToBox;
    item.status = EntityStatus::valid;
    return item;
}

// "order: id id …" per group.
QStringList describe(const QList<QList<ProductItem>> &groups)
{
    QStringList lines;
    for (const QList<ProductItem> &group : groups) {
        QStringList ids;
        for (const ProductItem &item : group)
            ids << item.id;
        // The order number is read from the first lot, so a group must not be empty. Order 7 with
        // lots c and a gives "7: c a".
        lines << QString::number(group.first().order) + QStringLiteral(": ") + ids.join(QLatin1Char(' '));
    }
    return lines;
}

} // namespace

class TestPackerTableFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupsByOrderSortedByExpiry()
    {
        ProductItem unreadable;
        unreadable.id = QStringLiteral("lot-bad");
        unreadable.order = unreadable.orderItem = ProductItem::undecodable;
        // The lots are deliberately out of order: a comes before c although its order item is
        // higher, and order 3 comes last.
        const QList<ProductItem> lots{lot("a", 7, 2, 10, kTomorrow), lot("b", 5, 1, 10, kToday), lot("c", 7, 1, 10, kTomorrow),
                                      unreadable, lot("d", 9, 1, 10, kTomorrow), lot("e", 3, 1, 10, kTomorrow)};
        const PackerTableFlow::Groups groups = PackerTableFlow::groupLots(lots);
        // Today's order first; the same moment by order number; lots by order item.
        QCOMPARE(describe(groups.groups), (QStringList{"5: b", "3: e", "7: c a", "9: d"}));
        QCOMPARE(groups.unreadable.size(), 1);
        QCOMPARE(groups.unreadable.first().id, QStringLiteral("lot-bad"));
        // ordersOf takes the ungrouped lots and keeps the order of first appearance: 7 is listed
        // once though two lots have it, and the unreadable lot adds nothing.
        QCOMPARE(PackerTableFlow::ordersOf(lots), (QList<int>{7, 5, 9, 3}));
    }

    void lotsFollowTheirOrderItems_data()
    {
        QTest::addColumn<int>("lotQuantity");
        QTest::addColumn<int>("itemQuantity");
        QTest::addColumn<int>("quantityToBox");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("stale");
        // The lot drops from 300 to the 120 still to box, and that equals the item's whole
        // quantity, so it counts as single.
        QTest::addRow("lowered to what is needed, the whole item") << 300 << 120 << 120 << 120 << true << false;
        // Lowered to 200, the lot covers only part of the item's 500, so it is not single.
        QTest::addRow("lowered, part of the item") << 250 << 500 << 200 << 200 << false << false;
        QTest::addRow("less than needed stays") << 100 << 400 << 300 << 100 << false << false;
        // With nothing left to box the quantity is not lowered to 0: it stays 40, and it still
        // equals the item's quantity, so single is true as well.
        QTest::addRow("nothing needed is stale") << 40 << 40 << 0 << 40 << true << true;
    }
    void lotsFollowTheirOrderItems()
    {
        QFETCH(int, lotQuantity);
        QFETCH(int, itemQuantity);
        QFETCH(int, quantityToBox);
        QFETCH(int, shown);
        QFETCH(bool, single);
        QFETCH(bool, stale);
        QList<QList<ProductItem>> groups{{lot("lot-1", 5010, 1, lotQuantity, kToday), lot("lot-2", 5010, 9, 70, kToday)}};
        // The groups are changed in place and the stale lots are returned besides. A stale lot
        // also stays in its group, which is why the checks below can read it as the first lot in
        // every row.
        const QList<ProductItem> staleLots =
            PackerTableFlow::applyOrderItems(groups, {orderItem(5010, 1, itemQuantity, quantityToBox)});
        QCOMPARE(groups.first().first().quantity, shown);
        QCOMPARE(groups.first().first().isSingle, single);
        QCOMPARE(staleLots.size(), stale ? 1 : 0);
        // A lot without an order item is left as it is.
        QCOMPARE(groups.first().last().quantity, 70);
        QVERIFY(!groups.first().last().isSingle);
    }

    void staleLine()
    {
        // The line is made of the table, order and item joined by a hyphen, and quantity; the
        // lot's own id does not appear in it.
        QCOMPARE(PackerTableFlow::staleLine(QStringLiteral("PT-A"), lot("lot-a5", 5013, 1, 40, kToday)),
                 QStringLiteral("Remove from PT-A order 5013-1 QTY-40"));
    }
};

STATION_TEST_GUILESS_MAIN(TestPackerTableFlow)
#include "tst_packer_table_flow.moc"
