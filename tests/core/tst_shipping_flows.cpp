// Ship groups and the shipping page: which groups are listed and found, how they are shown, the
// weight's text, the shipping label flow and moving an item into a ship box of its own.
#include "await_task.h"
#include "fake_http_server.h"
#include "signed_in_site.h"

#include "core/api/quillon/ship_groups_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/base/station_exception.h"
#include "core/api/sableway/print_provider_api.h"
#include "core/data/shipment_response.h"
#include "core/network/rest_client.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/ship_groups_flow.h"
#include "core/workflow/shipping_flow.h"
#include "test_main.h"

#include <QTest>

#include <optional>

namespace {

// Checks how ship groups are listed, searched, titled and changed, and how the shipping page
// prints labels and splits off items. The early tests call static functions on groups built in
// memory, and one reads pages from a fake HTTP server. The later ones run the flows against the
// simulator behind the shared m_site, which is started once, so each of them begins by preparing
// or resetting it. The retry tests follow one pattern: set a fault, let the first try fail, remove
// the fault, clear the request log, try again and count what was sent. The fixed time below keeps
// the expiry checks independent of the clock.
const QDateTime kNow = QDateTime(QDate(2026, 12, 16), QTime(15, 0));

// Builds a group in memory with the barcode doubling as its id. The items are named PB0, PB1 and
// so on in every group, so only their count sets two groups apart; items = 0 gives a group with
// nothing in it.
ShipGroup group(const QString &bin, const QString &barcode, int items = 1, const QDateTime &expires = kNow)
{
    ShipGroup group;
    group.id = barcode;
    group.bin = bin;
    group.barcode = barcode;
    group.expiresAt = expires;
    for (int i = 0; i < items; ++i)
        group.items.append(ShipGroupItem{QStringLiteral("PB%1").arg(i), ShipGroupItemStatus::InBin, QString(), 1});
    return group;
}

// Reduces groups to the bin, or to the barcode where there is no bin, and keeps their order. One
// comparison of the result therefore checks both which groups were kept and how they were sorted.
QStringList names(const QList<ShipGroup> &groups)
{
    QStringList list;
    for (const ShipGroup &group : groups)
        list << (group.bin.isEmpty() ? group.barcode : group.bin);
    return list;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and repeats a test once for each
// row of the slot with the same name plus _data. Members outside the slots section, such as
// siteFlow(), are helpers and are not run as tests.
class TestShippingFlows : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the class, so what one test changes in the simulator is still there
    // for the next until it is prepared or reset.
    SignedInSite m_site;
    // Returns a new flow over the shared site's clients. A retry test must make both tries on the
    // same flow object, as the page would, and not call this again in between.
    ShippingFlow siteFlow()
    {
        NetworkClients &apis = m_site.clients();
        return ShippingFlow(apis.ordersApi(), apis.productBoxesApi(), apis.shipGroupsApi(), apis.printProviderApi(),
                            apis.varrickApi());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first test, because Qt Test gives initTestCase that role.
        m_site.start();
    }

    void listQueries()
    {
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(ShipGroupsFlow::listQuery(true),
                 (QueryMap{{"page", "1"}, {"per_page", "100"},
                           {"workflow", "is ready for:ship boxing,in progress:ship boxing"}}));
        // The page number must be the first pair: the paging test below matches the start of the
        // query text against it.
        QCOMPARE(ShipGroupsFlow::listQuery(true, 3).first(), (std::pair<QString, QString>{"page", "3"}));
        // The full list is sorted by shipping date and carries neither a page nor a workflow
        // filter.
        QCOMPARE(ShipGroupsFlow::listQuery(false), (QueryMap{{"sort", "shipping-date"}}));
    }

    // Pages are read until one is not full; a server that answers every page with the first one
    // does not keep the station reading for ever.
    void binsOnlyListReadsEveryPage_data()
    {
        // The sizes of the answers in the order they are served. A page is full at 100, the
        // per_page value of the query.
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<bool>("repeatsFirstPage");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("requests");
        QTest::addRow("full, then short") << QList<int>{100, 3} << false << 103 << 2;
        // A full page cannot show that it is the last one, so a list of exactly 100 groups costs a
        // second request that comes back empty.
        QTest::addRow("full, then empty") << QList<int>{100, 0} << false << 100 << 2;
        QTest::addRow("two full, then short") << QList<int>{100, 100, 1} << false << 201 << 3;
        QTest::addRow("one short page") << QList<int>{7} << false << 7 << 1;
        // The second answer holds the same 100 groups again. Nothing new arrives, so reading stops
        // after two requests and the groups are listed once, giving 100 and not 200.
        QTest::addRow("server that does not page") << QList<int>{100, 100} << true << 100 << 2;
    }
    void binsOnlyListReadsEveryPage()
    {
        QFETCH(QList<int>, pages);
        QFETCH(bool, repeatsFirstPage);
        QFETCH(int, listed);
        QFETCH(int, requests);
        // Declared before the station so that it is destroyed after it, and the clients never
        // outlive the server they talk to.
        FakeHttpServer server;
        QVERIFY(server.listen());
        Station station{DeploymentConfig{}};
        NetworkClients &clients = station.networkClients();
        clients.quillonRestClient().init(QStringLiteral("Quillon-Station"), QStringLiteral("token"),
                                         QStringLiteral("packer@quillon.test"));
        clients.shipGroupsApi().init(server.baseUrl(), QStringLiteral("LV"));
        int first = 0;
        // as_const keeps the range loop from detaching the shared list.
        for (const int size : std::as_const(pages)) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            // Without repetition the numbering runs on from page to page: sizes 100, 100 and 1
            // start at 0, 100 and 200, so no group occurs twice. With repetition every page starts
            // at 0 and the groups are the same.
            const int start = repeatsFirstPage ? 0 : first;
            for (int i = start; i < start + size; ++i)
                list.push_back(group(QStringLiteral("B%1").arg(i), QStringLiteral("SB%1").arg(i)).toJson());
            first += size;
            // Answers are queued before the flow runs, one for each request the row expects.
            server.enqueue("GET", "/api/ship-groups", FakeResponse{200, "OK", QByteArray::fromStdString(list.dump())});
        }
        ShipGroupsFlow flow(clients.binsApi(), clients.shipGroupsApi(), clients.varrickApi());
        QCOMPARE(awaitTask(flow.fetchShipGroups(true)).size(), listed);
        QCOMPARE(server.requests().size(), requests);
        // Pages count from 1, hence i + 1. The ampersand after each value makes the match exact,
        // so page=1 cannot pass for page=10, and it also requires another parameter after
        // per_page.
        for (int i = 0; i < requests; ++i)
            QVERIFY2(server.requests().at(i).query().startsWith(QStringLiteral("page=%1&per_page=100&").arg(i + 1).toUtf8()),
                     server.requests().at(i).target.constData());
    }

    void listedGroups()
    {
        // The groups are deliberately out of order. A3 is dropped for having no items, and the
        // rest are sorted by expiry: B4 a minute before kNow, SB2 one day after, A1 two days
        // after. With bins only, SB2 goes too because its bin is empty.
        const QList<ShipGroup> groups{group("A1", "SB1", 1, kNow.addDays(2)), group("", "SB2", 1, kNow.addDays(1)),
                                      group("A3", "SB3", 0, kNow), group("B4", "SB4", 2, kNow.addSecs(-60))};
        QCOMPARE(names(ShipGroupsFlow::listed(groups, false)), (QStringList{"B4", "SB2", "A1"}));
        QCOMPARE(names(ShipGroupsFlow::listed(groups, true)), (QStringList{"B4", "A1"}));
    }

    void search_data()
    {
        QTest::addColumn<QString>("bin");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("bin contains the text") << "A12" << "SB1" << "a1" << true;
        // The bin is what the row shows, so a group in B7 is not found through its barcode A100,
        // although that text would match.
        QTest::newRow("a bin hides a matching barcode") << "B7" << "A100" << "a1" << false;
        QTest::newRow("no bin: the barcode counts") << "" << "xa1y" << "a1" << true;
        QTest::newRow("no bin, no match") << "" << "SB9" << "a1" << false;
        QTest::newRow("empty text shows all") << "B7" << "SB1" << "" << true;
    }
    // Matching ignores case and looks anywhere in the text: "a1" is found in "A12" and in "xa1y".
    void search()
    {
        QFETCH(QString, bin);
        QFETCH(QString, barcode);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QCOMPARE(ShipGroupsFlow::matchesSearch(group(bin, barcode), text), shown);
    }

    // Search falls back to the barcode when there is no bin, so "xa1y" would match "a1" here. It
    // stays out only because listed() has already removed it, which is why the list must be
    // filtered before it is searched.
    void binsOnlyNeverListsAGroupWithoutBin()
    {
        const QList<ShipGroup> listed = ShipGroupsFlow::listed({group("", "xa1y"), group("A12", "SB1")}, true);
        QCOMPARE(names(ShipGroupsFlow::search(listed, QStringLiteral("a1"))), QStringList{"A12"});
    }

    void rowTitleAndExpiry()
    {
        QCOMPARE(ShipGroupsFlow::rowTitle(group("A12", "SB1", 2)), QStringLiteral("A12 (2)"));
        QCOMPARE(ShipGroupsFlow::rowTitle(group("", "SB1", 3)), QStringLiteral("SB1 (3)"));
        // The current time is passed in, so the check needs no real clock. The two calls lie a
        // minute on either side of it.
        QVERIFY(ShipGroupsFlow::isExpired(kNow.addSecs(-60), kNow));
        QVERIFY(!ShipGroupsFlow::isExpired(kNow.addSecs(60), kNow));
    }

    // The text keeps at least one decimal and otherwise uses the fewest digits that read back as
    // the same double, so nothing is rounded away.
    void weightText_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2.0 << "2.0";
        QTest::newRow("two decimals") << 2.35 << "2.35";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("a tenth") << 0.1 << "0.1";
        // In binary floating point 0.1 + 0.2 is not the double nearest to 0.3, so the shortest
        // exact text needs 17 significant digits.
        QTest::newRow("sum that is not a tenth") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("largest") << 1000.0 << "1000.0";
    }
    void weightText()
    {
        QFETCH(double, weight);
        QFETCH(QString, text);
        QCOMPARE(ShipGroupsFlow::weightText(weight), text);
    }

    void shippingPageTexts()
    {
        ShipGroup sb1 = group("", "SB1");
        sb1.productBoxType = QStringLiteral("Small");
        QCOMPARE(ShippingFlow::title(sb1), QStringLiteral("SB1  Small"));
        sb1.productBoxType.clear();
        // The second space belongs to the box type: without a type one trailing space remains,
        // with one there are two spaces in between.
        QCOMPARE(ShippingFlow::title(sb1), QStringLiteral("SB1 "));
        // The button and the weight both follow the state of the ship label step: while it is
        // ready the page offers a first print and hides the weight, and once it is done it offers
        // a reprint and shows the weight.
        sb1.workflow = {WorkflowElement::fromJson(QStringLiteral("is ready for:ship label"))};
        QCOMPARE(ShippingFlow::printButtonText(sb1), QStringLiteral("Print Shipping Label"));
        QVERIFY(!ShippingFlow::showsWeight(sb1));
        sb1.workflow = {WorkflowElement::fromJson(QStringLiteral("done:ship label"))};
        QCOMPARE(ShippingFlow::printButtonText(sb1), QStringLiteral("Reprint Shipping Label"));
        QVERIFY(ShippingFlow::showsWeight(sb1));
    }

    // Against the simulator from here on.

    void labelStartsTheStepAndIsTheFirstShipmentsLabel()
    {
        // prepare() reports trouble as text, and an empty string means the site is ready. Checking
        // it first makes a setup problem fail with its own message instead of as a wrong label.
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ShippingFlow flow = siteFlow();
        const OperationOutcome<ShippingFlow::Label> done = awaitTask(flow.shippingLabel(m_site.shipGroup(QStringLiteral("SG30003"))));
        QVERIFY2(done.isDone(), qPrintable(done.text()));
        const ShippingFlow::Label &outcome = done.record;
        QCOMPARE(outcome.group.workflowStatus(WorkflowAction::ship_label), WorkflowStatus::in_progress);
        // Exactly one POST is allowed, the transition that starts the step. Reads are not counted
        // here.
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")), QStringList{"POST /quillon/lv/api/ship-groups/SG30003/transition"});
        // Fetches the same shipments directly from the print provider to have something to compare
        // with. There must be two of them, or the test could not tell that the flow picks the
        // first.
        const QList<ShipmentResponse> shipments = awaitTask(
            m_site.clients().printProviderApi().fetchShippingLabel(qint64(5052), QStringLiteral("1ZSIM00000000000001")));
        QCOMPARE(shipments.size(), 2);
        QVERIFY(outcome.label);
        // The provider sends the label as base64 and the flow returns it decoded, one Latin-1
        // character per byte, so the comparison is made on bytes.
        QCOMPARE(outcome.label->toLatin1(), QByteArray::fromBase64(shipments.first().data.toLatin1()));
    }

    void aLabelTriedAgainAfterAnUnansweredStartReadsTheGroupFirst_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("postsOnTheRetry");
        // The server started the step and the answer was lost: the group read again says so.
        QTest::addRow("answer lost") << "reset" << QStringList();
        // The server refused: the group read again is still ready, and the retry starts the step.
        QTest::addRow("refused") << "status" << QStringList{"POST /quillon/lv/api/ship-groups/SG30003/transition"};
    }
    void aLabelTriedAgainAfterAnUnansweredStartReadsTheGroupFirst()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, postsOnTheRetry);
        QVERIFY2(m_site.problem().isEmpty(), qPrintable(m_site.problem()));
        // The row before this one leaves SG30003 with its step in progress, so without a reset the
        // group would no longer be ready.
        m_site.sim.reset();
        ShippingFlow flow = siteFlow();
        const ShipGroup ready = m_site.shipGroup(QStringLiteral("SG30003"));
        // The fault applies to the transition path alone, so reading the group still works.
        // "reset" lets the server do the work and then drops the connection, while "status"
        // answers 500 without doing it.
        nlohmann::ordered_json body{{"path", "/quillon/lv/api/ship-groups/SG30003/transition"}};
        if (fault == QLatin1String("reset"))
            body["reset"] = true;
        else
            body["status"] = 500;
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"), body);
        const OperationOutcome<ShippingFlow::Label> failed = awaitTask(flow.shippingLabel(ready));
        QCOMPARE(failed.kind, OperationOutcome<ShippingFlow::Label>::Kind::Failed);
        // The failed try learned nothing new about the group, so the button still offers the first
        // print and not a reprint.
        QCOMPARE(failed.button, QStringLiteral("Print Shipping Label"));
        // The fault must go before the retry, which would otherwise meet it again, and the log is
        // cleared so that the checks below see only the retry's requests.
        m_site.sim.request("DELETE", QStringLiteral("/_sim/faults"));
        m_site.sim.clearRequests();

        // The page tries again with the group it holds, which no answer has updated.
        const OperationOutcome<ShippingFlow::Label> again = awaitTask(flow.shippingLabel(ready));
        QVERIFY2(again.isDone(), qPrintable(again.text()));
        const ShippingFlow::Label *outcome = &again.record;
        QVERIFY(outcome->label);
        QCOMPARE(outcome->group.workflowStatus(WorkflowAction::ship_label), WorkflowStatus::in_progress);
        // Order matters here: the group has to be read before anything is posted, because only the
        // server knows whether the lost start took effect.
        const QStringList requests = m_site.sim.serviceRequests();
        QVERIFY2(!requests.isEmpty() && requests.first() == QStringLiteral("GET /quillon/lv/api/ship-groups/") + ready.barcode,
                 qPrintable(requests.join(QLatin1Char('\n'))));
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")), postsOnTheRetry);
    }

    void aLabelWhoseFetchFailedIsOnlyFetchedOnTheNextTry()
    {
        QVERIFY2(m_site.problem().isEmpty(), qPrintable(m_site.problem()));
        m_site.sim.reset();
        using Outcome = OperationOutcome<ShippingFlow::Label>;
        ShippingFlow flow = siteFlow();
        // Only the label request fails; the transition before it succeeds. That is what makes the
        // outcome PartlyDone and not Failed.
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"),
                           {{"path", "/sableway/api/v1/shipping/order/5052/labels"}, {"status", 503}});
        const Outcome partly = awaitTask(flow.shippingLabel(m_site.shipGroup(QStringLiteral("SG30003"))));
        QCOMPARE(partly.kind, Outcome::Kind::PartlyDone);
        QVERIFY2(partly.text().startsWith(QStringLiteral("Label step started; the label could not be fetched: ")),
                 qPrintable(partly.text()));
        // The record carries the group as the transition left it, in progress, and the button has
        // already changed to a reprint.
        QCOMPARE(partly.record.group.workflowStatus(WorkflowAction::ship_label), WorkflowStatus::in_progress);
        QCOMPARE(partly.button, QStringLiteral("Reprint Shipping Label"));
        m_site.sim.request("DELETE", QStringLiteral("/_sim/faults"));
        m_site.sim.clearRequests();

        // The page shows the group as the step left it and tries again with it: only the label is asked for.
        const Outcome again = awaitTask(flow.shippingLabel(partly.record.group));
        QVERIFY2(again.isDone(), qPrintable(again.text()));
        QVERIFY(again.record.label);
        const QStringList requests = m_site.sim.serviceRequests();
        // A single request proves that the step is not started again and that the group is not
        // read again, since its state is known this time.
        QCOMPARE(requests.size(), 1);
        QVERIFY2(requests.first().startsWith(QStringLiteral("GET /sableway/api/v1/shipping/order/5052/labels")),
                 qPrintable(requests.first()));
    }

    // The update page's three changes, tried again after the first try failed: after a refusal the
    // change is sent again; after a try that got no answer (done, then the connection reset) the
    // group is read first and nothing is sent twice (the server refuses a repeated add).
    void shipBoxChangeTriedAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("updatesOnTheRetry");
        // Three changes with two faults each give six rows. A refusal expects one update on the
        // retry, a lost answer none.
        for (const char *change : {"weight", "ship box", "product box"}) {
            QTest::addRow("%s, refused", change) << change << "status" << 1;
            QTest::addRow("%s, no answer", change) << change << "reset" << 0;
        }
    }
    void shipBoxChangeTriedAgain()
    {
        QFETCH(QString, change);
        QFETCH(QString, fault);
        QFETCH(int, updatesOnTheRetry);
        QVERIFY2(m_site.problem().isEmpty(), qPrintable(m_site.problem()));
        m_site.sim.reset();
        NetworkClients &clients = m_site.clients();
        ShipGroupsFlow flow(clients.binsApi(), clients.shipGroupsApi(), clients.varrickApi());
        // The product box is added to a different group, SB30002; the weight and ship box changes
        // use SB30003.
        const bool adding = change == QLatin1String("product box");
        const ShipGroup before = m_site.shipGroup(adding ? QStringLiteral("SB30002") : QStringLiteral("SB30003"));
        // Fetched before the fault is set and outside run(), so that it does not count among the
        // retry's requests.
        const Tag tag = awaitTask(clients.varrickApi().fetchTag(QStringLiteral("TG70000115")));
        // Each call starts a new task from the same "before" group, so the retry works with the
        // state held before the first try. The lambda only returns the flow's task and is no
        // coroutine itself, so its captures need not outlive the call.
        const auto run = [&]() -> QCoro::Task<ShipGroup> {
            if (change == QLatin1String("weight"))
                return flow.updateWeight(before, 12.25);
            if (change == QLatin1String("ship box"))
                return flow.changeBox(before, tag);
            return flow.addProductBox(before, QStringLiteral("P7-3"));
        };
        nlohmann::ordered_json injected{{"path", QStringLiteral("/quillon/lv/api/ship-groups/%1/update").arg(before.id).toStdString()}};
        if (fault == QLatin1String("reset"))
            injected["reset"] = true;
        else
            injected["status"] = 500;
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"), injected);
        // The first try has to fail with a StationException; for anything else the message tells
        // what happened instead.
        const auto failed = expectFailure<StationException>(run());
        QVERIFY2(failed.failure, qPrintable(failed.otherwise));
        m_site.sim.request("DELETE", QStringLiteral("/_sim/faults"));
        m_site.sim.clearRequests();

        const ShipGroup after = awaitTask(run());
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("PATCH")).size(), updatesOnTheRetry);
        // Reading and sending exclude each other: after a refusal there is one PATCH and no GET,
        // after a lost answer at least one GET and no PATCH. The label flow differs, as it reads
        // the group after a refusal too.
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("GET")).isEmpty(), updatesOnTheRetry == 1);
        // Looked up by the barcode of the result, because changing the ship box gives the group
        // the tag's barcode while its id stays the same. The request counts are taken before this
        // lookup so that it cannot add to them.
        const ShipGroup held = m_site.shipGroup(after.barcode);
        QCOMPARE(held.id, before.id);
        if (change == QLatin1String("weight")) {
            QCOMPARE(after.weight, 12.25);
        } else if (change == QLatin1String("ship box")) {
            QCOMPARE(after.barcode, QStringLiteral("TG70000115"));
            QCOMPARE(after.productBoxType, tag.boxType);
        } else {
            QStringList items;
            for (const ShipGroupItem &item : held.items)
                items << item.referenceId;
            // A count of 1 rules out both a lost add (0) and a repeated one (2).
            QCOMPARE(items.count(QStringLiteral("P7-3")), 1);
        }
    }

    void reprintStartsNothing()
    {
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ShippingFlow flow = siteFlow();
        const ShippingFlow::Label outcome = awaitTask(flow.shippingLabel(m_site.shipGroup(QStringLiteral("SG30004")))).record;
        // An empty list shows that printing again leaves the workflow alone and only reads.
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")), QStringList());
        QVERIFY(outcome.label && !outcome.label->isEmpty());
    }

    void noShipmentMeansNoLabel()
    {
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ShippingFlow flow = siteFlow();
        const ShippingFlow::Label outcome = awaitTask(flow.shippingLabel(m_site.shipGroup(QStringLiteral("SG30007")))).record;
        // A missing shipment is no error: the label stays unset, and the page builds its text from
        // the returned group, naming the order and the tracking number.
        QVERIFY(!outcome.label);
        QCOMPARE(ShippingFlow::noLabelText(outcome.group),
                 QStringLiteral("No shipping label for order 5056 (tracking 1ZSIM00000000000099) yet"));
    }

    void orderItemsComeInItemOrderOrNotAtAll()
    {
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ShippingFlow flow = siteFlow();
        const ShipGroup sg30003 = m_site.shipGroup(QStringLiteral("SG30003"));
        const QList<OrderItem> items = awaitTask(flow.fetchOrderItems(sg30003));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).number, 1);
        QCOMPARE(items.at(1).number, 2);
        // One failing product box is enough to make the whole fetch throw. The caller never gets a
        // shortened list that could pass for the complete order.
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"),
                           {{"path", "/quillon/lv/api/product-boxes/PB20005"}, {"status", 500}});
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(flow.fetchOrderItems(sg30003)));
    }

    void anItemMovesIntoAShipBoxOfItsOwn()
    {
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ShippingFlow flow = siteFlow();
        const Tag tag = awaitTask(flow.fetchTag(QStringLiteral("TG70000101")));
        // The tag supplies the new group's barcode and box type, and the product box becomes its
        // only item.
        const ShipGroup created = awaitTask(flow.putToSeparateShipBox(QStringLiteral("PB20005"), tag));
        QCOMPARE(created.barcode, tag.tagId);
        QCOMPARE(created.productBoxType, tag.boxType);
        QCOMPARE(created.items.size(), 1);
        QCOMPARE(created.items.first().referenceId, QStringLiteral("PB20005"));
        // Reading the group back by its id shows that the server stored it, not just that the flow
        // returned it.
        QCOMPARE(m_site.shipGroup(created.id).barcode, tag.tagId);
    }

    void aSeparateShipBoxTriedAgainIsMadeOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("postsOnTheRetry");
        // The server made the group and the answer was lost: the retry finds it.
        QTest::addRow("answer lost") << "reset" << QStringList();
        // The server refused: the retry makes it.
        QTest::addRow("refused") << "status" << QStringList{"POST /quillon/lv/api/ship-groups/create"};
    }
    void aSeparateShipBoxTriedAgainIsMadeOnce()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, postsOnTheRetry);
        QVERIFY2(m_site.problem().isEmpty(), qPrintable(m_site.problem()));
        m_site.sim.reset();
        ShippingFlow flow = siteFlow();
        // The tag is read once and used for both tries. Its id becomes the group's barcode, so the
        // same tag on the retry leads to the same group.
        const Tag tag = awaitTask(flow.fetchTag(QStringLiteral("TG70000101")));
        nlohmann::ordered_json body{{"path", "/quillon/lv/api/ship-groups/create"}};
        if (fault == QLatin1String("reset"))
            body["reset"] = true;
        else
            body["status"] = 500;
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"), body);
        // Unlike shippingLabel(), which reports failure in its outcome, this call throws.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(flow.putToSeparateShipBox(QStringLiteral("PB20005"), tag)));
        m_site.sim.request("DELETE", QStringLiteral("/_sim/faults"));
        m_site.sim.clearRequests();
        const ShipGroup made = awaitTask(flow.putToSeparateShipBox(QStringLiteral("PB20005"), tag));
        QCOMPARE(made.barcode, tag.tagId);
        // Holds for both rows: whether the group was found or newly made, it contains the item
        // once.
        QCOMPARE(made.items.size(), 1);
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")), postsOnTheRetry);
    }

    void updatesLandOnTheServer()
    {
        const QString problem = m_site.prepare();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ShipGroupsFlow flow(m_site.clients().binsApi(), m_site.clients().shipGroupsApi(),
                            m_site.clients().varrickApi());
        ShipGroup sg30003 = awaitTask(flow.updateWeight(m_site.shipGroup(QStringLiteral("SG30003")), 12.25));
        QCOMPARE(sg30003.weight, 12.25);
        const Tag tag = awaitTask(flow.fetchTag(QStringLiteral("TG70000116")));
        // Works on the group returned by the weight update, so the second change builds on the
        // first.
        sg30003 = awaitTask(flow.changeBox(sg30003, tag));
        QCOMPARE(sg30003.barcode, QStringLiteral("TG70000116"));
        QCOMPARE(sg30003.productBoxType, QStringLiteral("M"));
        // The group is still found under SG30003 although its barcode is now TG70000116. The
        // weight is checked once more to show that changing the box did not undo it.
        const ShipGroup onServer = m_site.shipGroup(QStringLiteral("SG30003"));
        QCOMPARE(onServer.weight, 12.25);
        QCOMPARE(onServer.productBoxType, QStringLiteral("M"));
    }
};

// Supplies main() without a GUI application. The .moc file has to be included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
STATION_TEST_GUILESS_MAIN(TestShippingFlows)
#include "tst_shipping_flows.moc"
