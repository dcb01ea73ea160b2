// Binning in and out and the bins of the rack: texts, the order boxes are handled in, the bin code
// check, the phantom-box scan loop and the label sheets; the flows' requests against the simulator.
#include "await_task.h"
#include "signed_in_site.h"

#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/binning_in_flow.h"
#include "core/workflow/binning_out_flow.h"
#include "core/workflow/bins_flow.h"
#include "test_main.h"

#include <QTest>

#include <memory>

namespace {

// Builds a box without any request. Binning is its one workflow element, and the tests of texts
// depend only on the barcode and the bin.
ProductBox box(const QString &barcode, const QString &bin, WorkflowStatus binning = WorkflowStatus::is_ready_for)
{
    ProductBox box = ProductBox::placeholder(barcode);
    box.bin = bin;
    box.workflow = {WorkflowElement{WorkflowAction::binning, binning, PaperSide::notSet}};
    return box;
}

Bin bin(int id, const QString &name, const QString &aisle = QStringLiteral("A"))
{
    Bin bin;
    bin.id = id;
    bin.name = name;
    bin.aisle = aisle;
    return bin;
}

// Each group made here has the same id, barcode and bin A13 and has no workflow set; only the
// references differ. A test that cares about the bin or the workflow overwrites it afterwards.
ShipGroup groupOf(const QStringList &references)
{
    ShipGroup group;
    group.id = QStringLiteral("SG1");
    group.barcode = QStringLiteral("SB1");
    group.bin = QStringLiteral("A13");
    for (const QString &reference : references)
        group.items.append(ShipGroupItem{reference, ShipGroupItemStatus::InBin, QString(), 1});
    return group;
}

// Keeps the order and any duplicates, so comparing the result with a list also checks the order in
// which a flow holds its boxes.
QStringList barcodes(const QList<ProductBox> &boxes)
{
    QStringList codes;
    for (const ProductBox &box : boxes)
        codes << box.barcode;
    return codes;
}

} // namespace

class TestBinningFlows : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the class, so what one test changes in the simulator is there for the
    // next. That is why each test against the simulator begins with prepare() or with a reset of
    // the simulator before it reads any box.
    SignedInSite m_site;

    /// A bin-in flow over 12345, PB20002 (in binning before the page opened), 12345-S1 and L-1 whose
    /// start was refused at 12345-S1; the fault is gone and the request log empty again.
    std::unique_ptr<BinningInFlow> flowWhoseStartFailedAtTheThirdBox()
    {
        // The reset comes before the boxes are read, so the flow is built from the state the tests
        // expect and not from what an earlier test left behind.
        m_site.sim.reset();
        NetworkClients &apis = m_site.clients();
        auto flow = std::make_unique<BinningInFlow>(
            apis.binsApi(), apis.productBoxesApi(),
            QList<ProductBox>{m_site.productBox("12345"), m_site.productBox("PB20002"), m_site.productBox("12345-S1"), m_site.productBox("L-1")});
        // Only the transition of 12345-S1 is made to fail. The start therefore gets 12345 through,
        // passes over PB20002, which is in binning already, stops at 12345-S1 and never reaches
        // L-1.
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"),
                           {{"path", "/quillon/lv/api/product-boxes/12345-S1/transition"}, {"status", 500}});
        // Refused: the tests see it in the flow, which is not started.
        [[maybe_unused]] const auto refused = expectFailure<StationException>(flow->start());
        // Without this the second start or the revert in the tests would run into the same failure
        // again.
        m_site.sim.request("DELETE", QStringLiteral("/_sim/faults"));
        // Cleared last, so the tests can compare the complete list of POST requests with what
        // their own calls to the flow send.
        m_site.sim.clearRequests();
        return flow;
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first test function.
    void initTestCase()
    {
        m_site.start();
    }

    void binInTexts()
    {
        // Two boxes share bin X, so the texts must name it once: the bins X, X, Y become "X,Y",
        // while all three barcodes are listed.
        const QList<ProductBox> boxes{box("A", "X"), box("B", "X"), box("C", "Y")};
        QCOMPARE(BinningInFlow::title(boxes), QStringLiteral("Bin In: A,B,C to X,Y"));
        QCOMPARE(BinningInFlow::instruction(boxes), QStringLiteral("Put box 'A,B,C'\nto bin 'X,Y'\nand scan this bin barcode"));
        QCOMPARE(BinningInFlow::scanTitle(boxes), QStringLiteral("Scan bin 'X,Y'"));
        // The same boxes back to front give "Y,X", which shows that bins are named in the order
        // they first appear and are not sorted.
        const QList<ProductBox> reversed{box("C", "Y"), box("B", "X"), box("A", "X")};
        QCOMPARE(BinningInFlow::title(reversed), QStringLiteral("Bin In: C,B,A to Y,X"));
    }

    void binCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the bin's name") << "A12" << true;
        QTest::newRow("the bin's id") << "17" << true;
        QTest::newRow("another id") << "18" << false;
        QTest::newRow("letters that are not the name") << "B07" << false;
        // The name is compared with regard to case, so "a12" does not pass for A12.
        QTest::newRow("the name in other case") << "a12" << false;
        // As a number 17.0 equals the id 17, but the code has to be the id as a whole number.
        QTest::newRow("the id with a fraction") << "17.0" << false;
        QTest::newRow("empty") << "" << false;
    }
    void binCode()
    {
        QFETCH(QString, code);
        QFETCH(bool, accepted);
        // The bin under test has the id 17 and the name A12; either one identifies it.
        QCOMPARE(BinningInFlow::isCodeOf(bin(17, QStringLiteral("A12")), code), accepted);
    }

    void binOutScanLoopMarksPhantomBoxesByTheirCode()
    {
        // A station with a default configuration is enough, as this test only needs clients to
        // build the flow with. It is declared before the flow and so outlives it.
        Station station{DeploymentConfig{}};
        NetworkClients &apis = station.networkClients();
        // P7-1 and P7-2 are two boxes of the phantom box P7, while Q9 stands for itself. The group
        // thus has three items but only two codes to scan.
        BinningOutFlow flow(apis.productBoxesApi(), apis.shipGroupsApi(), groupOf({"P7-1", "P7-2", "Q9"}));
        QCOMPARE(flow.scanButtonText(), QStringLiteral("Scan boxes (0 of 3)"));
        // The reference of a single box within a phantom box is not a code to scan, even though
        // the group holds that very item.
        QCOMPARE(flow.scan(QStringLiteral("P7-1")), BinningOutFlow::Scan::noMatch);
        // One scan of the phantom code marks both of its boxes, so the count goes from 0 to 2 of
        // 3.
        QCOMPARE(flow.scan(QStringLiteral("P7")), BinningOutFlow::Scan::matched);
        QCOMPARE(flow.scanButtonText(), QStringLiteral("Scan boxes (2 of 3)"));
        QVERIFY(flow.isScanned(QStringLiteral("P7-2")));
        QVERIFY(!flow.allScanned());
        // Scanning the code again is reported as such and counts nothing twice: after Q9 the
        // button shows 3, not 5.
        QCOMPARE(flow.scan(QStringLiteral("P7")), BinningOutFlow::Scan::alreadyScanned);
        QCOMPARE(flow.scan(QStringLiteral("Q9")), BinningOutFlow::Scan::matched);
        QCOMPARE(flow.scanButtonText(), QStringLiteral("Scan boxes (3 of 3)"));
        QVERIFY(flow.allScanned());
    }

    void labelSheets_data()
    {
        QTest::addColumn<int>("bins");
        QTest::addColumn<QList<int>>("namesPerSheet");
        // No bins give no sheet at all, rather than one sheet of blanks.
        QTest::newRow("none") << 0 << QList<int>{};
        QTest::newRow("one") << 1 << QList<int>{1};
        QTest::newRow("exactly 30") << 30 << QList<int>{30};
        // One bin more than a sheet holds opens a second sheet, here with a single name on it.
        QTest::newRow("31") << 31 << QList<int>{30, 1};
        QTest::newRow("70") << 70 << QList<int>{30, 30, 10};
    }
    void labelSheets()
    {
        QFETCH(int, bins);
        QFETCH(QList<int>, namesPerSheet);
        QList<Bin> list;
        // Names run from C1 upwards and all bins are in aisle C, so a name that is lost, repeated
        // or out of order shows up in the slot checks below.
        for (int i = 0; i < bins; ++i)
            list << bin(i + 1, QStringLiteral("C%1").arg(i + 1), QStringLiteral("C"));
        const QList<PdfPageInfo> pages = BinsFlow::labelPages(list);
        // The number of sheets is checked first because a failed QCOMPARE leaves the test, so
        // namesPerSheet.at(p) below stays within its range.
        QCOMPARE(pages.size(), namesPerSheet.size());
        // Counts on across the sheets: with 31 bins the second sheet has to begin with C31, not
        // with C1 again.
        int next = 1;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const PdfPageInfo &page = pages.at(p);
            QCOMPARE(page.pageCode, QStringLiteral("C"));
            QCOMPARE(page.codes.size(), 30);
            QVERIFY(page.labels.isEmpty());
            // Every sheet has 30 slots, and those without a bin must say "blank". With 70 bins the
            // third sheet holds C61 to C70 in slots 0 to 9 and "blank" in slots 10 to 29.
            for (int slot = 0; slot < 30; ++slot)
                QCOMPARE(page.codes.at(slot), slot < namesPerSheet.at(p) ? QStringLiteral("C%1").arg(next++) : QStringLiteral("blank"));
        }
    }

    void aislesInOrderOfTheirFirstBin()
    {
        // The aisles arrive mixed as B, A, B, C, A. Each is to be listed once, at the place of its
        // first bin, which gives B, A, C and not the alphabetical order.
        const BinsFlow::Aisles aisles = BinsFlow::groupByAisle(
            {bin(1, "B1", "B"), bin(2, "A1", "A"), bin(3, "B2", "B"), bin(4, "C1", "C"), bin(5, "A2", "A")});
        QCOMPARE(aisles.names, (QStringList{"B", "A", "C"}));
        QCOMPARE(aisles.bins.value("B").size(), 2);
        // Within an aisle the bins keep the order they came in, so A2 is the last of A1 and A2.
        QCOMPARE(aisles.bins.value("A").last().name, QStringLiteral("A2"));
    }

    void binContentsAndPrintable_data()
    {
        QTest::addColumn<QString>("shipBoxing");
        QTest::addColumn<bool>("printable");
        QTest::newRow("ready") << "is ready for" << true;
        QTest::newRow("in progress") << "in progress" << true;
        QTest::newRow("done") << "done" << true;
        QTest::newRow("needs") << "needs" << false;
        // The empty text means that the group has no ship boxing element at all, and such a group
        // is not printable either.
        QTest::newRow("absent") << "" << false;
    }
    void binContentsAndPrintable()
    {
        QFETCH(QString, shipBoxing);
        QFETCH(bool, printable);
        Bin a12 = bin(1, QStringLiteral("A12"));
        ShipGroup inBin = groupOf({"PB1"});
        inBin.bin = QStringLiteral("A12");
        // The status is put in front of the action, for example "is ready for:ship boxing", and
        // parsed as one workflow element. For the "absent" row the workflow stays empty.
        if (!shipBoxing.isEmpty())
            inBin.workflow = {WorkflowElement::fromJson(shipBoxing + QStringLiteral(":ship boxing"))};
        ShipGroup elsewhere = groupOf({"PB2"});
        elsewhere.bin = QStringLiteral("B03");
        ShipGroup noBin = groupOf({"PB3"});
        // A group that lies in no bin must not add an empty name to the related bins.
        noBin.bin.clear();
        // The wanted group is neither first nor last, so it has to be found by its bin A12. The
        // group in B03 is passed twice on purpose.
        const BinsFlow::Contents contents = BinsFlow::contentsOf(a12, {elsewhere, inBin, noBin, elsewhere});
        QCOMPARE(contents.group.items.first().referenceId, QStringLiteral("PB1"));
        // There is one entry for each group in another bin, so B03 is listed twice: duplicates are
        // kept. The group without a bin leaves no entry.
        QCOMPARE(contents.relatedBins, (QStringList{"B03", "B03"}));
        QCOMPARE(contents.printable, printable);
    }

    void aBinWithoutItsGroupShowsAnEmptyOne()
    {
        const BinsFlow::Contents contents = BinsFlow::contentsOf(bin(1, QStringLiteral("A15")), {});
        QVERIFY(contents.group.id.isEmpty());
        QVERIFY(contents.group.items.isEmpty());
        // With no group found, the empty one carries an expiry date in 1970 rather than an invalid
        // date.
        QCOMPARE(contents.group.expiresAt.date().year(), 1970);
        QVERIFY(!contents.printable);
    }

    // Against the simulator from here on.

    void startHandlesBoxesFrontToBackAndBinsToTheLastOne()
    {
        // An empty text means the site is ready; otherwise it is the reason, shown as the failure
        // message of the test.
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // PB20009's binning is done: neither started nor aborted, but still named.
        NetworkClients &apis = m_site.clients();
        // The order in this list matters: the starts are expected from its front to its back, and
        // the bin of its last box, L-1, becomes the target.
        BinningInFlow flow(apis.binsApi(), apis.productBoxesApi(),
                           {m_site.productBox("12345"), m_site.productBox("PB20009"), m_site.productBox("L-1")});
        awaitTask(flow.start());
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")),
                 (QStringList{"POST /quillon/lv/api/product-boxes/12345/transition",
                              "POST /quillon/lv/api/product-boxes/L-1/transition"}));
        // After the start the flow holds its boxes in reverse, so the last one given, L-1, comes
        // first. PB20009 is still in the list although no request was sent for it.
        QCOMPARE(barcodes(flow.boxes()), (QStringList{"L-1", "PB20009", "12345"}));
        QVERIFY(flow.targetBin());
        QCOMPARE(flow.targetBin()->name, QStringLiteral("A22"));
        // The names follow the reversed boxes: A22 for L-1, B03 for PB20009 and A23 for 12345.
        QCOMPARE(BinningInFlow::binNames(flow.boxes()), QStringLiteral("A22,B03,A23"));
        QCOMPARE(m_site.productBox("12345").workflowStatus(WorkflowAction::binning), WorkflowStatus::in_progress);

        // Empties the log of the two starts, so that the next comparison sees only what the revert
        // sends.
        m_site.sim.clearRequests();
        // The revert returns a text for each box it could not take back, so an empty list means
        // that all went well. It works through the reversed boxes, hence L-1 before 12345.
        QCOMPARE(awaitTask(flow.revert()), QStringList());
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")),
                 (QStringList{"POST /quillon/lv/api/product-boxes/L-1/transition",
                              "POST /quillon/lv/api/product-boxes/12345/transition"}));
        QCOMPARE(m_site.productBox("12345").workflowStatus(WorkflowAction::binning), WorkflowStatus::is_ready_for);
        QCOMPARE(m_site.productBox("L-1").workflowStatus(WorkflowAction::binning), WorkflowStatus::is_ready_for);
        // Binning that was done before the flow began must still be done after the revert.
        QCOMPARE(m_site.productBox("PB20009").workflowStatus(WorkflowAction::binning), WorkflowStatus::done);
    }

    void aStartTriedAgainStartsOnlyWhatIsLeft()
    {
        // Asked before the helper runs, because a check inside the helper could not end this test.
        // The helper itself resets the simulator.
        QVERIFY2(m_site.problem().isEmpty(), qPrintable(m_site.problem()));
        const std::unique_ptr<BinningInFlow> flowHolder = flowWhoseStartFailedAtTheThirdBox();
        BinningInFlow &flow = *flowHolder;
        QVERIFY(!flow.isStarted());
        // The same flow is started again, so it has to remember that 12345 went through and go on
        // at 12345-S1, where it was refused.
        awaitTask(flow.start());
        // 12345 started the first time; PB20002 was in binning already.
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")),
                 QStringList({"POST /quillon/lv/api/product-boxes/12345-S1/transition",
                              "POST /quillon/lv/api/product-boxes/L-1/transition"}));
        QVERIFY(flow.isStarted());
        // The reversal covers all four boxes, including PB20002, which this flow never started,
        // and it happens once although start() was called twice.
        QCOMPARE(BinningInFlow::boxCodes(flow.boxes()), QStringLiteral("L-1,12345-S1,PB20002,12345"));
        for (const char *box : {"12345", "PB20002", "12345-S1", "L-1"})
            QCOMPARE(m_site.productBox(box).workflowStatus(WorkflowAction::binning), WorkflowStatus::in_progress);
    }

    void revertAfterAFailedStartTakesBackOnlyWhatThisPageStarted()
    {
        QVERIFY2(m_site.problem().isEmpty(), qPrintable(m_site.problem()));
        const std::unique_ptr<BinningInFlow> flowHolder = flowWhoseStartFailedAtTheThirdBox();
        BinningInFlow &flow = *flowHolder;
        QVERIFY(!flow.isStarted());
        // Reverting is allowed on a flow that is not started, since a failed start can already
        // have moved some boxes on the server.
        QCOMPARE(awaitTask(flow.revert()), QStringList());
        // One request is expected, for 12345. PB20002 was in binning beforehand and is left alone,
        // 12345-S1 was refused, and L-1 was never reached.
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")),
                 QStringList{"POST /quillon/lv/api/product-boxes/12345/transition"});
        QCOMPARE(m_site.productBox("12345").workflowStatus(WorkflowAction::binning), WorkflowStatus::is_ready_for);
        QCOMPARE(m_site.productBox("PB20002").workflowStatus(WorkflowAction::binning), WorkflowStatus::in_progress);
        QCOMPARE(m_site.productBox("L-1").workflowStatus(WorkflowAction::binning), WorkflowStatus::is_ready_for);
    }

    // The start of 12345 went through but its answer was lost (the connection reset): Cancel reads
    // the boxes it never heard of and takes back what the server started.
    void revertAfterAnUnansweredStartTakesBackWhatTheServerStarted()
    {
        QVERIFY2(m_site.problem().isEmpty(), qPrintable(m_site.problem()));
        m_site.sim.reset();
        NetworkClients &apis = m_site.clients();
        BinningInFlow flow(apis.binsApi(), apis.productBoxesApi(), {m_site.productBox("12345"), m_site.productBox("L-1")});
        // Unlike a fault with a status, this one lets the transition take effect and then drops
        // the connection, so the flow sees a failure while the server has started the box.
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"),
                           {{"path", "/quillon/lv/api/product-boxes/12345/transition"}, {"reset", true}});
        const auto unanswered = expectFailure<StationException>(flow.start());
        QVERIFY2(unanswered.failure, qPrintable(unanswered.otherwise));
        // Removed before the revert, which sends its request to the same transition path and would
        // lose its answer too.
        m_site.sim.request("DELETE", QStringLiteral("/_sim/faults"));
        // Read past the flow, to prove the situation this test is about: the server has 12345 in
        // progress though the start failed.
        QCOMPARE(m_site.productBox("12345").workflowStatus(WorkflowAction::binning), WorkflowStatus::in_progress);
        m_site.sim.clearRequests();
        QCOMPARE(awaitTask(flow.revert()), QStringList());
        // The start ended at 12345, so L-1 was never started. The revert must find that out and
        // send nothing for it.
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")),
                 QStringList{"POST /quillon/lv/api/product-boxes/12345/transition"});
        QCOMPARE(m_site.productBox("12345").workflowStatus(WorkflowAction::binning), WorkflowStatus::is_ready_for);
        QCOMPARE(m_site.productBox("L-1").workflowStatus(WorkflowAction::binning), WorkflowStatus::is_ready_for);
    }

    void aFailedAbortDoesNotStopTheOthers()
    {
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        NetworkClients &apis = m_site.clients();
        BinningInFlow flow(apis.binsApi(), apis.productBoxesApi(), {m_site.productBox("12345"), m_site.productBox("L-1")});
        awaitTask(flow.start());
        // Set after the start, so that both boxes are in binning and only the abort of L-1 fails.
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"),
                           {{"path", "/quillon/lv/api/product-boxes/L-1/transition"}, {"status", 500}});
        const QStringList failures = awaitTask(flow.revert());
        // L-1 is the first to be aborted, as the revert follows the reversed order. One failure
        // that names it, together with 12345 back at ready below, shows that the revert went on
        // after the error.
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(QStringLiteral("L-1")), qPrintable(failures.first()));
        QCOMPARE(m_site.productBox("12345").workflowStatus(WorkflowAction::binning), WorkflowStatus::is_ready_for);
    }

    void otherBoxesOfEveryPhantomBoxAreKept()
    {
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Two phantom boxes, P7 and 12345: their boxes outside the group are P7-3 and 12345-S1.
        NetworkClients &apis = m_site.clients();
        BinningOutFlow flow(apis.productBoxesApi(), apis.shipGroupsApi(), groupOf({"P7-1", "12345-S9", "P7-2", "Q9"}));
        awaitTask(flow.findOtherBoxes());
        // Each phantom box is looked up once although P7 has two items in the group, and its
        // remaining boxes are added in the order the phantom boxes first appear. Q9 contributes
        // none.
        QCOMPARE(barcodes(flow.otherBoxes()), (QStringList{"P7-3", "12345-S1"}));
    }

    void binOutWithOtherBoxesUpdatesTheGroup()
    {
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const ShipGroup sg30002 = m_site.shipGroup(QStringLiteral("SB30002"));
        NetworkClients &apis = m_site.clients();
        BinningOutFlow flow(apis.productBoxesApi(), apis.shipGroupsApi(), sg30002);
        awaitTask(flow.findOtherBoxes());
        QCOMPARE(barcodes(flow.otherBoxes()), QStringList{"P7-3"});
        // Two scans cover the whole group: P7 marks its boxes together and Q9 marks itself.
        flow.scan(QStringLiteral("P7"));
        flow.scan(QStringLiteral("Q9"));
        QVERIFY(flow.allScanned());
        // Reading the group and looking for other boxes also made requests; from here on the log
        // holds only those of finish().
        m_site.sim.clearRequests();
        const ShipGroup moved = awaitTask(flow.finish()).record;
        // With another box to add, finishing is a single update of the group. No transition is
        // sent for the separate boxes.
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")), QStringList());
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("PATCH")), QStringList{"PATCH /quillon/lv/api/ship-groups/SG30002/update"});
        QStringList items;
        for (const ShipGroupItem &item : moved.items)
            items << item.referenceId;
        // The record returned by finish() must show the group after the update, with the added box
        // P7-3 among its items.
        QVERIFY2(items.contains(QStringLiteral("P7-3")), qPrintable(items.join(',')));
    }

    // The update went through but its answer was lost: the retry reads the group and sends no second
    // add (the server refuses one for a box the group holds).
    void binOutRetryAfterALostUpdateAnswerSendsNoSecondUpdate()
    {
        QVERIFY2(m_site.problem().isEmpty(), qPrintable(m_site.problem()));
        m_site.sim.reset();
        const ShipGroup sg30002 = m_site.shipGroup(QStringLiteral("SB30002"));
        NetworkClients &apis = m_site.clients();
        BinningOutFlow flow(apis.productBoxesApi(), apis.shipGroupsApi(), sg30002);
        awaitTask(flow.findOtherBoxes());
        flow.scan(QStringLiteral("P7"));
        flow.scan(QStringLiteral("Q9"));
        // The fault is set only after the other boxes are known, and it affects just the update:
        // the server carries it out, but the answer never arrives.
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"),
                           {{"path", "/quillon/lv/api/ship-groups/SG30002/update"}, {"reset", true}});
        const OperationOutcome<ShipGroup> unanswered = awaitTask(flow.finish());
        // A lost answer is reported as an outcome of the kind Failed, not thrown, so finish() can
        // be called again on the same flow.
        QCOMPARE(unanswered.kind, OperationOutcome<ShipGroup>::Kind::Failed);
        m_site.sim.request("DELETE", QStringLiteral("/_sim/faults"));
        // What is counted next belongs to the retry alone.
        m_site.sim.clearRequests();
        const OperationOutcome<ShipGroup> again = awaitTask(flow.finish());
        QVERIFY2(again.isDone(), qPrintable(again.text()));
        const ShipGroup &moved = again.record;
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("PATCH")), QStringList());
        // One read of the group, by its barcode, has to be enough: it shows P7-3 already in place,
        // and the outcome is done without another PATCH.
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("GET")), QStringList{"GET /quillon/lv/api/ship-groups/SB30002"});
        QStringList items;
        for (const ShipGroupItem &item : moved.items)
            items << item.referenceId;
        QVERIFY2(items.contains(QStringLiteral("P7-3")), qPrintable(items.join(',')));
    }

    void binOutWithoutOtherBoxesStopsEveryItemsBinning()
    {
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ShipGroup sg30001 = m_site.shipGroup(QStringLiteral("SB30001"));
        NetworkClients &apis = m_site.clients();
        BinningOutFlow flow(apis.productBoxesApi(), apis.shipGroupsApi(), sg30001);
        awaitTask(flow.findOtherBoxes());
        // Without other boxes finish() takes its other path: it stops the binning of each item by
        // its own request instead of updating the items of the group.
        QVERIFY(flow.otherBoxes().isEmpty());
        flow.scan(QStringLiteral("PB20001"));
        flow.scan(QStringLiteral("PB20002"));
        // PB20001 is only ready for binning: its stop is refused; PB20002's went through.
        const OperationOutcome<ShipGroup> partly = awaitTask(flow.finish());
        // One of two stops went through, so the outcome is neither done nor failed. The text gives
        // the count and then goes on with the reason.
        QCOMPARE(partly.kind, OperationOutcome<ShipGroup>::Kind::PartlyDone);
        QVERIFY2(partly.text().startsWith(QStringLiteral("Binning stopped for 1 of 2 boxes: ")), qPrintable(partly.text()));
        QCOMPARE(m_site.productBox("PB20002").workflowStatus(WorkflowAction::binning), WorkflowStatus::done);
        // Starts PB20001 without going through the flow, so that the server will accept its stop
        // at the next attempt. The flow can learn of this only by reading the box again.
        awaitTask(m_site.clients().productBoxesApi().requestTransition(
            Transition{QStringLiteral("PB20001"), WorkflowAction::binning, TransitionEvent::start, PaperSide::notSet}));
        // Also removes the start sent just above, which would otherwise count among the POST
        // requests of the retry.
        m_site.sim.clearRequests();
        // Trying again stops only what is left, after reading where it stands.
        const OperationOutcome<ShipGroup> finished = awaitTask(flow.finish());
        QVERIFY2(finished.isDone(), qPrintable(finished.text()));
        const ShipGroup &moved = finished.record;
        // PB20002 was stopped at the first attempt and must not be sent again.
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")),
                 QStringList{"POST /quillon/lv/api/product-boxes/PB20001/transition"});
        // Checks only that the box was read, as the retry may make other reads as well.
        QVERIFY(m_site.sim.serviceRequests(QStringLiteral("GET")).contains(QStringLiteral("GET /quillon/lv/api/product-boxes/PB20001")));
        QCOMPARE(m_site.productBox("PB20001").workflowStatus(WorkflowAction::binning), WorkflowStatus::done);
        QCOMPARE(moved.id, QStringLiteral("SG30001"));
    }
};

STATION_TEST_GUILESS_MAIN(TestBinningFlows)
#include "tst_binning_flows.moc"
