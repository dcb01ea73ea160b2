// A press sheet's boxing list: the lot rules on small sheets built here, and the whole loading
// sequence against the site simulator's sheet 10002.
#include "await_task.h"
#include "site_sim.h"

#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/press_sheet_boxing.h"
#include "test_main.h"

#include <QTest>

namespace {

// One position of a sheet: order, order item, signature, pieces to box, then what sets it apart.
struct Position {
    // The second constructor takes away the implicit default one, and Q_DECLARE_METATYPE further
    // down needs a type that can be default constructed.
    Position() = default;
    // The trailing defaults let a row give just what matters: {5003, 1, 1, 250} is a plain
    // position, while {5003, 2, 1, 100, {}, {}, false, true} is a processed one.
    Position(int order, int orderItem, int signature, int quantityToBox, QString contract = {}, QString produces = {},
             bool blank = false, bool processed = false, bool reprinted = false)
        : order(order), orderItem(orderItem), signature(signature), quantityToBox(quantityToBox),
          contract(std::move(contract)), produces(std::move(produces)), blank(blank), processed(processed),
          reprinted(reprinted)
    {
    }

    int order = 0;
    int orderItem = 0;
    int signature = 0;
    int quantityToBox = 0;
    QString contract;
    QString produces;
    bool blank = false;
    bool processed = false;
    bool reprinted = false;
};

// A sheet with its positions numbered from 1 and every order item needing `needed` pieces boxed.
PressSheet sheetOf(const QList<Position> &positions, int needed, bool inline_ = false)
{
    PressSheet sheet;
    sheet.id = 10002;
    sheet.isInlineProduction = inline_;
    int number = 0;
    for (const Position &p : positions) {
        PressSheetItem item;
        item.pressSheet = sheet.id;
        // Incremented before use, so the first item gets position 1 and sits at sheet.items[0];
        // the lots quote these numbers.
        item.position = ++number;
        item.order = p.order;
        item.orderItemNumber = p.orderItem;
        item.signature = p.signature;
        item.quantityToBox = p.quantityToBox;
        item.contract = p.contract;
        item.produces = p.produces;
        item.isBlank = p.blank;
        item.isProcessed = p.processed;
        item.isReprinted = p.reprinted;
        item.orderItem.order = p.order;
        item.orderItem.number = p.orderItem;
        // The need belongs to the order item and is repeated on each of its positions, so it must
        // not be added up across them.
        item.orderItem.quantityToBox = needed;
        sheet.items.append(item);
    }
    return sheet;
}

// "order-item qty [positions] flags" for each lot, e.g. "5003-1 400 [1,2] rush".
QStringList describe(const QList<BoxingEntry> &entries)
{
    QStringList lines;
    for (const BoxingEntry &entry : entries) {
        const ProductItem &item = entry.item;
        QStringList positions;
        for (int position : item.positions)
            positions << QString::number(position);
        QString line = QStringLiteral("%1-%2 %3 [%4]")
                           .arg(QString::number(item.order), QString::number(item.orderItem),
                                QString::number(item.quantity), positions.join(QLatin1Char(',')));
        if (item.isRush)
            line += QStringLiteral(" rush");
        if (item.isComponent)
            line += QStringLiteral(" component");
        if (!item.boxType.isEmpty())
            line += QStringLiteral(" box ") + item.boxType;
        if (entry.isBoxed())
            line += QStringLiteral(" in ") + entry.boxBarcode;
        lines << line;
    }
    return lines;
}

} // namespace

// Has to stand outside the unnamed namespace and before addColumn uses the type; Qt then handles
// QList<Position> as a column by itself.
Q_DECLARE_METATYPE(Position)

class TestPressSheetBoxing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lotsToBox_data()
    {
        QTest::addColumn<QList<Position>>("positions");
        QTest::addColumn<int>("needed");
        QTest::addColumn<bool>("inlineProduction");
        QTest::addColumn<QStringList>("lots");
        // The two positions offer 250 + 250 = 500 pieces and the order item needs 400, so the lot
        // is cut to 400 but keeps both positions.
        QTest::addRow("two positions capped by the order item")
            << QList<Position>{{5003, 1, 1, 250}, {5003, 1, 1, 250}} << 400 << false << QStringList{"5003-1 400 [1,2]"};
        QTest::addRow("two signatures make two lots")
            << QList<Position>{{5003, 1, 1, 100}, {5003, 1, 2, 100}} << 400 << false
            << QStringList{"5003-1 100 [1]", "5003-1 100 [2]"};
        // The flags in turn are blank, processed and reprinted. Position 4 has none of them and
        // makes the sole lot, still numbered 4.
        QTest::addRow("blank, processed and reprinted are passed over")
            << QList<Position>{{5003, 1, 1, 100, {}, {}, true},
                               {5003, 2, 1, 100, {}, {}, false, true},
                               {5003, 3, 1, 100, {}, {}, false, false, true},
                               {5003, 4, 1, 100}}
            << 400 << false << QStringList{"5003-4 100 [4]"};
        // Positions 1 and 3 share order, item and signature, giving 10 + 10 = 20. Their lot comes
        // first because position 1 precedes 2; order numbers do not sort the list.
        QTest::addRow("lots in the order their keys first appear")
            << QList<Position>{{5004, 1, 3, 10}, {5003, 1, 1, 20}, {5004, 1, 3, 10}} << 400 << false
            << QStringList{"5004-1 20 [1,3]", "5003-1 20 [2]"};
        // 300 pieces are on the sheet but the cap is 0. The lot stays in the list with quantity 0
        // and is not dropped.
        QTest::addRow("an order item needing nothing more gives a lot of 0")
            << QList<Position>{{5003, 3, 1, 300}} << 0 << false << QStringList{"5003-3 0 [1]"};
        QTest::addRow("only \"Component\" makes a component")
            << QList<Position>{{5004, 1, 1, 10, {}, QStringLiteral("Component")},
                               {5004, 2, 1, 10, {}, QStringLiteral("component")}}
            << 400 << false << QStringList{"5004-1 10 [1] component", "5004-2 10 [2]"};
        QTest::addRow("rush and fast in any case")
            << QList<Position>{{1, 1, 1, 5, QStringLiteral("FAST")}, {1, 2, 1, 5, QStringLiteral("Rush")},
                               {1, 3, 1, 5, QStringLiteral("rushed")}}
            << 400 << false << QStringList{"1-1 5 [1] rush", "1-2 5 [2] rush", "1-3 5 [3]"};
        // Before merging there are three lots: item 1 with 50 + 50 = 100 on positions 1 and 3,
        // item 2 with 70 on position 2, item 3 with 90 on position 4. The first keeps its quantity
        // of 100, not 260, and takes the other positions behind its own. Its rush mark stays, its
        // component mark goes.
        QTest::addRow("inline production merges three lots into the first")
            << QList<Position>{{5005, 1, 1, 50, QStringLiteral("rush"), QStringLiteral("Component")},
                               {5005, 2, 1, 70},
                               {5005, 1, 1, 50, QStringLiteral("rush"), QStringLiteral("Component")},
                               {5005, 3, 2, 90}}
            << 400 << true << QStringList{"5005-1 100 [1,3,2,4] rush"};
        // The blank position yields no lot, so the merge has no first lot to start from and must
        // return an empty list.
        QTest::addRow("inline production without lots") << QList<Position>{{5005, 1, 1, 50, {}, {}, true}} << 400
                                                        << true << QStringList{};
    }
    void lotsToBox()
    {
        QFETCH(QList<Position>, positions);
        QFETCH(int, needed);
        QFETCH(bool, inlineProduction);
        QFETCH(QStringList, lots);
        QCOMPARE(describe(PressSheetBoxingRules::lotsToBox(sheetOf(positions, needed, inlineProduction))), lots);
    }

    void boxedEntriesTakePreviewsFromTheirFirstPosition()
    {
        // Contract, previews and expiry date are put on position 1 alone, while the box below
        // names position 2. What the entry shows of them must therefore come from the first
        // position of the order item.
        PressSheet sheet = sheetOf({{5003, 1, 1, 250, QStringLiteral("Fast")}, {5003, 1, 1, 250}}, 400);
        TextMap front;
        front.append({QStringLiteral("medium"), QStringLiteral("https://cdn/5003-1-front.png")});
        sheet.items[0].orderItem.filesPreviews = {{QStringLiteral("front"), front}};
        sheet.items[0].orderItem.expiresAt = QDateTime(QDate(2026, 12, 18), QTime(14, 30));
        ProductBox box;
        box.barcode = QStringLiteral("PB1");
        box.order = 5003;
        box.orderItem = 1;
        box.quantity = 120;
        box.productBoxType = QStringLiteral("M");
        box.pressSheetItems = {2};
        const BoxingEntry entry = PressSheetBoxingRules::boxEntry(sheet, box);
        // 120 is the box's own count, not the 400 the order item needs; rush comes from position 1
        // although the box lists 2.
        QCOMPARE(describe({entry}), QStringList{"5003-1 120 [2] rush box M in PB1"});
        QCOMPARE(entry.item.frontPreview, QStringLiteral("https://cdn/5003-1-front.png"));
        QCOMPARE(entry.item.expiresAt, sheet.items[0].orderItem.expiresAt);

        Component component;
        component.barcode = QStringLiteral("C1");
        component.order = 5003;
        component.orderItem = 1;
        component.quantity = 30;
        component.pressSheetItem = 1;
        // The component's barcode fills the same field as a product box's, and the entry is marked
        // component with no box type.
        QCOMPARE(describe({PressSheetBoxingRules::componentEntry(sheet, component)}),
                 QStringList{"5003-1 30 [1] rush component in C1"});

        // A box of an order item the sheet does not hold has nothing to show its previews from.
        box.orderItem = 9;
        QVERIFY(failureKind([&] { PressSheetBoxingRules::boxEntry(sheet, box); }) == StationException::Kind::BoxingList);
    }

    void lotsComeBeforeBoxedEntries()
    {
        const auto entry = [](int order, const QString &barcode) {
            BoxingEntry e;
            e.item.order = order;
            e.boxBarcode = barcode;
            return e;
        };
        // Entries without a barcode are lots still to box. They move to the front, and within both
        // groups the given order holds: 1, 2, 3, 4 becomes 2, 4, 1, 3.
        const QList<BoxingEntry> ordered = PressSheetBoxingRules::displayOrder(
            {entry(1, QStringLiteral("PB1")), entry(2, {}), entry(3, QStringLiteral("C1")), entry(4, {})});
        QStringList orders;
        for (const BoxingEntry &e : ordered)
            orders << QString::number(e.item.order);
        QCOMPARE(orders, (QStringList{"2", "4", "1", "3"}));
    }

    void simSheetListsItsLotsBoxAndComponent()
    {
        // Declared first so that it is destroyed last, after the station and the flow that talk to
        // it.
        SiteSim sim;
        if (const QString problem = sim.start(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
        Station station{DeploymentConfig{}};
        if (const QString problem = sim.signIn(station, QStringLiteral("operator@quillon.test"), QStringLiteral("LV"));
            !problem.isEmpty())
            QFAIL(qPrintable(problem));
        NetworkClients &apis = station.networkClients();
        PressSheetBoxingFlow flow(apis.componentsApi(), apis.ordersApi(), apis.pressSheetItemsApi(),
                                  apis.pressSheetsApi(), apis.productBoxesApi());
        int boxingNeeded = 0;
        // awaitTask returns when the loading sequence has finished, so the counter and the request
        // list below are final. For this sheet the callback must not run.
        const auto list = awaitTask(flow.load(QStringLiteral("10002"), [&](const PressSheet &) { ++boxingNeeded; }));
        QCOMPARE(boxingNeeded, 0);
        QCOMPARE(describe(list.entries), (QStringList{"5003-1 400 [1,2] rush", "5003-2 200 [3]",
                                                      "5004-1 150 [4] component", "5003-3 300 [6] box S in PB10002A",
                                                      "5004-2 80 [8] component in C10002-8"}));
        // Boxed entries are looked up by barcode. The keys are expected in text order, C before P,
        // while the entries list the product box first.
        QCOMPARE(list.boxed.keys(), (QStringList{"C10002-8", "PB10002A"}));
        QVERIFY(!list.entries.first().item.frontPreview.isEmpty());

        // Strictly one request after another, in this order.
        QStringList requests;
        // Cuts off the query string, so the check covers method, path and order but not the
        // parameters.
        for (const QString &line : sim.serviceRequests())
            requests << line.section(QLatin1Char('?'), 0, 0);
        // An extra or repeated request fails this too, since the whole list is compared.
        QCOMPARE(requests, (QStringList{"GET /quillon/lv/api/press-sheets/10002",
                                        "GET /quillon/lv/api/press-sheets/10002/positions",
                                        "GET /quillon/lv/api/press-sheets/10002/order-items",
                                        "GET /quillon/lv/api/product-boxes", "GET /quillon/lv/api/components"}));
    }
};

STATION_TEST_GUILESS_MAIN(TestPressSheetBoxing)
#include "tst_press_sheet_boxing.moc"
