// Moving boxes into a physical box against the simulator when a move's answer is lost: the page's
// list shows what the server holds, and the box is never renamed a second time, whether the
// operator scans it again by its old code or by the code the lost move gave it.
#include "await_task.h"
#include "site_sim.h"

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
    SiteSim m_sim;
    QString m_simProblem;
    Station m_site{DeploymentConfig{}};

    ProductBox siteBox(const QString &barcode)
    {
        return awaitTask(m_site.networkClients().productBoxesApi().fetchProductBox(barcode));
    }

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
        m_simProblem = m_sim.start();
        if (m_simProblem.isEmpty())
            m_simProblem = m_sim.signIn(m_site, SiteSim::kOperatorEmail, QStringLiteral("LV"));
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
        QVERIFY2(m_simProblem.isEmpty(), qPrintable(m_simProblem));
        m_sim.reset();
        NetworkClients &apis = m_site.networkClients();
        PhantomBoxFlow flow(apis.ordersApi(), apis.pressSheetItemsApi(), apis.productBoxesApi(), apis.varrickApi());
        const QList<ProductBox> page = {siteBox(QStringLiteral("L-1")), siteBox(QStringLiteral("L-3"))};

        // The rename goes through; its answer never comes.
        m_sim.request("POST", QStringLiteral("/_sim/faults"),
                      {{"path", "/quillon/lv/api/product-boxes/TG70000102"}, {"method", "PATCH"}, {"reset", true}});
        const QList<ProductBox> found = awaitTask(flow.boxesOfLabel(QStringLiteral("TG70000102")));
        const PhantomBoxFlow::Added lost = awaitTask(flow.addBoxes(page, found));
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        QVERIFY(lost.failure);
        const QString renamed = movedBoxIn(lost.boxes);
        QVERIFY2(renamed.startsWith(QStringLiteral("L-")), "the page does not show the box the server moved");

        m_sim.clearRequests();
        const QString scanned = scannedByItsOldCode ? QStringLiteral("TG70000102") : renamed;
        const QList<ProductBox> again = awaitTask(flow.boxesOfLabel(scanned));
        QCOMPARE(movedBoxIn(again), renamed);
        // The page may still hold the list from before the failure.
        const PhantomBoxFlow::Added added = awaitTask(flow.addBoxes(scannedByItsOldCode ? lost.boxes : page, again));
        QVERIFY(!added.failure);
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("PATCH")), QStringList());
        QCOMPARE(movedBoxIn(added.boxes), renamed);
        QCOMPARE(siteBox(renamed).orderItem, 2);
    }
};

STATION_TEST_GUILESS_MAIN(TestPhantomBoxFlow)
#include "tst_phantom_box_flow.moc"
