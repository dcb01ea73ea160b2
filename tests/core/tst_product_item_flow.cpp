// The product item page's rules that need no service: how a tag fits a lot, the log's positions,
// the spin box's step and the route argument.
#include "core/workflow/product_item_flow.h"
#include "test_main.h"

#include <QTest>

class TestProductItemFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tagFit_data()
    {
        QTest::addColumn<QString>("lotType");
        QTest::addColumn<QString>("tagType");
        QTest::addColumn<int>("fit");
        using Fit = ProductItemFlow::TagFit;
        QTest::addRow("same type") << "M" << "M" << int(Fit::Fits);
        QTest::addRow("lot without type takes any") << "" << "S" << int(Fit::Fits);
        QTest::addRow("lot without type takes an empty one") << "" << "" << int(Fit::Fits);
        QTest::addRow("other type") << "M" << "S" << int(Fit::WrongBoxType);
        QTest::addRow("tag without type") << "M" << "" << int(Fit::TagWithoutType);
    }
    void tagFit()
    {
        QFETCH(QString, lotType);
        QFETCH(QString, tagType);
        QFETCH(int, fit);
        ProductItem lot;
        lot.boxType = lotType;
        Tag tag;
        tag.boxType = tagType;
        QCOMPARE(int(ProductItemFlow::tagFit(lot, tag)), fit);
    }

    void positionsAndSteps()
    {
        QCOMPARE(ProductItemFlow::positionsText({3, 7, 12}), QStringLiteral("[3, 7, 12]"));
        QCOMPARE(ProductItemFlow::positionsText({}), QStringLiteral("[]"));
        QCOMPARE(ProductItemFlow::quantityStep(100), 10);
        QCOMPARE(ProductItemFlow::quantityStep(101), 100);
    }

    void requestRoundTrip()
    {
        ProductItem lot;
        lot.id = QStringLiteral("lot-a1");
        lot.order = 5010;
        lot.orderItem = 1;
        lot.positions = {1, 2};
        const auto request = ProductItemFlow::readRequest(ProductItemFlow::requestText(lot, QStringLiteral("PT-A")));
        QVERIFY(request);
        QCOMPARE(request->tableName, QStringLiteral("PT-A"));
        QCOMPARE(request->lot.id, QStringLiteral("lot-a1"));
        QCOMPARE(request->lot.positions, (QList<int>{1, 2}));
    }

    void unreadableRequests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("not JSON") << "PT-A";
        QTest::addRow("no table") << R"({"productItem":{"id":"x","info":""}})";
        QTest::addRow("table not a text") << R"({"productItem":{"id":"x","info":""},"tableName":7})";
        QTest::addRow("lot not an object") << R"({"productItem":"x","tableName":"PT-A"})";
    }
    void unreadableRequests()
    {
        QFETCH(QString, text);
        QVERIFY(!ProductItemFlow::readRequest(text));
    }
};

STATION_TEST_GUILESS_MAIN(TestProductItemFlow)
#include "tst_product_item_flow.moc"
