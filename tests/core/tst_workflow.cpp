/*
 * Pins the text forms that workflow data takes outside the program and the lookups built on them.
 * Step strings such as "done:printing:front" are parsed and written back, transitions are turned
 * into text, and boxes and ship groups are asked for a status or their current step. Further tests
 * fix the enum word lists and the way a scanned code is sorted into link, entity or sign-in code.
 * The tests share no state: a _data slot fills a table, and the slot of the same name runs once
 * per row.
 */
#include "core/data/json_parse_error.h"
#include "core/data/product_box.h"
#include "core/data/ship_group.h"
#include "core/data/workflow.h"
#include "core/workflow/scan_code.h"
#include "workflow_test_strings.h"
#include "test_main.h"

#include <QTest>

namespace {

// The steps keep their order, which statusLookup and currentStep depend on. A malformed step makes
// fromJson throw, so a mistyped table row fails its test instead of being left out.
QList<WorkflowElement> workflowOf(const QStringList &steps)
{
    QList<WorkflowElement> workflow;
    for (const QString &step : steps)
        workflow << WorkflowElement::fromJson(step);
    return workflow;
}

} // namespace

class TestWorkflow : public QObject
{
    Q_OBJECT

private slots:
    void parseStep_data();
    void parseStep();
    void everyStatusAndActionRoundTrips();
    void actionVocabulary();
    void transitionText_data();
    void transitionText();
    void statusLookup_data();
    void statusLookup();
    void currentStep_data();
    void currentStep();
    void enumLookups();
    void scanCodeKinds_data();
    void scanCodeKinds();
};

// A step is status:action with an optional :side. For good rows, written is what toJson must give
// back, which can differ from the input.
void TestWorkflow::parseStep_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<WorkflowStatus>("status");
    QTest::addColumn<WorkflowAction>("action");
    QTest::addColumn<PaperSide>("side");
    QTest::addColumn<QString>("written"); // or, for a failure, a part of the error text

    // S and A only fill the enum columns of failing rows, where parseStep returns before it
    // fetches them. N does that too, but is also the real expected side for steps that name none.
    const auto S = WorkflowStatus::unknown;
    const auto A = WorkflowAction::aqueous_coating;
    const auto N = PaperSide::notSet;
    QTest::addRow("two parts") << "needs:printing" << true << WorkflowStatus::needs << WorkflowAction::printing << N
                               << "needs:printing";
    // Only colons separate the parts. Blanks belong to the words, so "is ready for" stays one
    // status.
    QTest::addRow("blanks in words") << "is ready for:ship label" << true << WorkflowStatus::is_ready_for
                                     << WorkflowAction::ship_label << N << "is ready for:ship label";
    QTest::addRow("three-word action") << "in progress:pdf vt building:both" << true << WorkflowStatus::in_progress
                                       << WorkflowAction::pdf_vt_building << PaperSide::both
                                       << "in progress:pdf vt building:both";
    QTest::addRow("side") << "done:printing:front" << true << WorkflowStatus::done << WorkflowAction::printing
                          << PaperSide::front << "done:printing:front";
    // The side is read only when there are exactly three parts. With four, both front and extra
    // are dropped and the step is written back as "done:printing", so this input does not survive
    // a round trip.
    QTest::addRow("four parts switch side off") << "done:printing:front:extra" << true << WorkflowStatus::done
                                                << WorkflowAction::printing << N << "done:printing";
    // Both words are wrong here, yet the expected error names the action. The action is therefore
    // looked up before the status, and swapping the two lookups would change the message.
    QTest::addRow("underscores are not wire words")
        << "is_ready_for:ship_label" << false << S << A << N << "Unknown workflow action \"ship_label\"";
    QTest::addRow("side compares exactly") << "done:printing:Front" << false << S << A << N
                                           << "Unknown paper side \"Front\"";
    QTest::addRow("status compares exactly") << "Needs:printing" << false << S << A << N
                                             << "Unknown workflow status \"Needs\"";
    // A trailing colon makes a third, empty part. It is rejected as an unknown side and not read
    // as a step without one.
    QTest::addRow("empty side") << "needs:printing:" << false << S << A << N << "Unknown paper side \"\"";
    QTest::addRow("one part") << "done" << false << S << A << N << "Invalid value for workflow element done";
    QTest::addRow("empty") << "" << false << S << A << N << "Invalid value for workflow element ";
}

void TestWorkflow::parseStep()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, written);

    if (!ok) {
        try {
            WorkflowElement::fromJson(text);
            QFAIL("parsed a bad step");
        } catch (const JsonParseError &error) {
            // Steps with too few parts are checked against the whole message, which ends with the
            // input. For unknown words the table holds only a part of the message, so containing
            // it is enough.
            if (written.startsWith(QLatin1String("Invalid value")))
                QCOMPARE(error.text(), written);
            else
                QVERIFY2(error.text().contains(written), qPrintable(error.text()));
        }
        return;
    }
    QFETCH(WorkflowStatus, status);
    QFETCH(WorkflowAction, action);
    QFETCH(PaperSide, side);
    const WorkflowElement element = WorkflowElement::fromJson(text);
    QCOMPARE(element.status, status);
    QCOMPARE(element.action, action);
    QCOMPARE(element.side, side);
    QCOMPARE(element.toJson(), written);
}

// Goes through the full product of the three enums, 7 statuses by 47 actions for each side. Two
// members sharing a wire word, or a word containing a colon, would come back as something else and
// fail here.
void TestWorkflow::everyStatusAndActionRoundTrips()
{
    for (WorkflowStatus status : enumMembers<WorkflowStatus>()) {
        for (WorkflowAction action : enumMembers<WorkflowAction>()) {
            for (PaperSide side : enumMembers<PaperSide>()) {
                // The fields are given as action, status, side, while the text form puts the
                // status first.
                const WorkflowElement element{action, status, side};
                QCOMPARE(WorkflowElement::fromJson(element.toJson()), element);
            }
        }
    }
}

// Pins the size and the order of the list, not just its content. A member added, removed or moved
// shifts the count or one of the fixed positions (30 for qc and 38 for ship_label, counted from
// 0), so such a change has to be made here as well.
void TestWorkflow::actionVocabulary()
{
    const QList<WorkflowAction> &actions = enumMembers<WorkflowAction>();
    QCOMPARE(actions.size(), 47);
    QCOMPARE(actions.first(), WorkflowAction::aqueous_coating);
    QCOMPARE(actions.last(), WorkflowAction::uv_pdf_building);
    QCOMPARE(actions.indexOf(WorkflowAction::qc), 30);
    QCOMPARE(actions.indexOf(WorkflowAction::ship_label), 38);
    for (WorkflowAction action : actions) {
        QVERIFY(!wireWord(action).contains(QLatin1Char('_')));
        // An action's wire word is its member name with underscores turned into blanks. This makes
        // renaming a member a change of the wire format: die_cutting is sent as "die cutting".
        QCOMPARE(wireWord(action), enumMemberName(action).replace(QLatin1Char('_'), QLatin1Char(' ')));
    }
    QCOMPARE(wireWord(WorkflowAction::die_cutting), QStringLiteral("die cutting"));
    QCOMPARE(wireWord(WorkflowStatus::is_ready_for), QStringLiteral("is ready for"));
    QCOMPARE(enumMembers<WorkflowStatus>().size(), 7);
}

void TestWorkflow::transitionText_data()
{
    QTest::addColumn<TransitionEvent>("event");
    QTest::addColumn<WorkflowAction>("action");
    QTest::addColumn<PaperSide>("side");
    QTest::addColumn<QString>("text");

    QTest::addRow("no side") << TransitionEvent::stop << WorkflowAction::binning << PaperSide::notSet << "stop:binning";
    QTest::addRow("blank in action") << TransitionEvent::start << WorkflowAction::ship_label << PaperSide::notSet
                                     << "start:ship label";
    QTest::addRow("request") << TransitionEvent::request << WorkflowAction::qc << PaperSide::notSet << "request:qc";
    QTest::addRow("resume") << TransitionEvent::resume << WorkflowAction::uv_coating << PaperSide::notSet
                            << "resume:uv coating";
    QTest::addRow("side") << TransitionEvent::start << WorkflowAction::printing << PaperSide::back
                          << "start:printing:back";
    QTest::addRow("abort both") << TransitionEvent::abort << WorkflowAction::laminating << PaperSide::both
                                << "abort:laminating:both";
}

void TestWorkflow::transitionText()
{
    QFETCH(TransitionEvent, event);
    QFETCH(WorkflowAction, action);
    QFETCH(PaperSide, side);
    QFETCH(QString, text);
    // The first field, "12345", must not show up in the text, which holds just event, action and
    // side. The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((Transition{QStringLiteral("12345"), action, event, side}).toString(), text);
}

void TestWorkflow::statusLookup_data()
{
    QTest::addColumn<QStringList>("workflow");
    QTest::addColumn<WorkflowAction>("action");
    QTest::addColumn<WorkflowStatus>("status");

    QTest::addRow("absent action") << QStringList{"done:printing", "needs:binning"} << WorkflowAction::shipping
                                   << WorkflowStatus::unknown;
    QTest::addRow("empty workflow") << QStringList{} << WorkflowAction::binning << WorkflowStatus::unknown;
    // Printing appears twice, and the first match in list order is returned. The answer is done
    // even though the back still needs printing.
    QTest::addRow("earlier side wins") << QStringList{"done:printing:front", "needs:printing:back"}
                                       << WorkflowAction::printing << WorkflowStatus::done;
    QTest::addRow("later step") << QStringList{"done:boxing", "in progress:binning"} << WorkflowAction::binning
                                << WorkflowStatus::in_progress;
}

void TestWorkflow::statusLookup()
{
    QFETCH(QStringList, workflow);
    QFETCH(WorkflowAction, action);
    QFETCH(WorkflowStatus, status);

    // Every entity answers the same way.
    ProductBox box;
    box.workflow = workflowOf(workflow);
    // The same steps go into a second entity type, so a lookup that differs between the two shows
    // up.
    ShipGroup group;
    group.workflow = box.workflow;
    QCOMPARE(box.workflowStatus(action), status);
    QCOMPARE(group.workflowStatus(action), status);
}

// The current step is the first one that is not done, or the last one when all are done.
void TestWorkflow::currentStep_data()
{
    QTest::addColumn<QStringList>("workflow");
    QTest::addColumn<QString>("current");

    // Boxing is done and passed over; binning is the first step not done, so the open ship label
    // step behind it is not looked at.
    QTest::addRow("first not done") << QStringList{"done:boxing", "is ready for:binning", "needs:ship label"}
                                    << "is ready for:binning";
    QTest::addRow("all done gives last") << QStringList{"done:boxing", "done:binning", "done:ship label"}
                                         << "done:ship label";
    // Suspended counts as not done, and a finished step further on does not change the result.
    QTest::addRow("first step open") << QStringList{"suspended:qc", "done:binning"} << "suspended:qc";
}

void TestWorkflow::currentStep()
{
    QFETCH(QStringList, workflow);
    QFETCH(QString, current);
    ProductBox box;
    box.workflow = workflowOf(workflow);
    // Comparing the written form checks status, action and side at once.
    QCOMPARE(box.currentWorkflowElement().toJson(), current);
}

void TestWorkflow::enumLookups()
{
    QCOMPARE(enumDiagnosticName(WorkflowStatus::is_ready_for), QStringLiteral("WorkflowStatus.is_ready_for"));
    QCOMPARE(enumDiagnosticName(DataFormat::zpl), QStringLiteral("DataFormat.zpl"));
    QCOMPARE(enumDiagnosticName(ShipGroupItemStatus::InBin), QStringLiteral("ShipGroupItemStatus.InBin"));

    QCOMPARE(enumFromWireWord<ShipGroupItemStatus>(u"in bin").value(), ShipGroupItemStatus::InBin);
    QCOMPARE(enumFromWireWord<ShipGroupItemStatus>(u"not yet on sheet").value(), ShipGroupItemStatus::NotYetOnSheet);
    // Lookup goes by wire word, not by member name: "in bin" finds InBin, while "InBin" gives an
    // empty result. Letter case counts too, as "Valid" shows below.
    QVERIFY(!enumFromWireWord<ShipGroupItemStatus>(u"InBin"));
    QCOMPARE(enumFromWireWord<EntityStatus>(u"hold").value(), EntityStatus::hold);
    QVERIFY(!enumFromWireWord<EntityStatus>(u"Valid"));
    QCOMPARE(enumFromWireWord<DataFormat>(u"epl").value(), DataFormat::epl);
    QCOMPARE(enumFromWireWord<WorkflowStatus>(u"in progress").value(), WorkflowStatus::in_progress);
    QCOMPARE(wireWord(PaperSide::back), QStringLiteral("back"));
    QCOMPARE(wireWord(TransitionEvent::request), QStringLiteral("request"));

    // The full list is compared, so both the members and their order are fixed.
    QCOMPARE(enumMembers<EntityStatus>(),
             (QList<EntityStatus>{EntityStatus::invalid, EntityStatus::cancelled, EntityStatus::valid,
                                  EntityStatus::deleted, EntityStatus::hold}));
    QCOMPARE(enumMembers<ShipGroupItemStatus>().first(), ShipGroupItemStatus::qc);
    QCOMPARE(enumMembers<ShipGroupItemStatus>().last(), ShipGroupItemStatus::InBox);
}

void TestWorkflow::scanCodeKinds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int entity = int(ScanCode::Kind::Entity);
    const int link = int(ScanCode::Kind::Link);
    QTest::addRow("web link") << "https://quillon.example.com/boxes/PB20001" << link
                              << "https://quillon.example.com/boxes/PB20001";
    // A scheme other than https is enough for a link, even without slashes after the colon.
    QTest::addRow("other scheme") << "mailto:operator@quillon.test" << link << "mailto:operator@quillon.test";
    // Scheme-like, but a fragment makes it no absolute URI: it is looked up like any code.
    QTest::addRow("colon and fragment") << "PB:12#3" << entity << "PB:12#3";
    // For a JSON object the value of barcode becomes the text, so later steps see the plain code
    // PB20001.
    QTest::addRow("JSON code") << R"({"barcode": "PB20001"})" << entity << "PB20001";
    // This row and the next mark the limit: 200 characters are still an entity code, and 201 make
    // a sign-in code. The text is kept whole in both.
    QTest::addRow("longest entity code") << QString(200, QLatin1Char('A')) << entity << QString(200, QLatin1Char('A'));
    QTest::addRow("sign-in code") << QString(201, QLatin1Char('A')) << int(ScanCode::Kind::SignIn)
                                  << QString(201, QLatin1Char('A'));
}

void TestWorkflow::scanCodeKinds()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const ScanCode scanned = ScanCode::classify(code);
    QCOMPARE(int(scanned.kind), kind);
    QCOMPARE(scanned.text, text);
}

STATION_TEST_GUILESS_MAIN(TestWorkflow)
#include "tst_workflow.moc"
