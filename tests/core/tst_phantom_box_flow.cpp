// Moving boxes into a physical box against the simulator when a move's answer is lost: the page's
// list shows what the server holds, and the box is never renamed a second time, whether the
// operator scans it again by its old code or by the code the lost move gave it.
#include "await_task.h"
#include "signed_in_site.h"

#include "core/api/quillon/product_boxes_api.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/phantom_box_flow.h"
#include "test_main.h"

#include <QTest>

#include <algorithm>

class TestPhantomBoxFlow : public QObject
{
    Q_OBJECT

private:
    SignedInSite m_site;

    /// The box of order 5010, item 2 (TG70000102 before any move) among `boxes`, or "".
    static QString movedBoxIn(const QList<ProductBox> &boxes)
    {
        const auto moved = std::find_if(boxes.cbegin(), boxes.cend(), [](const ProductBox &box) {
            return box.order == 5010 && box.orderItem == 2;
        });
        return moved == boxes.cend() ? QString() : moved->barcode;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_site.start();
    }

    void moveWhoseAnswerWasLost_data()
    {
        QTest::addColumn<bool>("scannedByItsOldCode");
        QTest::addRow("scanned again by its old code") << true;
        QTest::addRow("scanned by its new code") << false;
    }
    void moveWhoseAnswerWasLost()
    {
        QFETCH(bool, scannedByItsOldCode);
        QVERIFY2(m_site.problem().isEmpty(), qPrintable(m_site.problem()));
        m_site.sim.reset();
        NetworkClients &apis = m_site.clients();
        PhantomBoxFlow flow(apis.ordersApi(), apis.pressSheetItemsApi(), apis.productBoxesApi(), apis.varrickApi());
        const QList<ProductBox> page = {m_site.productBox(QStringLiteral("L-1")), m_site.productBox(QStringLiteral("L-3"))};

        // The rename goes through; its answer never comes.
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"),
                           {{"path", "/quillon/lv/api/product-boxes/TG70000102"}, {"method", "PATCH"}, {"reset", true}});
        const QList<ProductBox> found = awaitTask(flow.boxesOfLabel(QStringLiteral("TG70000102")));
        const PhantomBoxFlow::Added lost = awaitTask(flow.addBoxes(page, found));
        m_site.sim.request("DELETE", QStringLiteral("/_sim/faults"));
        QVERIFY(lost.failure);
        const QString renamed = movedBoxIn(lost.boxes);
        QVERIFY2(renamed.startsWith(QStringLiteral("L-")), "the page does not show the box the server moved");

        m_site.sim.clearRequests();
        const QString scanned = scannedByItsOldCode ? QStringLiteral("TG70000102") : renamed;
        const QList<ProductBox> again = awaitTask(flow.boxesOfLabel(scanned));
        QCOMPARE(movedBoxIn(again), renamed);
        // The page may still hold the list from before the failure.
        const PhantomBoxFlow::Added added = awaitTask(flow.addBoxes(scannedByItsOldCode ? lost.boxes : page, again));
        QVERIFY(!added.failure);
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("PATCH")), QStringList());
        QCOMPARE(movedBoxIn(added.boxes), renamed);
        QCOMPARE(m_site.productBox(renamed).orderItem, 2);
    }
};

STATION_TEST_GUILESS_MAIN(TestPhantomBoxFlow)
#include "tst_phantom_box_flow.moc"
