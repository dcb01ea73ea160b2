/*
 * Drives the single operation page in a station window against a simulated site and checks what
 * the operator sees, which requests reach the server and where navigation ends. A page test
 * typically reads an entity through the test's own clients, may alter that copy, hands it to
 * openPage() and then clicks and waits. The test's clients and the window's station work on the
 * same site, so the test can play a second station that changes data behind the page's back.
 * Request checks depend on order: openPage() waits until the page is settled, then the log is
 * cleared, then the action under test runs. The data functions supply the codes, step positions
 * and expected texts, which rest on the simulator's stock of entities.
 */
#include "await_task.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"
#include "workflow_test_strings.h"

#include "core/api/quillon/components_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "ui/operations/single_operation_page.h"
#include "core/platform/platform.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"
#include "ui/shell/preview_image.h"
#include "ui/shell/route_table.h"
#include "core/workflow/single_operation_rules.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

/// The entity as the site holds it now, in the form the scan page hands it over.
QVariant entityOnSite(NetworkClients &site, const QString &kind, const QString &code)
{
    // A sheet takes two calls, since its items are filled in after the fetch. Tests that later
    // check that the items survived a re-read rely on starting from a filled sheet.
    if (kind == QLatin1String("sheet")) {
        PressSheet sheet = awaitTask(site.pressSheetsApi().fetchPressSheet(code));
        return QVariant::fromValue(awaitTask(site.pressSheetItemsApi().fillPressSheetWithItems(sheet)));
    }
    if (kind == QLatin1String("box"))
        return QVariant::fromValue(awaitTask(site.productBoxesApi().fetchProductBox(code)));
    if (kind == QLatin1String("component"))
        return QVariant::fromValue(awaitTask(site.componentsApi().fetchComponent(code)));
    // Whatever is not a sheet, box or component is looked up as a ship group, so a misspelt kind
    // in a data row ends in a ship group request with the wrong code rather than in an error here.
    return QVariant::fromValue(awaitTask(site.shipGroupsApi().fetchShipGroup(code)));
}

// Builds a workflow from the short text form, such as "done:cutting" or "halted:printing:back".
// workflowText() goes the other way, so tests can write and compare workflows as plain string
// lists.
QList<WorkflowElement> steps(const QStringList &texts)
{
    QList<WorkflowElement> workflow;
    for (const QString &text : texts)
        workflow << WorkflowElement::fromJson(text);
    return workflow;
}

// Turning the steps back into text lets QCOMPARE name the first differing step in readable form
// when a test fails.
QStringList workflowText(const QList<WorkflowElement> &workflow)
{
    QStringList texts;
    for (const WorkflowElement &step : workflow)
        texts << step.toJson();
    return texts;
}

// Works on whatever came back from a page. A variant that holds no operation entity yields a
// marker text instead of an empty list, so it cannot be mistaken for an entity with an empty
// workflow.
QStringList workflowText(const QVariant &entity)
{
    const std::optional<OperationEntity> operation = OperationEntity::fromVariant(entity);
    return operation ? workflowText(operation->workflow()) : QStringList{QStringLiteral("<no entity>")};
}

/// The colour painted in the middle of a widget's left edge area (inside any rounded corner).
QColor paintedColour(QWidget *widget)
{
    // Reads a rendered pixel rather than a palette or style property, so a style sheet that is set
    // but not painted is noticed. An image 64 pixels high is sampled at x 4, y 32, left of the
    // text.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(4, image.height() / 2);
}

// Looks the label up by object name inside the step button; the page has to keep the names
// stepStatus and stepTitle for these two helpers to work.
QString stepStatus(QPushButton *step) { return step->findChild<QLabel *>(QStringLiteral("stepStatus"))->text(); }
QString stepTitle(QPushButton *step) { return step->findChild<QLabel *>(QStringLiteral("stepTitle"))->text(); }

} // namespace

class TestSingleOperationPage : public QObject
{
    Q_OBJECT

private:
    // The test's own view of the site, apart from the station under test: what it reads and
    // changes there, another station could.
    PageSite m_site;
    // Shorthand for the simulator inside m_site, used to read and clear the request log and to
    // plant faults.
    SiteSim &m_sim = m_site.sim;

    QVariant fetchEntity(const QString &kind, const QString &code)
    {
        return entityOnSite(m_site.clients(), kind, code);
    }

    // Filters the simulator's request log by a piece of text and keeps the order of arrival. The
    // lines include the HTTP method, so a caller can tell a read from a change.
    QStringList requestsMatching(const QString &part)
    {
        QStringList lines = m_sim.serviceRequests();
        lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const QString &line) { return !line.contains(part); }),
                    lines.end());
        return lines;
    }

    /// Signs the window's station in like the test's own and opens the page there; waits until it
    /// has settled (previews fetched).
    SingleOperationPage *openPage(StationWindow &station, const QVariant &entity)
    {
        // Signing in has to come before the page opens, because the page fetches its preview
        // through the station. Failure is handed back as null, since QVERIFY leaves by a plain
        // return and fits only void functions; callers therefore verify the pointer first.
        if (!m_site.signIn(station))
            return nullptr;
        station.open(QStringLiteral("singleOperationPage"), entity);
        // Yields null if the current page is of another type, which is why the wait below tests
        // the pointer before using it.
        auto *page = station.page<SingleOperationPage>();
        // Settled means the preview picture has come too: its request must not land in a test's count.
        const bool settled = page && QTest::qWaitFor([page] { return !page->isLoading() && !page->preview()->isLoading(); },
                                                     PageSite::kServerMs);
        // A page that is still loading when the time is up is also reported as null, so callers
        // need no timeout check of their own.
        return settled ? page : nullptr;
    }

private Q_SLOTS:
    // Runs once for the whole class; the site keeps running across the tests.
    void initTestCase() { m_site.start(); }

    void init()
    {
        // Runs before each test function and each data row. A failure here makes Qt Test skip that
        // row and report the problem text, instead of letting it fail later for an unrelated
        // reason.
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void titleAndColourFollowValidity_data();
    void titleAndColourFollowValidity();
    void buttonsPerKind_data();
    void buttonsPerKind();
    void stepLinesColoursAndEnabling_data();
    void stepLinesColoursAndEnabling();
    void scrollsToFirstOpenStep_data();
    void scrollsToFirstOpenStep();
    void previewShowsFrontAndFlips_data();
    void previewShowsFrontAndFlips();
    void stepTapLeadsOn_data();
    void stepTapLeadsOn();
    void pagesOpenedOnTopReadTheEntityAgain_data();
    void pagesOpenedOnTopReadTheEntityAgain();
    void progressLeavingOnlyBoxingMovesToBoxing();
    void conflictRereadsAndShowsNewWorkflow();
    void qcRequestAndResultOnLeave_data();
    void qcRequestAndResultOnLeave();
    void updatedBoxComesBackFromUpdatePage();
    void wedgeScanOpensTheScannedEntityOnTop();
    void failedPreviewFetchIsReported();
    void previewImageLoadsWithoutBlocking_data();
    void previewImageLoadsWithoutBlocking();
    void wrongRouteArgumentIsRefused();
};

void TestSingleOperationPage::titleAndColourFollowValidity_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("valid");
    // A valid entity has no status word, but the space before it stays: the expected title ends in
    // a blank, as in "ID - PB20001 ".
    QTest::addRow("valid box") << "box" << "PB20001" << "ID - PB20001 " << true;
    QTest::addRow("box on hold") << "box" << "PB20003" << "ID - PB20003 hold" << false;
    // The title shows SB30003 although the group is fetched as SG30003. The two codes are
    // different fields of the same group and must not be swapped in the expected text.
    QTest::addRow("ship group") << "group" << "SG30003" << "ID - SB30003 " << true;
    QTest::addRow("cancelled sheet") << "sheet" << "10010" << "ID - 10010 cancelled" << false;
    QTest::addRow("invalid component") << "component" << "CMP40002" << "ID - CMP40002 invalid" << false;
    QTest::addRow("valid sheet") << "sheet" << "10001" << "ID - 10001 " << true;
}

// Opens one entity per row and compares the bar's title and its painted colour, then checks that
// an entity that is not valid offers nothing to press.
void TestSingleOperationPage::titleAndColourFollowValidity()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, title);
    QFETCH(bool, valid);
    StationWindow station({QStringLiteral("singleOperationPage")});
    SingleOperationPage *page = openPage(station, fetchEntity(kind, code));
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), title);
    QCOMPARE(paintedColour(page->appBar()), valid ? AppColors::success : AppColors::danger);
    // An entity that is not valid can be looked at, not worked on.
    if (!valid) {
        // The back and journal buttons are exempt, as they change nothing on the entity. Step
        // buttons are covered too, because the search takes in all push buttons below the page.
        // The failure message joins name and text to identify a button that has only one of them.
        for (QPushButton *button : page->findChildren<QPushButton *>())
            if (button->objectName() != QLatin1String("backButton") && button != page->appBar()->journalButton())
                QVERIFY2(!button->isEnabled(), qPrintable(button->objectName() + button->text()));
    }
}

void TestSingleOperationPage::buttonsPerKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("enabled");
    // The expected lists must name the buttons in the order progress, update, qc, merge, because
    // the test collects them in that order and compares whole lists.
    const QString progress = QStringLiteral("progressActionsButton"), update = QStringLiteral("updateButton"),
                  qc = QStringLiteral("qcButton"), merge = QStringLiteral("mergeButton");
    QTest::addRow("press sheet") << "sheet" << "10001" << QStringList{progress} << QStringList{progress};
    QTest::addRow("cancelled press sheet") << "sheet" << "10010" << QStringList{progress} << QStringList{};
    QTest::addRow("box") << "box" << "PB20001" << QStringList{update, qc, merge} << QStringList{update, qc, merge};
    // With the ship label done the update button stays in view but is disabled, while qc and merge
    // still work.
    QTest::addRow("box with label done") << "box" << "PB20006" << QStringList{update, qc, merge} << QStringList{qc, merge};
    // Here qc is hidden rather than disabled: a box that already has a qc step has nothing left to
    // request.
    QTest::addRow("box with a qc step") << "box" << "PB20011" << QStringList{update, merge} << QStringList{update, merge};
    // Being on hold disables the buttons without hiding them, so the shown list equals that of a
    // valid box and the enabled list is empty.
    QTest::addRow("box on hold") << "box" << "PB20003" << QStringList{update, qc, merge} << QStringList{};
    QTest::addRow("component") << "component" << "CMP40001" << QStringList{qc} << QStringList{qc};
    QTest::addRow("ship group") << "group" << "SG30001" << QStringList{} << QStringList{};
}

// Separates two questions for each button, whether it is shown and whether it can be pressed, and
// compares each answer as a list.
void TestSingleOperationPage::buttonsPerKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, enabled);
    StationWindow station({QStringLiteral("singleOperationPage")});
    SingleOperationPage *page = openPage(station, fetchEntity(kind, code));
    QVERIFY(page);
    QStringList shownNow, enabledNow;
    for (const char *name : {"progressActionsButton", "updateButton", "qcButton", "mergeButton"}) {
        auto *button = page->findChild<QPushButton *>(QString::fromLatin1(name));
        // All four buttons must exist for each kind of entity; those that do not apply are hidden,
        // not left out.
        QVERIFY(button);
        if (button->isVisible()) {
            shownNow << button->objectName();
            // Shown buttons must be at least 64 pixels high so that they can be hit by finger.
            QVERIFY(button->height() >= 64);
            // Checked only for visible buttons, so a hidden button that happens to be enabled does
            // not count.
            if (button->isEnabled())
                enabledNow << button->objectName();
        }
    }
    QCOMPARE(shownNow, shown);
    QCOMPARE(enabledNow, enabled);
}

void TestSingleOperationPage::stepLinesColoursAndEnabling_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("enabled");
    // The colour goes with the status, not with the action: done and unknown share grey, and each
    // other status in the rows has its own colour.
    const QColor red(0xC6, 0x28, 0x28), green(0x2E, 0x7D, 0x32), yellow(0xFB, 0xC0, 0x2D), blue(0x15, 0x65, 0xC0),
        orange(0xEF, 0x6C, 0x00), grey(0x75, 0x75, 0x75);
    QTest::addRow("needs") << "box" << "needs:ship boxing" << "ship_boxing" << "needs" << red << false;
    // The step text names no bin. The A12 in the title comes from the box PB20001 itself, so the
    // title combines step and entity.
    QTest::addRow("ready, binning names the bin") << "box" << "is ready for:binning" << "binning A12" << "is_ready_for" << green << true;
    QTest::addRow("in progress") << "box" << "in progress:cutting" << "cutting" << "in_progress" << yellow << true;
    QTest::addRow("suspended") << "box" << "suspended:laminating" << "laminating" << "suspended" << blue << true;
    QTest::addRow("halted, with side") << "box" << "halted:printing:back" << "printing back" << "halted" << orange << true;
    QTest::addRow("done boxing stays tappable") << "box" << "done:boxing" << "boxing" << "done" << grey << true;
    QTest::addRow("done ship label stays tappable") << "box" << "done:ship label" << "ship_label" << "done" << grey << true;
    // Done steps are normally closed. Boxing and ship label in the rows above are the exceptions,
    // since they can be repeated or reprinted.
    QTest::addRow("done cutting") << "box" << "done:cutting" << "cutting" << "done" << grey << false;
    // Steps whose tap would lead nowhere are not offered.
    QTest::addRow("unknown ship label") << "box" << "unknown:ship label" << "ship_label" << "unknown" << grey << false;
    QTest::addRow("suspended binning") << "box" << "suspended:binning" << "binning A12" << "suspended" << blue << false;
    // A component supplies no bin for the title, which leaves the blank after "binning", and the
    // step cannot be tapped although it is ready.
    QTest::addRow("component ready for binning") << "component" << "is ready for:binning" << "binning " << "is_ready_for" << green << false;
    QTest::addRow("ship group ready for binning") << "group" << "is ready for:binning" << "binning A12" << "is_ready_for" << green << false;
    // For a ship group the status decides: binning that is ready cannot be tapped, but binning in
    // progress can.
    QTest::addRow("ship group binning in progress") << "group" << "in progress:binning" << "binning A12" << "in_progress" << yellow << true;
    QTest::addRow("staging names the area") << "component" << "is ready for:staging" << "staging Rack S1" << "is_ready_for" << green << true;
    // The same step as in the second row, but on a box that is on hold. The green status stays and
    // only the tap is taken away.
    QTest::addRow("on hold nothing is tappable") << "held box" << "is ready for:binning" << "binning A20" << "is_ready_for" << green << false;
}

// Puts the step under test into the workflow of a real entity of the right kind, opens the page
// and checks how that single line is drawn and whether it can be tapped.
void TestSingleOperationPage::stepLinesColoursAndEnabling()
{
    QFETCH(QString, kind);
    QFETCH(QString, step);
    QFETCH(QString, title);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    QFETCH(bool, enabled);
    QVariant entity;
    // A finished step goes first, so the step under test is at index 1 and the page is known to
    // have drawn both.
    const QList<WorkflowElement> workflow = steps({QStringLiteral("done:pdf building"), step});
    if (kind == QLatin1String("component")) {
        Component component = fetchEntity(kind, QStringLiteral("CMP40001")).value<Component>();
        // Only the fetched copy is changed, not the site. The page must therefore draw the
        // workflow it was handed; a fresh read on opening would bring back the site's own steps
        // and fail the comparison.
        component.workflow = workflow;
        entity = QVariant::fromValue(component);
    } else if (kind == QLatin1String("group")) {
        ShipGroup group = fetchEntity(kind, QStringLiteral("SG30001")).value<ShipGroup>();
        group.workflow = workflow;
        entity = QVariant::fromValue(group);
    } else {
        // The kind "held box" is not a kind known to the site. It selects PB20003, the box on
        // hold, while the fetch itself still asks for a box.
        ProductBox box = fetchEntity(QStringLiteral("box"), kind == QLatin1String("box") ? QStringLiteral("PB20001")
                                                                                          : QStringLiteral("PB20003"))
                             .value<ProductBox>();
        box.workflow = workflow;
        entity = QVariant::fromValue(box);
    }
    StationWindow station({QStringLiteral("singleOperationPage")});
    SingleOperationPage *page = openPage(station, entity);
    QVERIFY(page);
    QCOMPARE(page->stepButtons().size(), 2);
    QPushButton *button = page->stepButtons().at(1);
    QCOMPARE(stepTitle(button), title);
    QCOMPARE(stepStatus(button), status);
    // The colour is taken from the status label and not from the whole button.
    QCOMPARE(paintedColour(button->findChild<QLabel *>(QStringLiteral("stepStatus"))), colour);
    QCOMPARE(button->isEnabled(), enabled);
    QVERIFY(button->height() >= 64);
}

void TestSingleOperationPage::scrollsToFirstOpenStep_data()
{
    QTest::addColumn<QStringList>("workflow");
    QTest::addColumn<int>("openStep");
    // Eleven finished steps at index 0 to 10 push the open step out of the first view. In the rows
    // below, the first added step therefore has index 11.
    QStringList done;
    for (const char *action : {"pdf building", "plate making", "printing:front", "printing:back", "aqueous coating",
                               "laminating", "foiling", "scoring", "die cutting", "folding", "gluing"})
        done << QStringLiteral("done:") + QLatin1String(action);
    QTest::addRow("suspended after many done steps")
        << done + QStringList{"suspended:rounding", "is ready for:cutting", "needs:boxing"} << 11;
    // Index 11 only needs something and does not count as open, so the page has to scroll to the
    // step in progress at 12 and not to the ready one at 13.
    QTest::addRow("in progress comes before a later ready step")
        << done + QStringList{"needs:inspection", "in progress:cutting", "is ready for:stuffing", "needs:boxing"} << 12;
    // The value -1 stands for no open step: done and needs are both passed over.
    QTest::addRow("nothing open stays at the top") << done + QStringList{"needs:boxing"} << -1;
}

// Checks that the list brings the first step that can be worked on into view by itself, without
// any input from the operator.
void TestSingleOperationPage::scrollsToFirstOpenStep()
{
    QFETCH(QStringList, workflow);
    QFETCH(int, openStep);
    PressSheet sheet = fetchEntity(QStringLiteral("sheet"), QStringLiteral("10001")).value<PressSheet>();
    sheet.workflow = steps(workflow);
    StationWindow station({QStringLiteral("singleOperationPage")});
    SingleOperationPage *page = openPage(station, QVariant::fromValue(sheet));
    QVERIFY(page);
    QScrollBar *bar = page->workflowList()->verticalScrollBar();
    // Guards the test itself: were the list to fit into the window, the bar could not move, and
    // the row without an open step would pass without proving anything.
    QVERIFY2(bar->maximum() > 0, "the list must be long enough to scroll");
    if (openStep < 0) {
        QTest::qWait(50); // nothing is expected to move; give a wrong scroll the chance to show
        QCOMPARE(bar->value(), 0);
        return;
    }
    QPushButton *step = page->stepButtons().at(openStep);
    // A value above zero shows only that the list has moved. It is waited for, as the scroll may
    // come after layout; the rectangle check that follows decides whether it moved to the right
    // place.
    QTRY_VERIFY(bar->value() > 0);
    // The open step is in full view.
    const QRect inViewport(step->mapTo(page->workflowList()->viewport(), QPoint(0, 0)), step->size());
    // The step's rectangle is mapped into viewport coordinates, so contains() fails if the step is
    // cut off at the top or bottom by even one pixel.
    QVERIFY2(page->workflowList()->viewport()->rect().contains(inViewport),
             qPrintable(QStringLiteral("step at %1..%2, viewport height %3")
                            .arg(inViewport.top()).arg(inViewport.bottom()).arg(page->workflowList()->viewport()->height())));
}

void TestSingleOperationPage::previewShowsFrontAndFlips_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    // Front and back are compared as endings of the address, because its beginning depends on
    // where the simulator runs. An empty front means that no preview is expected at all.
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("back");
    QTest::addRow("box: its order item's medium previews") << "box" << "PB20001" << "-front.png" << "-back.png";
    QTest::addRow("component: its order item's previews") << "component" << "CMP40001" << "-front.png" << "-back.png";
    QTest::addRow("press sheet: its own previews") << "sheet" << "10001" << "sheet-10001-front.png" << "sheet-10001-back.png";
    // The back picture is still there in this row, but without a front the preview stays hidden.
    QTest::addRow("press sheet without front shows nothing") << "sheet without front" << "10001" << "" << "";
    // Flipping still changes the side the page reports, while the address stays that of the front,
    // so the operator does not end up with an empty space.
    QTest::addRow("press sheet without back keeps the front") << "sheet without back" << "10001" << "sheet-10001-front.png" << "sheet-10001-front.png";
    QTest::addRow("ship group has none") << "group" << "SG30001" << "" << "";
}

// Follows the preview through a full round of front, back and front again, waiting for the picture
// after the opening and after the first flip.
void TestSingleOperationPage::previewShowsFrontAndFlips()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, front);
    QFETCH(QString, back);
    QVariant entity;
    // The blank in "sheet " matters: plain "sheet" takes the other branch and keeps both previews,
    // while the two "sheet without" kinds lose one.
    if (kind.startsWith(QLatin1String("sheet "))) {
        PressSheet sheet = fetchEntity(QStringLiteral("sheet"), code).value<PressSheet>();
        const QString side = kind.endsWith(QLatin1String("front")) ? QStringLiteral("front") : QStringLiteral("back");
        // Previews are a list of side and address pairs. "sheet without front" drops the entries
        // for front and leaves the rest alone.
        sheet.previews.removeIf([&](const QPair<QString, QString> &entry) { return entry.first == side; });
        entity = QVariant::fromValue(sheet);
    } else {
        entity = fetchEntity(kind, code);
    }
    StationWindow station({QStringLiteral("singleOperationPage")});
    SingleOperationPage *page = openPage(station, entity);
    QVERIFY(page);
    PreviewImage *preview = page->preview();
    if (front.isEmpty()) {
        QVERIFY(!preview->isVisible());
        // No picture expected also means that none is being fetched.
        QVERIFY(!preview->isLoading());
        return;
    }
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->height(), 200);
    QVERIFY2(preview->url().endsWith(front), qPrintable(preview->url()));
    // Being visible with the right address is not enough; the picture must really have arrived and
    // been decoded.
    QTRY_VERIFY_WITH_TIMEOUT(preview->hasImage(), PageSite::kServerMs);
    QTest::mouseClick(preview, Qt::LeftButton);
    // The page flips its side at once on the click, so this needs no waiting, unlike the picture
    // itself.
    QVERIFY(!page->showsFront());
    QVERIFY2(preview->url().endsWith(back), qPrintable(preview->url()));
    QTRY_VERIFY_WITH_TIMEOUT(preview->hasImage(), PageSite::kServerMs);
    QTest::mouseClick(preview, Qt::LeftButton);
    QVERIFY(page->showsFront());
    QVERIFY2(preview->url().endsWith(front), qPrintable(preview->url()));
    // Reached only by rows with a preview. Blanks in the kind become dashes, giving names such as
    // "single-operation-sheet-without-back".
    saveScreenshot(&station.window, qPrintable(QStringLiteral("single-operation-") + kind.replace(' ', '-')));
}

void TestSingleOperationPage::stepTapLeadsOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    // Position of the step button to tap, counted from 0. The workflow after the tap is looked at
    // only in rows whose route is empty.
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("workflowAfter");
    QTest::addRow("sheet boxing") << "sheet" << "10002" << 3 << "pressSheetBoxingPage" << "int 10002" << QStringList{};
    // Re-boxing a single box leads to the boxing page of the sheet it was cut from, so the
    // argument is the sheet number and not the box code.
    QTest::addRow("box re-boxing goes to its sheet") << "box" << "PB10002A" << 0 << "pressSheetBoxingPage" << "int 10002" << QStringList{};
    // Tapping the label on a box opens the menu for the whole ship group it belongs to; the group
    // has to be found from the box first.
    QTest::addRow("ship label ready") << "box" << "PB20004" << 3 << "shippingMenuPage" << "ShipGroup SG30003" << QStringList{};
    QTest::addRow("ship label done reprints") << "box" << "PB20006" << 3 << "shippingMenuPage" << "ShipGroup SG30004" << QStringList{};
    QTest::addRow("ship group label") << "group" << "SG30003" << 2 << "shippingMenuPage" << "ShipGroup SG30003" << QStringList{};
    QTest::addRow("component step moves on its own")
        << "component" << "CMP40001" << 1 << "" << "" << QStringList{"done:component boxing", "done:staging"};
    QTest::addRow("sheet step that leaves only boxing")
        << "sheet" << "10007" << 1 << "pressSheetBoxingPage" << "int 10007" << QStringList{};
    // One tap carries the suspended step all the way to done, and the server then makes the
    // following step ready.
    QTest::addRow("suspended step resumes and completes")
        << "sheet" << "10008" << 1 << "" << "" << QStringList{"done:printing", "done:laminating", "is ready for:cutting", "needs:boxing"};
}

// Covers the two outcomes of a tap: either another page takes over, or the step advances and the
// page stays with the new workflow.
void TestSingleOperationPage::stepTapLeadsOn()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(int, step);
    QFETCH(QString, route);
    QFETCH(QString, argument);
    QFETCH(QStringList, workflowAfter);
    const QVariant entity = fetchEntity(kind, code);
    StationWindow station({QStringLiteral("singleOperationPage")});
    SingleOperationPage *page = openPage(station, entity);
    QVERIFY(page);
    m_sim.clearRequests();
    QPushButton *button = page->stepButtons().at(step);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    if (!route.isEmpty()) {
        // Opening the page under test is not counted here, so the first entry is the page that the
        // tap led to.
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, PageSite::kServerMs);
        QCOMPARE(station.opened.first().route, route);
        // The description includes the type, so a sheet number passed as text instead of an int
        // would be caught.
        QCOMPARE(StationWindow::describe(station.opened.first().argument), argument);
        // The next page took this one's place: back from there returns to where the entity was found.
        QCOMPARE(station.navigator->routeNames(), (QStringList{QStringLiteral("home"), route}));
        // The replaced page must still hand an entity to whoever opened it; otherwise the caller
        // would go on showing the state from before the tap.
        QTRY_VERIFY(station.result().has_value());
        QVERIFY(OperationEntity::fromVariant(*station.result()).has_value());
        return;
    }
    // The tap sets off requests, so the workflow is polled until it matches. Loading is awaited
    // next, as the buttons are compared right after that.
    QTRY_COMPARE_WITH_TIMEOUT(workflowText(page->entity().workflow()), workflowAfter, PageSite::kServerMs);
    QTRY_VERIFY(!page->isLoading());
    QVERIFY(station.opened.isEmpty());
    QCOMPARE(page->stepButtons().size(), workflowAfter.size());
    QCOMPARE(stepStatus(page->stepButtons().at(step)), QStringLiteral("done"));
}

void TestSingleOperationPage::pagesOpenedOnTopReadTheEntityAgain_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("argument");
    QTest::addRow("binning in") << "PB20001" << 1 << "binningInPage" << "ProductBoxes PB20001";
    // L-1 belongs to a phantom set, and the binning page must get the whole set, here L-1 and L-3,
    // not just the box that was tapped.
    QTest::addRow("phantom set binning in") << "L-1" << 1 << "binningInPage" << "ProductBoxes L-1,L-3";
    // Once binning is in progress the same step leads to the bin instead of to the binning page.
    QTest::addRow("bin of a box being binned") << "PB20002" << 1 << "binInfoPage" << "Bin A12";
}

// Covers pages that open over this one and must leave it in place, in contrast to
// stepTapLeadsOn(), where the next page replaces it. On return the page has to read its box again.
void TestSingleOperationPage::pagesOpenedOnTopReadTheEntityAgain()
{
    QFETCH(QString, code);
    QFETCH(int, step);
    QFETCH(QString, route);
    QFETCH(QString, argument);
    StationWindow station({QStringLiteral("singleOperationPage")});
    SingleOperationPage *page = openPage(station, fetchEntity(QStringLiteral("box"), code));
    QVERIFY(page);
    QTest::mouseClick(page->stepButtons().at(step), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, PageSite::kServerMs);
    QCOMPARE(station.opened.first().route, route);
    QCOMPARE(StationWindow::describe(station.opened.first().argument), argument);
    // The page under test stays in the stack below the new one, so a pop comes back to the same
    // object.
    QCOMPARE(station.navigator->routeNames(),
             (QStringList{QStringLiteral("home"), QStringLiteral("singleOperationPage"), route}));

    // Meanwhile the box was binned; coming back shows it.
    awaitTask(m_site.clients().productBoxesApi().updateProductBox(code, QString(), QStringLiteral("L")));
    // Cleared after the test's own update and before the pop, so the log below holds just what the
    // return sets off.
    m_sim.clearRequests();
    station.navigator->pop();
    // The type L was set from outside the station, so it can reach the page only through a new
    // read.
    QTRY_COMPARE_WITH_TIMEOUT(page->entity().productBox()->productBoxType, QStringLiteral("L"), PageSite::kServerMs);
    QTRY_VERIFY(!page->isLoading());
    // Exactly one read is expected. The wait for loading to end comes first, so that a second
    // request would already be in the log.
    QCOMPARE(requestsMatching(QStringLiteral("/product-boxes/")),
             QStringList{QStringLiteral("GET /quillon/lv/api/product-boxes/") + code});
}

// The progress button runs the open steps of the sheet one after another until only boxing is
// left, and the page then gives way to the boxing page.
void TestSingleOperationPage::progressLeavingOnlyBoxingMovesToBoxing()
{
    StationWindow station({QStringLiteral("singleOperationPage")});
    SingleOperationPage *page = openPage(station, fetchEntity(QStringLiteral("sheet"), QStringLiteral("10001")));
    QVERIFY(page);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("progressActionsButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, PageSite::kServerMs);
    QCOMPARE(station.opened.first().route, QStringLiteral("pressSheetBoxingPage"));
    QCOMPARE(StationWindow::describe(station.opened.first().argument), QStringLiteral("int 10001"));
    QCOMPARE(station.navigator->routeNames(), (QStringList{QStringLiteral("home"), QStringLiteral("pressSheetBoxingPage")}));
    // Whoever opened the page gets the sheet as the server left it, positions included.
    QTRY_VERIFY(station.result().has_value());
    const PressSheet sheet = station.result()->value<PressSheet>();
    // Printing on both sides and cutting are done by the single press, and boxing has moved on to
    // ready.
    QCOMPARE(workflowText(sheet.workflow),
             (QStringList{"done:pdf building", "done:printing:front", "done:printing:back", "done:cutting",
                          "is ready for:boxing"}));
    QVERIFY(!sheet.items.isEmpty());
}

// Plays two stations on one sheet: the page keeps an outdated workflow, its request is turned
// down, and it must recover by itself.
void TestSingleOperationPage::conflictRereadsAndShowsNewWorkflow()
{
    StationWindow station({QStringLiteral("singleOperationPage")});
    SingleOperationPage *page = openPage(station, fetchEntity(QStringLiteral("sheet"), QStringLiteral("10001")));
    QVERIFY(page);
    // Makes sure the page really starts from the ready state; otherwise the conflict below would
    // not come from outdated data.
    QCOMPARE(stepStatus(page->stepButtons().at(1)), QStringLiteral("is_ready_for"));
    // Another station starts the front print while this page still shows it ready.
    awaitTask(m_site.clients().pressSheetsApi().requestTransition(
        Transition{QStringLiteral("10001"), WorkflowAction::printing, TransitionEvent::start, PaperSide::front}));
    // Drops the other station's request, so the log starts with what the page itself sends.
    m_sim.clearRequests();

    QTest::mouseClick(page->stepButtons().at(1), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(station.banner().startsWith(QLatin1String("Conflict: ")), PageSite::kServerMs);
    // The banner may show before the re-read has finished, so the new status is waited for
    // separately.
    QTRY_COMPARE_WITH_TIMEOUT(stepStatus(page->stepButtons().at(1)), QStringLiteral("in_progress"), PageSite::kServerMs);
    QTRY_VERIFY(!page->isLoading());
    QVERIFY(station.opened.isEmpty());
    QCOMPARE(workflowText(page->entity().workflow()),
             (QStringList{"done:pdf building", "in progress:printing:front", "needs:printing:back", "needs:cutting",
                          "needs:boxing"}));
    // The re-read sheet keeps its positions, as the scan page handed it over.
    QVERIFY(!page->entity().pressSheet()->items.isEmpty());
    // Only the first two requests are fixed: the refused change, then the read. The order matters,
    // as a read before the change would not reflect the refusal.
    QCOMPARE(m_sim.serviceRequests().mid(0, 2),
             (QStringList{QStringLiteral("POST /quillon/lv/api/press-sheets/10001/transition"),
                          QStringLiteral("GET /quillon/lv/api/press-sheets/10001")}));
}

void TestSingleOperationPage::qcRequestAndResultOnLeave_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("workflowAfter");
    // The qc step is expected right after the finished step and before the ready ones, which puts
    // it at index 1 for both kinds.
    QTest::addRow("product box") << "box" << "PB20001"
                                 << QStringList{"done:boxing", "is ready for:qc", "is ready for:binning",
                                                "needs:ship boxing", "needs:ship label"};
    QTest::addRow("component") << "component" << "CMP40001"
                               << QStringList{"done:component boxing", "is ready for:qc", "is ready for:staging"};
}

// Goes through the dialog twice, first refusing and then agreeing, and finally leaves the page to
// see what the caller is given.
void TestSingleOperationPage::qcRequestAndResultOnLeave()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QStringList, workflowAfter);
    StationWindow station({QStringLiteral("singleOperationPage")});
    SingleOperationPage *page = openPage(station, fetchEntity(kind, code));
    QVERIFY(page);
    auto *qc = page->findChild<QPushButton *>(QStringLiteral("qcButton"));
    m_sim.clearRequests();

    // Cancel sends nothing.
    QTest::mouseClick(qc, Qt::LeftButton);
    QTRY_COMPARE(station.dialogTitle(), QStringLiteral("QC Dialog"));
    QCOMPARE(station.dialogMessage(), QStringLiteral("Mark as QC?"));
    QCOMPARE(station.dialogOkText(), QStringLiteral("Ok"));
    QVERIFY(station.answerDialog(false));
    // An empty title means that the dialog has closed. Only then is the log compared, so a request
    // sent on closing would be seen.
    QTRY_COMPARE(station.dialogTitle(), QString());
    QCOMPARE(m_sim.serviceRequests(), QStringList());

    // The second press also shows that cancelling leaves the button usable.
    QTest::mouseClick(qc, Qt::LeftButton);
    QTRY_COMPARE(station.dialogTitle(), QStringLiteral("QC Dialog"));
    QVERIFY(station.answerDialog(true));
    QTRY_COMPARE_WITH_TIMEOUT(workflowText(page->entity().workflow()), workflowAfter, PageSite::kServerMs);
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(stepTitle(page->stepButtons().at(1)), QStringLiteral("qc"));
    // The entity has its qc step now, so there is nothing more to ask.
    QVERIFY(!qc->isVisible());

    station.back();
    QTRY_VERIFY(station.result().has_value());
    QCOMPARE(StationWindow::describe(*station.result()),
             (kind == QLatin1String("box") ? QStringLiteral("ProductBox ") : QStringLiteral("Component ")) + code);
    // The caller receives the workflow with the new qc step, so it can show the change without
    // asking the site itself.
    QCOMPARE(workflowText(*station.result()), workflowAfter);
}

void TestSingleOperationPage::updatedBoxComesBackFromUpdatePage()
{
    // The update page is named here too, so that it is built for real and the whole round trip
    // between the two pages is exercised.
    StationWindow station({QStringLiteral("singleOperationPage"), QStringLiteral("updateProductBoxPage")});
    SingleOperationPage *page = openPage(station, fetchEntity(QStringLiteral("box"), QStringLiteral("PB20001")));
    QVERIFY(page);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("updateButton")), Qt::LeftButton);
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("updateProductBoxPage"));
    QWidget *update = station.currentPage();
    // The buttons are pressed only after the update page has finished loading; a click before that
    // could be lost.
    QTRY_VERIFY_WITH_TIMEOUT(!static_cast<Page *>(update)->isLoading(), PageSite::kServerMs);
    QTest::mouseClick(update->findChild<QPushButton *>(QStringLiteral("quantityDown")), Qt::LeftButton);
    QTest::mouseClick(update->findChild<QPushButton *>(QStringLiteral("updateQuantityButton")), Qt::LeftButton);
    // One press of quantityDown brings the proposed quantity to 490, and the dialog repeats this
    // number before anything is sent.
    QTRY_COMPARE(station.dialogOkText(), QStringLiteral("Update to 490"));
    QVERIFY(station.answerDialog(true));
    QTRY_COMPARE_WITH_TIMEOUT(update->findChild<QLabel *>(QStringLiteral("boxQuantityLabel"))->text(),
                              QStringLiteral("Box QTY: 490"), PageSite::kServerMs);
    station.back();
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("singleOperationPage"));
    // The operation page must take over the new quantity on return, although it was opened with
    // the old one.
    QTRY_COMPARE(page->entity().productBox()->quantity, 490);
}

// The operator scans the next thing without going back first: it opens over this page.
void TestSingleOperationPage::wedgeScanOpensTheScannedEntityOnTop()
{
    StationWindow station({QStringLiteral("singleOperationPage"), QStringLiteral("checkBarcodeOrQrCodePage")});
    SingleOperationPage *page = openPage(station, fetchEntity(QStringLiteral("box"), QStringLiteral("PB20001")));
    QVERIFY(page);
    // A wedge scanner types like a keyboard, so the scan is sent as key presses: the code SG30003
    // between an opening and a closing mark.
    QTest::keyClicks(page, QStringLiteral("=::=SG30003:==:"));
    // The full stack is polled, since the scan has to be looked up first. The page for checking
    // codes must not remain in it, or going back would stop there.
    QTRY_COMPARE_WITH_TIMEOUT(station.navigator->routeNames(),
                              (QStringList{"home", "singleOperationPage", "shippingMenuPage"}), PageSite::kServerMs);
    QCOMPARE(station.opened.size(), 1);
    QCOMPARE(StationWindow::describe(station.opened.first().argument), QStringLiteral("ShipGroup SG30003"));
    // Back on the page the scan started from, it still shows its own box.
    station.navigator->pop();
    QTRY_COMPARE(station.currentPage(), static_cast<QWidget *>(page));
    // The scanned group must not replace the entity of the page below.
    QCOMPARE(page->entity().productBox()->barcode, QStringLiteral("PB20001"));
}

void TestSingleOperationPage::failedPreviewFetchIsReported()
{
    // The fault has to be in place before the page opens, because the order item is fetched on
    // opening. Item 1 of order 5050 is the one PB20001 takes its preview from.
    m_sim.request("POST", QStringLiteral("/_sim/faults"),
                  {{"path", "/quillon/lv/api/orders/5050/items/1"}, {"status", 500}});
    StationWindow station({QStringLiteral("singleOperationPage")});
    // The page still counts as settled: a failed fetch has to end the loading state, or this would
    // return null after the time limit.
    SingleOperationPage *page = openPage(station, fetchEntity(QStringLiteral("box"), QStringLiteral("PB20001")));
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(station.banner().startsWith(QLatin1String("Error During Communication: ")), PageSite::kServerMs);
    QVERIFY2(station.banner().contains(QLatin1String("Cannot fetch order item 1 from order 5050")),
             qPrintable(station.banner()));
    // With no order item there is no address to show, so the preview stays hidden instead of
    // showing an empty frame.
    QVERIFY(!page->preview()->isVisible());
    // The page still works.
    QVERIFY(page->findChild<QPushButton *>(QStringLiteral("qcButton"))->isEnabled());
}

void TestSingleOperationPage::previewImageLoadsWithoutBlocking_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("faultPath");
    // Tells whether a request is made at all; the next column tells whether a picture comes out of
    // it.
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<bool>("shown");
    QTest::addRow("picture") << "/files/preview/5050-1-front.png" << "/files/preview/" << true << true;
    // The download succeeds but the content cannot be shown as an image, which must count as a
    // failure all the same.
    QTest::addRow("not a picture") << "/files/uv/10003_uv_front.pdf" << "/files/uv/" << true << false;
    QTest::addRow("missing") << "/files/preview/gone.png" << "" << true << false;
    // An address without a server is refused on the spot, so no loading state is expected.
    QTest::addRow("relative address") << "preview.png" << "" << false << false;
}

// Tests the preview widget alone, without a page, using the transport of the test's own station.
void TestSingleOperationPage::previewImageLoadsWithoutBlocking()
{
    QFETCH(QString, path);
    QFETCH(QString, faultPath);
    QFETCH(bool, fetched);
    QFETCH(bool, shown);
    // The missing file gets a planted 404. The other fetched rows get a delay of 400 ms, which
    // leaves time to observe the loading state.
    if (path == QLatin1String("/files/preview/gone.png"))
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", path.toStdString()}, {"status", 404}});
    else if (!faultPath.isEmpty())
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", faultPath.toStdString()}, {"latencyMs", 400}});
    const QString url = path.startsWith(QLatin1Char('/')) ? m_sim.baseUrl() + path : path;

    QWidget window;
    window.resize(600, 300);
    // The window owns the preview and destroys it at the end of the test.
    auto *preview = new PreviewImage(m_site.station.transport(), 200, &window);
    window.show();
    // The spy has to be attached before setUrl(): a relative address reports its failure within
    // that call, and a later spy would miss it.
    QSignalSpy loaded(preview, &PreviewImage::loaded);
    preview->setUrl(url);
    QVERIFY(preview->isVisible());
    // The answer is on its way while the event loop goes on: a ring, no picture, no verdict yet.
    QCOMPARE(preview->isLoading(), fetched);
    QVERIFY(!preview->hasImage());
    // For the relative address the verdict has already been given, so waiting for another signal
    // would run into the time limit.
    if (fetched) {
        QVERIFY(!preview->hasFailed());
        QVERIFY(loaded.wait(PageSite::kServerMs));
    }
    // One address gives one answer, whether it came from the network or at once.
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().first().toBool(), shown);
    QCOMPARE(preview->hasImage(), shown);
    QCOMPARE(preview->hasFailed(), !shown);
    QVERIFY(!preview->isLoading());

    // An empty address shows nothing at all.
    preview->setUrl(QString());
    QVERIFY(!preview->isVisible());
    QVERIFY(!preview->hasImage());
    QVERIFY(!preview->isLoading());
}

// A wrong argument has to be refused while the route is being opened, before any page object
// exists that could work with it.
void TestSingleOperationPage::wrongRouteArgumentIsRefused()
{
    StationWindow station({QStringLiteral("singleOperationPage")});
    // A bare code is no entity, and neither is nothing: the page is never built.
    QVERIFY_THROWS_EXCEPTION(RouteArgumentError,
                             station.navigator->push(QStringLiteral("singleOperationPage"), QStringLiteral("PB20001")));
    QVERIFY_THROWS_EXCEPTION(RouteArgumentError, station.navigator->push(QStringLiteral("singleOperationPage")));
    // The failed attempts must leave the stack as it was, with the home page still on top.
    QCOMPARE(station.navigator->routeNames(), QStringList{QStringLiteral("home")});
}

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header; without it the meta-object code would be missing at link time.
STATION_TEST_MAIN(TestSingleOperationPage)
#include "tst_single_operation_page.moc"
