/*
 * Drives ProgressHelper::progressActions against a local fake HTTP server and checks which
 * workflow transitions it sends for press sheets, product boxes and components. Each test builds a
 * record and its steps from short wire strings, loads the server with canned replies, waits for
 * the coroutine, then compares the recorded requests and the returned record. The server, the
 * station and the helper are shared by the whole test class, so recorded requests have to be
 * cleared between tests. Other tests cover records that must not be sent, refusals, a step that
 * never moves, and the extraction of a job id from a scanned code.
 */
#include "await_task.h"
#include "fake_http_server.h"

#include "core/api/quillon/components_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/network/conflict_exception.h"
#include "core/network/rest_client.h"
#include "core/platform/platform.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/progress_helper.h"
#include "test_main.h"

#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

using json = nlohmann::ordered_json;

// Starts from an explicit array so that an empty step list serialises as [] and not as null, which
// a default-constructed json value would give.
json workflowJson(const QStringList &steps)
{
    json array = json::array();
    for (const QString &step : steps)
        array.push_back(step.toStdString());
    return array;
}

// Parses one element per wire string, such as "is ready for:printing:front": the status first,
// then the action with its optional detail.
QList<WorkflowElement> workflowOf(const QStringList &steps)
{
    QList<WorkflowElement> workflow;
    for (const QString &step : steps)
        workflow.append(WorkflowElement::fromJson(step));
    return workflow;
}

// Turns elements back into wire strings, the reverse of workflowOf, so that a failed comparison
// prints readable steps.
QStringList wireOf(const QList<WorkflowElement> &workflow)
{
    QStringList steps;
    for (const WorkflowElement &step : workflow)
        steps << step.toJson();
    return steps;
}

// The same shape serves as the input record and as the server's reply. It carries no sheet items,
// which pressSheetKeepsItsPositions relies on. The empty objects are spelled json::object()
// because a bare {} would become null.
json sheetJson(const QStringList &steps)
{
    return {{"id", 10001}, {"quantity", 500}, {"status", "valid"}, {"workflow", workflowJson(steps)},
            {"previews", json::object()}, {"original", json::object()}};
}

// The barcode contains a space and a slash on purpose: in the request path it has to appear as
// PB%207%2F1, or the slash would split it into two path segments.
json boxJson(const QStringList &steps)
{
    return {{"barcode", "PB 7/1"},       {"order", 5050},   {"order_item", 1},
            {"quantity", 40},            {"status", "valid"}, {"weight", 2.5},
            {"product_box_type", "M"},   {"press_sheet_items", json::array({1, 2})},
            {"workflow", workflowJson(steps)}};
}

json componentJson(const QStringList &steps)
{
    return {{"barcode", "C-77"}, {"order", 5050}, {"order_item", 2}, {"quantity", 10}, {"press_sheet", 10002},
            {"press_sheet_item", 4}, {"workflow", workflowJson(steps)}, {"valid", true}};
}

// Wraps a record as a successful reply; the helper reads the new workflow from this body after a
// transition.
FakeResponse ok(const json &body) { return {200, "OK", QByteArray::fromStdString(body.dump())}; }

} // namespace

// Fixture for all the tests. Qt Test creates one instance and calls the private slots on it, so
// the members below live across every test and data row.
class TestProgressHelper : public QObject
{
    Q_OBJECT

private:
    FakeHttpServer m_server;
    // A station with no deployment values: its Quillon APIs point at the fake server.
    Station m_station { DeploymentConfig {} };
    // Must stay declared after m_station: members are initialised in declaration order, and this
    // initialiser already asks the station for its API objects.
    ProgressHelper m_helper{m_station.networkClients().pressSheetsApi(), m_station.networkClients().productBoxesApi(),
                            m_station.networkClients().componentsApi()};

    NetworkClients &clients() { return m_station.networkClients(); }

    // Flattens each recorded request to "METHOD path transition", for example "POST
    // /api/components/C-77/transition stop:cutting", in the order received. Parsing is told not to
    // throw, so a body that is not a JSON object yields an empty transition and shows up as a
    // mismatch in the comparison.
    QStringList sentTransitions() const
    {
        QStringList sent;
        for (const RecordedRequest &request : m_server.requests()) {
            const json body = json::parse(request.body.toStdString(), nullptr, false);
            sent << QString::fromUtf8(request.method + ' ' + request.path()) + QStringLiteral(" ")
                        + QString::fromStdString(body.is_object() ? body.value("transition", std::string()) : "");
        }
        return sent;
    }

private Q_SLOTS:
    // Runs once before the first test. The server has to be listening before its base URL is
    // handed to the APIs.
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        clients().quillonRestClient().init(QStringLiteral("Quillon-Station"), QStringLiteral("token"),
                                           QStringLiteral("tester@quillon.test"));
        // The list type is written out because the three pointers have different types, so the
        // compiler could not deduce a common one.
        for (BaseNetworkApi *api : std::initializer_list<BaseNetworkApi *>{
                 &clients().pressSheetsApi(), &clients().productBoxesApi(),
                 &clients().componentsApi()})
            api->init(m_server.baseUrl(), QStringLiteral("LV"));
    }
    // Qt Test calls this before each test function and each data row, so request counts start from
    // zero every time.
    void init() { m_server.clear(); }

    void passes_data();
    void passes();
    void pressSheetKeepsItsPositions();
    void shipGroupsAndOtherRecordsAreLeftAlone();
    void stopsAtTheFirstFailure();
    void boundsThePassesWhenTheServerDoesNotMoveTheStep();
    void filteredJobId_data();
    void filteredJobId();
};

void TestProgressHelper::passes_data()
{
    // The column names here must match the names used by QFETCH in passes().
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("workflow");
    // Indexes into the workflow of the steps handed over; empty = the whole workflow.
    QTest::addColumn<QList<int>>("listed");
    // One reply per expected request, each giving the full workflow after that transition.
    QTest::addColumn<QList<QStringList>>("answers");
    QTest::addColumn<QStringList>("expectedSent");
    QTest::addColumn<QStringList>("expectedWorkflow");

    // The trailing space lets a row append the transition directly. The transition keeps action
    // and detail but swaps the status for a verb: "is ready for:printing:front" is sent as
    // "start:printing:front".
    const QString sheetPath = QStringLiteral("POST /api/press-sheets/10001/transition ");
    const QString boxPath = QStringLiteral("POST /api/product-boxes/PB%207%2F1/transition ");
    const QString componentPath = QStringLiteral("POST /api/components/C-77/transition ");

    // Only step 0 is handed over, so printing:back stays untouched although the second reply makes
    // it ready.
    QTest::addRow("ready step is started, then stopped")
        << "sheet" << QStringList{"is ready for:printing:front", "needs:printing:back"} << QList<int>{0}
        << QList<QStringList>{{"in progress:printing:front", "needs:printing:back"},
                              {"done:printing:front", "is ready for:printing:back"}}
        << QStringList{sheetPath + "start:printing:front", sheetPath + "stop:printing:front"}
        << QStringList{"done:printing:front", "is ready for:printing:back"};
    // With all steps handed over, printing:back is picked up once the reply to the first stop
    // makes it ready, giving four requests. Boxing also becomes ready at the end but is not sent
    // for a press sheet.
    QTest::addRow("a step that becomes ready joins in")
        << "sheet" << QStringList{"is ready for:printing:front", "needs:printing:back", "needs:boxing"} << QList<int>{}
        << QList<QStringList>{{"in progress:printing:front", "needs:printing:back", "needs:boxing"},
                              {"done:printing:front", "is ready for:printing:back", "needs:boxing"},
                              {"done:printing:front", "in progress:printing:back", "needs:boxing"},
                              {"done:printing:front", "done:printing:back", "is ready for:boxing"}}
        << QStringList{sheetPath + "start:printing:front", sheetPath + "stop:printing:front",
                       sheetPath + "start:printing:back", sheetPath + "stop:printing:back"}
        << QStringList{"done:printing:front", "done:printing:back", "is ready for:boxing"};
    QTest::addRow("halted is started")
        << "box" << QStringList{"done:boxing", "halted:binning"} << QList<int>{1}
        << QList<QStringList>{{"done:boxing", "in progress:binning"}, {"done:boxing", "done:binning"}}
        << QStringList{boxPath + "start:binning", boxPath + "stop:binning"}
        << QStringList{"done:boxing", "done:binning"};
    QTest::addRow("suspended is resumed")
        << "component" << QStringList{"suspended:cutting"} << QList<int>{}
        << QList<QStringList>{{"in progress:cutting"}, {"done:cutting"}}
        << QStringList{componentPath + "resume:cutting", componentPath + "stop:cutting"}
        << QStringList{"done:cutting"};
    // The reply to start already reports the step as done, so no stop follows: the helper goes by
    // the returned workflow, not by a fixed start and stop pair.
    QTest::addRow("unknown status is started")
        << "box" << QStringList{"unknown:staging"} << QList<int>{}
        << QList<QStringList>{{"done:staging"}} << QStringList{boxPath + "start:staging"} << QStringList{"done:staging"};
    QTest::addRow("needs and done send nothing")
        << "box" << QStringList{"done:boxing", "needs:binning"} << QList<int>{} << QList<QStringList>{}
        << QStringList{} << QStringList{"done:boxing", "needs:binning"};
    // Pairs with the next row: the same ready boxing step is skipped on a press sheet but started
    // and stopped on a product box.
    QTest::addRow("boxing of a press sheet is never sent")
        << "sheet" << QStringList{"done:printing", "is ready for:boxing"} << QList<int>{} << QList<QStringList>{}
        << QStringList{} << QStringList{"done:printing", "is ready for:boxing"};
    QTest::addRow("boxing of a product box is sent")
        << "box" << QStringList{"is ready for:boxing"} << QList<int>{}
        << QList<QStringList>{{"in progress:boxing"}, {"done:boxing"}}
        << QStringList{boxPath + "start:boxing", boxPath + "stop:boxing"} << QStringList{"done:boxing"};
}

void TestProgressHelper::passes()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, workflow);
    QFETCH(QList<int>, listed);
    QFETCH(QList<QStringList>, answers);
    QFETCH(QStringList, expectedSent);
    QFETCH(QStringList, expectedWorkflow);

    QList<WorkflowElement> steps;
    for (const int index : listed)
        steps.append(workflowOf(workflow).at(index));
    if (listed.isEmpty())
        steps = workflowOf(workflow);

    // Filled from the record the helper returns, so the last check shows that the server's replies
    // reached the caller. In rows without replies it must equal the input workflow.
    QStringList finalWorkflow;
    if (kind == QLatin1String("sheet")) {
        for (const QStringList &answer : answers)
            m_server.enqueue("POST", "/api/press-sheets/10001/transition", ok(sheetJson(answer)));
        const PressSheet result = QCoro::waitFor(
            m_helper.progressActions(PressSheet::fromJson(sheetJson(workflow)), steps)).record;
        finalWorkflow = wireOf(result.workflow);
    } else if (kind == QLatin1String("box")) {
        for (const QStringList &answer : answers)
            m_server.enqueue("POST", "/api/product-boxes/PB%207%2F1/transition", ok(boxJson(answer)));
        const ProductBox result =
            QCoro::waitFor(m_helper.progressActions(ProductBox::fromJson(boxJson(workflow)), steps)).record;
        finalWorkflow = wireOf(result.workflow);
    } else {
        for (const QStringList &answer : answers)
            m_server.enqueue("POST", "/api/components/C-77/transition", ok(componentJson(answer)));
        const Component result =
            QCoro::waitFor(m_helper.progressActions(Component::fromJson(componentJson(workflow)), steps)).record;
        finalWorkflow = wireOf(result.workflow);
    }
    // Compares whole lists, so an extra, missing or reordered request fails the row.
    QCOMPARE(sentTransitions(), expectedSent);
    QCOMPARE(finalWorkflow, expectedWorkflow);
}

void TestProgressHelper::pressSheetKeepsItsPositions()
{
    PressSheet sheet = PressSheet::fromJson(sheetJson({"is ready for:cutting"}));
    // The gap between 2 and 5 makes a renumbered list visible.
    for (const int position : {1, 2, 5}) {
        PressSheetItem item;
        item.pressSheet = sheet.id;
        item.position = position;
        sheet.items.append(item);
    }
    m_server.enqueue("POST", "/api/press-sheets/10001/transition", ok(sheetJson({"in progress:cutting"})));
    m_server.enqueue("POST", "/api/press-sheets/10001/transition", ok(sheetJson({"done:cutting"})));

    const PressSheet result = QCoro::waitFor(m_helper.progressActions(sheet, sheet.workflow)).record;
    QCOMPARE(wireOf(result.workflow), QStringList{"done:cutting"});
    QList<int> positions;
    for (const PressSheetItem &item : result.items)
        positions << item.position;
    // The replies hold no items, so these positions can only come from the sheet passed in. The
    // inner parentheses keep the commas from splitting the macro's arguments.
    QCOMPARE(positions, (QList<int>{1, 2, 5}));
}

void TestProgressHelper::shipGroupsAndOtherRecordsAreLeftAlone()
{
    ShipGroup group;
    group.id = QStringLiteral("SG30006");
    group.workflow = workflowOf({"is ready for:ship boxing"});
    const ShipGroup same = QCoro::waitFor(m_helper.progressActions(group, group.workflow)).record;
    // Compared as serialised JSON, which covers every field that toJson writes, not just the
    // workflow.
    QCOMPARE(same.toJson().dump(), group.toJson().dump());

    // Pages hand their route argument over as it is.
    const QVariant asArgument = QCoro::waitFor(
        m_helper.progressActions(QVariant::fromValue(group), group.workflow)).record;
    QCOMPARE(asArgument.value<ShipGroup>().toJson().dump(), group.toJson().dump());
    const QVariant text = QCoro::waitFor(m_helper.progressActions(QVariant(QStringLiteral("x")),
                                                                         workflowOf({"is ready for:qc"}))).record;
    QCOMPARE(text.toString(), QStringLiteral("x"));
    // Covers all three calls above, so it must come before the product box below sends its
    // request.
    QCOMPARE(m_server.requests().size(), 0);

    // ...and a product box inside a route argument is moved like any other.
    m_server.enqueue("POST", "/api/product-boxes/PB%207%2F1/transition", ok(boxJson({"done:qc"})));
    // The step is already in progress, so a single reply that marks it done is enough.
    const ProductBox box = ProductBox::fromJson(boxJson({"in progress:qc"}));
    const QVariant moved = QCoro::waitFor(m_helper.progressActions(QVariant::fromValue(box), box.workflow)).record;
    QCOMPARE(wireOf(moved.value<ProductBox>().workflow), QStringList{"done:qc"});
}

void TestProgressHelper::stopsAtTheFirstFailure()
{
    const ProductBox box = ProductBox::fromJson(boxJson({"is ready for:binning"}));
    // Refused at once: the server's own failure.
    m_server.respond("POST", "/api/product-boxes/PB%207%2F1/transition",
                     {409, "Conflict", R"({"message":"Box on hold"})"});
    using Outcome = OperationOutcome<ProductBox>;
    // The very first request is refused, so nothing has moved and the outcome is Failed. The count
    // of one below shows that the refusal is not retried.
    const Outcome refused = awaitTask(m_helper.progressActions(box, box.workflow));
    QCOMPARE(refused.kind, Outcome::Kind::Failed);
    QVERIFY(isFailureOf<ConflictException>(refused.failure));
    QVERIFY2(refused.text().startsWith(QLatin1String("Conflict: ")), qPrintable(refused.text()));
    QCOMPARE(m_server.requests().size(), 1);

    // Refused after a step moved: what moved, and the box as it left it, come with the failure.
    m_server.clear();
    // The queued reply is used up first and the standing 409 answers what follows: start:binning
    // succeeds, then the next request is refused.
    m_server.enqueue("POST", "/api/product-boxes/PB%207%2F1/transition", ok(boxJson({"in progress:binning"})));
    m_server.respond("POST", "/api/product-boxes/PB%207%2F1/transition",
                     {409, "Conflict", R"({"message":"Box on hold"})"});
    const Outcome partly = awaitTask(m_helper.progressActions(box, box.workflow));
    QCOMPARE(partly.kind, Outcome::Kind::PartlyDone);
    QCOMPARE(partly.wentThrough, QStringLiteral("Moved on: start:binning"));
    QVERIFY(isFailureOf<ConflictException>(partly.failure));
    QVERIFY2(partly.text().startsWith(QLatin1String("Moved on: start:binning: Conflict: ")), qPrintable(partly.text()));
    // The record reflects the last successful reply: neither the input's "is ready for" nor a done
    // step that the server never confirmed.
    QCOMPARE(wireOf(partly.record.workflow), QStringList{"in progress:binning"});
    QCOMPARE(m_server.requests().size(), 2);
}

void TestProgressHelper::boundsThePassesWhenTheServerDoesNotMoveTheStep()
{
    // A server that accepts "start" but keeps the step where it was.
    m_server.respond("POST", "/api/press-sheets/10001/transition", ok(sheetJson({"is ready for:laminating"})));
    const PressSheet sheet = PressSheet::fromJson(sheetJson({"is ready for:laminating"}));
    const OperationOutcome<PressSheet> stalled = awaitTask(m_helper.progressActions(sheet, sheet.workflow));
    // Accepted requests that leave the step in place do not count as progress, so this is Failed
    // and not PartlyDone.
    QCOMPARE(stalled.kind, OperationOutcome<PressSheet>::Kind::Failed);
    QString message;
    // The failure is carried as an exception pointer, so it has to be rethrown to read its kind
    // and text.
    try {
        std::rethrow_exception(stalled.failure);
    } catch (const StationException &error) {
        QCOMPARE(error.kind(), StationException::Kind::ProgressStalled);
        message = error.text();
    }
    QCOMPARE(message, QStringLiteral("Cannot progress press sheet 10001: the step \"is ready for:laminating\" did not "
                                     "advance after 6 requests (last sent: start:laminating)"));
    // Ties the limit to the number of steps handed over: for one step it equals the 6 requests
    // named in the message.
    QCOMPARE(m_server.requests().size(), ProgressHelper::passLimit(1));
}

// The expected value is the leading run of digits: "12A12" gives "12" because reading stops at the
// first other character, and "A123" gives an empty string.
void TestProgressHelper::filteredJobId_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::addRow("sheet with copy number") << "123456-2" << "123456";
    QTest::addRow("digits only") << "98765" << "98765";
    QTest::addRow("letter first") << "A123" << "";
    QTest::addRow("sheet label") << "12345-S1" << "12345";
    QTest::addRow("suffix of digits after a letter") << "12A12" << "12";
    QTest::addRow("empty") << "" << "";
    // These are Unicode decimal digits that QChar::isDigit would accept, so the row pins the match
    // to ASCII 0 to 9.
    QTest::addRow("non-ASCII digits do not count") << QString::fromUtf8("١٢٣") << "";
}

void TestProgressHelper::filteredJobId()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(ProgressHelper::filteredJobId(code), expected);
}

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not a header, and the generated code needs to see that definition first.
STATION_TEST_GUILESS_MAIN(TestProgressHelper)
#include "tst_progress_helper.moc"
