// The shipping pages against the site simulator: the ship-group lists and their search, SG30003's
// shipping label from the button to the printer, a reprint, a group without a label yet, an item
// moved into a ship box of its own, and the ship box update page.
#include "await_task.h"
#include "cups_peer.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/api/quillon/ship_groups_api.h"
#include "core/api/sableway/print_provider_api.h"
#include "core/data/shipment_response.h"
#include "core/station/network_clients.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "ui/shell/preview_image.h"
#include "ui/shell/search_field.h"
#include "ui/shipping/ship_groups_list_page.h"
#include "ui/shipping/shipping_page.h"
#include "ui/shipping/update_ship_group_page.h"
#include "key_typing.h"
#include "test_main.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

#include <optional>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The title is the first line of a row's accessible name, so "SB30004 (1)" is what remains when
// more lines follow. The order of the rows is kept, so a title's index in the result is also the
// index of its row, which the list test uses to pick what it clicks.
QStringList rowTitles(const QList<QPushButton *> &rows)
{
    QStringList titles;
    for (const QPushButton *row : rows)
        titles << row->accessibleName().section(QLatin1Char('\n'), 0, 0);
    return titles;
}

// A missing label gives a text such as "<no shipOrder>" instead of a null pointer, so the
// comparison fails with the name of the label that was not found.
QString text(QWidget *page, const QString &objectName)
{
    const auto *label = page->findChild<QLabel *>(objectName);
    return label ? label->text() : QStringLiteral("<no %1>").arg(objectName);
}

} // namespace

// Runs the real pages against one simulated site. The site is started once and prepared again
// before each test, so a test may change groups, set faults or move items. Each test opens its own
// StationWindow, acts as the operator would, and then checks the page, the requests the site
// received, or the group as the site now holds it.
class TestShippingPages : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;
    // A reference into m_site, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    SiteSim &m_sim = m_site.sim;

    // Asks the site directly, past any open page. Checks made through it show what the server
    // stored, not merely what a page displays. It blocks until the answer is there.
    ShipGroup siteGroup(const QString &code)
    {
        return awaitTask(m_site.clients().shipGroupsApi().fetchShipGroup(code));
    }

    /// The shipping page of the group as the site holds it, once loaded.
    ShippingPage *openShipping(StationWindow &station, const QString &group)
    {
        // The page gets a copy of the group as its route argument, read fresh from the site. The
        // result can be null when the page did not open, so callers check it first.
        return m_site.open<ShippingPage>(station, QStringLiteral("shippingMenuPage"),
                                         QVariant::fromValue(siteGroup(group)));
    }

    /// SG30003's update page, opened from its shipping page as the operator opens it.
    UpdateShipGroupPage *openUpdate(StationWindow &station)
    {
        // The shipping page stays on the stack below the update page. Tests rely on that when they
        // look it up in the window and go back to it. The station window must have been created
        // with both routes.
        ShippingPage *shipping = openShipping(station, "SG30003");
        if (!shipping)
            return nullptr;
        QTest::mouseClick(shipping->findChild<QPushButton *>(QStringLiteral("updateShipGroupButton")), Qt::LeftButton);
        return station.page<UpdateShipGroupPage>();
    }

private Q_SLOTS:
    void initTestCase() { m_site.start(); }

    void init()
    {
        // An empty text means the site is ready. Failing here makes Qt Test skip the test function
        // itself, so a site that is down is reported as such and not as a page error.
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void shipBoxesAreListedByExpiryAndSearched()
    {
        // The routes named here are built as real pages. A route that is not named is recorded in
        // station.opened with its argument, which is how this test sees where a tap leads without
        // needing the target page.
        StationWindow station({QStringLiteral("shipGroupsListPage")});
        auto *page = m_site.open<ShipGroupsListPage>(station, QStringLiteral("shipGroupsListPage"));
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Ship Boxes"));
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("GET")), QStringList{"GET /quillon/lv/api/ship-groups?sort=shipping-date"});
        // Kept as the reference for the rest of the test: the list after a cancelled search must
        // equal it, and the positions of the rows to tap are looked up in it.
        const QStringList all = rowTitles(page->rows());
        // SG30004 expired two hours ago: first, and in red.
        QCOMPARE(all.first(), QStringLiteral("SB30004 (1)"));
        QCOMPARE(page->rows().first()->findChild<QLabel *>(QStringLiteral("rowExpiry"))->property("tone").toString(),
                 QStringLiteral("bad"));
        QVERIFY(all.contains(QStringLiteral("A12 (2)")));
        QVERIFY(all.contains(QStringLiteral("B07 (1)")));
        QTest::qWait(300);
        saveScreenshot(&station.window, "ship-boxes");

        QTest::keyClicks(page->searchField()->lineEdit(), QStringLiteral("a1"));
        // Filtering the four titles by "A1" leaves A12, A13 and A14 and drops B03, so the typed
        // lower-case "a1" must find upper-case names and keep their order.
        QCOMPARE(rowTitles(page->rows()), (QStringList{"A12 (2)", "B03 (1)", "A13 (3)", "A14 (1)"}).filter(QStringLiteral("A1")));
        QTest::qWait(300);
        saveScreenshot(&station.window, "ship-boxes-search");
        QTest::mouseClick(page->searchField()->findChild<QToolButton *>(QStringLiteral("searchCancel")), Qt::LeftButton);
        QCOMPARE(rowTitles(page->rows()), all);

        // A group without bin opens its shipping page; coming back reads the list again.
        QPushButton *sb30003 = page->rows().at(all.indexOf(QStringLiteral("SB30003 (2)")));
        QTest::mouseClick(sb30003, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, PageSite::kServerMs);
        QCOMPARE(station.opened.last().route, QStringLiteral("shippingMenuPage"));
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("ShipGroup SG30003"));
        // Emptied before going back, so the single GET counted below can only be the list being
        // read again.
        m_sim.clearRequests();
        station.navigator->pop();
        QTRY_COMPARE_WITH_TIMEOUT(m_sim.serviceRequests(QStringLiteral("GET")).size(), 1, PageSite::kServerMs);
        QTRY_VERIFY(!page->isLoading());

        // A group in a bin opens the bin's page.
        QTest::mouseClick(page->rows().at(all.indexOf(QStringLiteral("A12 (2)"))), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 2, PageSite::kServerMs);
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("Bin A12"));
    }

    void binsOnlyListsTheGroupsWaitingInBins()
    {
        StationWindow station({QStringLiteral("shipGroupsListPage")});
        // The argument true turns the same page into the bins list, with its own title, its own
        // query and its own search rule.
        auto *page = m_site.open<ShipGroupsListPage>(station, QStringLiteral("shipGroupsListPage"), QVariant(true));
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Bins"));
        // Decoded, the workflow filter reads "is ready for:ship boxing,in progress:ship boxing".
        // The whole line is compared, so a change in the order or the encoding of the parameters
        // fails here as well.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("GET")),
                 QStringList{"GET /quillon/lv/api/ship-groups?page=1&per_page=100&workflow=is+ready+for%3Aship+boxing%2Cin+progress%3Aship+boxing"});
        // A12 is in the list of ship boxes but not in this one, since the server returns only
        // groups in the two requested workflow states.
        QCOMPARE(rowTitles(page->rows()), (QStringList{"A13 (3)", "A14 (1)", "B07 (1)"}));
        // B07's ship box is A100: a bin hides its barcode from the search.
        QTest::keyClicks(page->searchField()->lineEdit(), QStringLiteral("a1"));
        QCOMPARE(rowTitles(page->rows()), (QStringList{"A13 (3)", "A14 (1)"}));
    }

    // A list that cannot be read says why and leaves the page usable.
    void aListThatCannotBeReadSaysWhy_data()
    {
        QTest::addColumn<bool>("binsOnly");
        QTest::addRow("Ship Boxes") << false;
        QTest::addRow("Bins") << true;
    }
    void aListThatCannotBeReadSaysWhy()
    {
        QFETCH(bool, binsOnly);
        // Set before the page opens, because the page reads its list on opening. From then on the
        // site answers this path with status 500 and the given body.
        m_sim.request("POST", QStringLiteral("/_sim/faults"),
                      {{"path", "/quillon/lv/api/ship-groups"}, {"status", 500}, {"body", R"({"message":"database gone"})"}});
        StationWindow station({QStringLiteral("shipGroupsListPage")});
        auto *page = m_site.open<ShipGroupsListPage>(station, QStringLiteral("shipGroupsListPage"), QVariant(binsOnly));
        QVERIFY(page);
        // The wait is for the server's own message; the next check then wants the page's wording
        // and the status in the same banner, so the operator sees both what failed and why.
        QTRY_VERIFY_WITH_TIMEOUT(station.banner().contains(QStringLiteral("database gone")), PageSite::kServerMs);
        QVERIFY2(station.banner().contains(QStringLiteral("Cannot find ship groups: 500")), qPrintable(station.banner()));
        QVERIFY(!page->isLoading());
        QVERIFY(page->rows().isEmpty());
        QVERIFY(page->searchField()->isEnabled());
    }

    void labelIsStartedFetchedAndPrintedByteForByte()
    {
        REQUIRE_CUPS();
        // The printing page is named as well, because here it has to be real: it is the page that
        // sends the label on to the printer.
        StationWindow station({QStringLiteral("shippingMenuPage"), QStringLiteral("printingMenuPage")});
        auto *page = openShipping(station, "SG30003");
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("SB30003  Small"));
        // The button's text follows the state of the label step. For this group the step has not
        // been started, so it offers to print; SG30004 in the next test has it done and offers a
        // reprint.
        QCOMPARE(page->printButton()->text(), QStringLiteral("Print Shipping Label"));
        QCOMPARE(text(page, "shipOrder"), QStringLiteral("Order: 5052"));
        // isHidden() asks whether the label itself was hidden, whatever the state of its parents,
        // so the check does not depend on the window being on screen.
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("shipWeight"))->isHidden());
        QCOMPARE(text(page, "shipType"), QStringLiteral("Ship Type: Ground"));
        QCOMPARE(text(page, "shipContract"), QStringLiteral("Contract: rush"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("shipExpiry"))->property("tone").toString(), QStringLiteral("good"));
        QCOMPARE(page->orderItems().size(), 2);
        QCOMPARE(page->itemRows().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(page->itemRows().first()->findChild<PreviewImage *>()->hasImage(), PageSite::kServerMs);
        QTest::qWait(300);
        saveScreenshot(&station.window, "shipping");

        // The test fetches the label itself to have something to compare the print with. The
        // tracking number must be the one the site holds for order 5052.
        const QList<ShipmentResponse> shipments = awaitTask(
            m_site.clients().printProviderApi().fetchShippingLabel(qint64(5052), QStringLiteral("1ZSIM00000000000001")));
        // Has to be set before the tap, since the job goes to the printer named in the settings at
        // that time.
        station.station.appSettings().printer.name = QStringLiteral("Zebra1");
        // The print server may still hold jobs from earlier runs, so a new job is recognised by
        // the list growing, and the last entry is taken as ours.
        const QStringList before = CupsPeer::capturedJobs();
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(CupsPeer::capturedJobs().size() > before.size(), 30000);
        // The label data arrives as Base64 text and must reach the printer decoded and otherwise
        // untouched. A filter or conversion on the way would change the bytes and fail this check.
        QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()),
                 QByteArray::fromBase64(shipments.first().data.toLatin1()));
        // Printing leaves the label step in progress on the server, not done.
        QCOMPARE(siteGroup("SG30003").workflowStatus(WorkflowAction::ship_label), WorkflowStatus::in_progress);
    }

    void aDoneLabelIsReprintedWithoutATransition()
    {
        StationWindow station({QStringLiteral("shippingMenuPage")});
        auto *page = openShipping(station, "SG30004");
        QVERIFY(page);
        QCOMPARE(page->printButton()->text(), QStringLiteral("Reprint Shipping Label"));
        QCOMPARE(text(page, "shipWeight"), QStringLiteral("Weight: 3.25"));
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("shipWeight"))->isHidden());
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("shipExpiry"))->property("tone").toString(), QStringLiteral("bad"));
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("printingMenuPage"), PageSite::kServerMs);
        // Starting the step would show up as a POST. The list must be empty: a reprint only reads.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("POST")), QStringList());
    }

    void noShipmentYetIsSaidAndThePageStays()
    {
        StationWindow station({QStringLiteral("shippingMenuPage")});
        auto *page = openShipping(station, "SG30007");
        QVERIFY(page);
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        // The banner names the order and the tracking number, so the operator can tell which label
        // is awaited. The page stays open and the button keeps its text, ready for another tap.
        QTRY_COMPARE_WITH_TIMEOUT(station.banner(), QStringLiteral("No shipping label for order 5056 (tracking 1ZSIM00000000000099) yet"),
                                  PageSite::kServerMs);
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("shippingMenuPage"));
        QCOMPARE(page->printButton()->text(), QStringLiteral("Reprint Shipping Label"));
    }

    // The server started the label step and its answer was lost: Try again reads the group before
    // anything else and starts nothing a second time.
    void aLabelTriedAgainAfterAnUnansweredStartReadsTheGroupFirst()
    {
        StationWindow station({QStringLiteral("shippingMenuPage")});
        auto *page = openShipping(station, "SG30003");
        QVERIFY(page);
        // Remembered before the failure, because the retry looks the group up by its barcode and
        // not by its SG number.
        const QString barcode = page->group().barcode;
        m_sim.request("POST", QStringLiteral("/_sim/faults"),
                      {{"path", "/quillon/lv/api/ship-groups/SG30003/transition"}, {"reset", true}});
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        // The banner ends by naming the button to tap, and the test then does exactly that.
        QTRY_VERIFY_WITH_TIMEOUT(station.banner().endsWith(QStringLiteral("Tap Print Shipping Label to try again")),
                                 PageSite::kServerMs);
        // Both calls are needed before the second tap: with the fault in place a transition would
        // be cut off again, and without clearing, the first tap's POST would be counted against
        // the retry.
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        m_sim.clearRequests();

        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("printingMenuPage"), PageSite::kServerMs);
        QStringList groupRequests = m_sim.serviceRequests();
        // The slash after "ship-groups" keeps requests for a single group and leaves out those for
        // the list, whose path goes on with a question mark.
        groupRequests.removeIf([](const QString &line) { return !line.contains(QLatin1String("/api/ship-groups/")); });
        QVERIFY2(!groupRequests.isEmpty()
                     && groupRequests.first() == QStringLiteral("GET /quillon/lv/api/ship-groups/") + barcode,
                 qPrintable(groupRequests.join(QLatin1Char('\n'))));
        // The read shows that the step is already in progress, so the page goes straight to the
        // label. A POST here would mean starting it twice.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("POST")), QStringList());
    }

    void oneItemFailingLeavesEveryRowWithoutPicture()
    {
        // Only one of the group's two items fails to load. The page treats the items as a unit:
        // orderItems() stays empty and no row gets a picture, not even the one whose item could be
        // read, while the rows themselves remain.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/product-boxes/PB20005"}, {"status", 500}});
        StationWindow station({QStringLiteral("shippingMenuPage")});
        auto *page = openShipping(station, "SG30003");
        QVERIFY(page);
        QTRY_VERIFY(station.banner().contains(QStringLiteral("PB20005")));
        QVERIFY(page->orderItems().isEmpty());
        for (QFrame *row : page->itemRows())
            QVERIFY(row->findChild<PreviewImage *>()->url().isEmpty());
    }

    void anItemMovesIntoASeparateShipBox()
    {
        StationWindow station({QStringLiteral("shippingMenuPage")});
        auto *page = openShipping(station, "SG30003");
        QVERIFY(page);
        // The second row is PB20005, the item named in the dialog. The answer given to the scanner
        // is the barcode of the new box, whose type M then appears in the dialog and in the title.
        QTest::mouseClick(page->itemRows().at(1)->findChild<QPushButton *>(QStringLiteral("separateShipBoxButton")), Qt::LeftButton);
        QVERIFY(station.answerScanner(QStringLiteral("TG70000116")));
        QTRY_COMPARE_WITH_TIMEOUT(station.dialogTitle(), QStringLiteral("Change Ship Box"), PageSite::kServerMs);
        QCOMPARE(station.dialogMessage(), QStringLiteral("Put PB20005 to separate Ship Box TG70000116 (M)?"));
        QCOMPARE(station.dialogOkText(), QStringLiteral("Put to TG70000116"));
        QVERIFY(station.answerDialog(true));
        // A shipping page is already open, so its type alone proves nothing. The wait ends when a
        // different one is current.
        QTRY_VERIFY_WITH_TIMEOUT(station.page<ShippingPage>() && station.page<ShippingPage>() != page, PageSite::kServerMs);
        const ShipGroup created = station.page<ShippingPage>()->group();
        QCOMPARE(created.barcode, QStringLiteral("TG70000116"));
        // Looks the new group up by its own id to see that the server really moved the item, not
        // just that the page says so.
        QCOMPARE(siteGroup(created.id).items.first().referenceId, QStringLiteral("PB20005"));
        QCOMPARE(station.page<ShippingPage>()->appBar()->title(), QStringLiteral("TG70000116  M"));
    }

    void typedWeightIsTheFieldsAndAScanStillScans()
    {
        StationWindow station({QStringLiteral("shippingMenuPage"), QStringLiteral("updateShipGroupPage")});
        auto *page = openUpdate(station);
        QVERIFY(page);
        QDoubleSpinBox *weight = page->weightField();
        weight->setFocus();
        // Keys go to the widget that has the focus, and focus may arrive late, so typing waits for
        // it.
        QTRY_COMPARE(QApplication::focusWidget(), weight);

        // A person's keys: Ctrl+A, 12.5 and Return are the field's, and Return is "Update weight".
        KeyTyping::sendKey(weight, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier, KeyTyping::kPersonMs);
        KeyTyping::typeKeys(weight, QStringLiteral("12.5"), KeyTyping::kPersonMs, true);
        QTRY_COMPARE(station.dialogTitle(), QStringLiteral("Change weight"));
        QCOMPARE(station.dialogMessage(), QStringLiteral("Change weight from 10.5 to 12.5?"));
        QVERIFY(station.answerDialog(false));
        // Declining the dialog keeps the typed value in the field, and no key has been taken for a
        // scan.
        QCOMPARE(weight->value(), 12.5);
        QVERIFY(station.opened.isEmpty());

        // The wedge scanner with the field focused (tapped again after the dialog): a scan, and the
        // field as it was.
        QApplication::setActiveWindow(&station.window);
        weight->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), weight);
        // The gap between the keys is what tells a scanner from a person. The field could accept
        // the digits of "SG30001", so the unchanged 12.5 below shows that the scan left nothing
        // behind in it.
        KeyTyping::typeKeys(weight, QStringLiteral("SG30001"), KeyTyping::kScannerMs, true);
        QTRY_COMPARE(station.opened.size(), 1);
        QCOMPARE(station.opened.last().route, QStringLiteral("checkBarcodeOrQrCodePage"));
        QCOMPARE(station.opened.last().argument.toString(), QStringLiteral("SG30001"));
        QCOMPARE(weight->value(), 12.5);
    }

    void typedSearchStaysInTheSearchField()
    {
        StationWindow station({QStringLiteral("shipGroupsListPage")});
        auto *page = m_site.open<ShipGroupsListPage>(station, QStringLiteral("shipGroupsListPage"));
        QVERIFY(page);
        QLineEdit *search = page->searchField()->lineEdit();
        search->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), search);
        KeyTyping::typeKeys(search, QStringLiteral("a12"), KeyTyping::kPersonMs, true);
        // Gives a scan wrongly recognised from these keys time to open a page, so the empty
        // station.opened at the end means something.
        QTest::qWait(100);
        QCOMPARE(search->text(), QStringLiteral("a12"));
        QCOMPARE(rowTitles(page->rows()), QStringList{"A12 (2)"});
        QVERIFY(station.opened.isEmpty());
    }

    // 0 is what the server reads as "unchanged": the page never offers to save it, and says why.
    void aWeightOfZeroIsNotOffered()
    {
        StationWindow station({QStringLiteral("shippingMenuPage"), QStringLiteral("updateShipGroupPage")});
        auto *page = openUpdate(station);
        QVERIFY(page);
        auto *hint = page->findChild<QLabel *>(QStringLiteral("weightHint"));
        // The page opens with a stored weight of 10.5, so there is nothing to explain yet.
        QVERIFY(!hint->isVisible());
        page->weightField()->setValue(0);
        QVERIFY(!page->updateWeightButton()->isEnabled());
        QVERIFY(hint->isVisible());
        QTest::qWait(300);
        saveScreenshot(&station.window, "update-ship-box-weight-zero");
        // Return in the field does the same as the button, so disabling the button is not enough:
        // the key must be refused too. An empty dialog title after the wait means that no dialog
        // came up.
        KeyTyping::sendKey(page->weightField(), Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, KeyTyping::kPersonMs);
        QTest::qWait(100);
        QCOMPARE(station.dialogTitle(), QString());
        // The smallest step above zero is enough to bring the offer back and remove the hint.
        page->weightField()->setValue(0.1);
        QVERIFY(page->updateWeightButton()->isEnabled());
        QVERIFY(!hint->isVisible());
    }

    // Held, "+" counts on by itself and faster the longer it is held; the release adds no step.
    void holdingAWeightStepCountsFast()
    {
        StationWindow station({QStringLiteral("shippingMenuPage"), QStringLiteral("updateShipGroupPage")});
        auto *page = openUpdate(station);
        QVERIFY(page);
        // Both step buttons share one object name and are told apart by their order: minus first,
        // then plus.
        const QList<QPushButton *> steps = page->findChildren<QPushButton *>(QStringLiteral("weightStep"));
        QCOMPARE(steps.size(), 2);
        QPushButton *plus = steps.at(1);
        QTest::mouseClick(plus, Qt::LeftButton);
        // One click is one step of 0.1, from 10.5 to 10.6. This is the starting point for the held
        // button below.
        QCOMPARE(page->weightField()->value(), 10.6);
        QTest::mousePress(plus, Qt::LeftButton);
        // Leaves room for (2600 - 400) / 90, about 24 repeats. The first ten add about 1.0 and
        // later ones 0.5 each, so the bound of 1.5 is passed after about a dozen, which leaves
        // slack for a slow machine.
        QTest::qWait(2600);
        QTest::mouseRelease(plus, Qt::LeftButton);
        // 400 ms before the first repeat, then one every 90 ms: past 10 repeats the steps are 5 at a time.
        QVERIFY2(page->weightField()->value() > 10.6 + 1.5, qPrintable(QString::number(page->weightField()->value())));
        const double held = page->weightField()->value();
        // Longer than three repeat intervals, so a timer still running after the release would
        // change the value.
        QTest::qWait(300);
        QCOMPARE(page->weightField()->value(), held);
    }

    void updatePageChangesWeightBoxAndItems()
    {
        StationWindow station({QStringLiteral("shippingMenuPage"), QStringLiteral("updateShipGroupPage")});
        auto *page = openUpdate(station);
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Update Ship Box"));
        QCOMPARE(text(page, "shipGroupSummary"), QStringLiteral("Order: 5052 Weight: 10.5"));
        QCOMPARE(text(page, "boxTypeLine"), QStringLiteral("Box Type: Small"));
        // Nothing to save while the field equals the stored weight. The same rule disables the
        // button again after the update below.
        QVERIFY(!page->updateWeightButton()->isEnabled());
        page->weightField()->setValue(12.25);
        QVERIFY(page->updateWeightButton()->isEnabled());
        QTest::qWait(300);
        saveScreenshot(&station.window, "update-ship-box");
        QTest::mouseClick(page->updateWeightButton(), Qt::LeftButton);
        QTRY_COMPARE(station.dialogTitle(), QStringLiteral("Change weight"));
        QCOMPARE(station.dialogMessage(), QStringLiteral("Change weight from 10.5 to 12.25?"));
        QCOMPARE(station.dialogOkText(), QStringLiteral("Update to 12.25"));
        QVERIFY(station.answerDialog(true));
        // Waits for the label, which changes once the server has answered; the group is then read
        // from the site to confirm the stored value.
        QTRY_COMPARE_WITH_TIMEOUT(text(page, "weightLabel"), QStringLiteral("Weight: 12.25"), PageSite::kServerMs);
        QVERIFY(!page->updateWeightButton()->isEnabled());
        QCOMPARE(siteGroup("SG30003").weight, 12.25);

        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("changeBoxButton")), Qt::LeftButton);
        QVERIFY(station.answerScanner(QStringLiteral("TG70000116")));
        QTRY_COMPARE_WITH_TIMEOUT(station.dialogTitle(), QStringLiteral("Change Box"), PageSite::kServerMs);
        QCOMPARE(station.dialogMessage(), QStringLiteral("Change box type from Small to M?"));
        QCOMPARE(station.dialogOkText(), QStringLiteral("Update to M"));
        QVERIFY(station.answerDialog(true));
        QTRY_COMPARE_WITH_TIMEOUT(text(page, "boxTypeLine"), QStringLiteral("Box Type: M"), PageSite::kServerMs);
        // The box gives the group a new barcode while its id stays SG30003, so the old id still
        // finds it.
        QCOMPARE(siteGroup("SG30003").barcode, QStringLiteral("TG70000116"));

        // A cancelled addition changes nothing and says nothing.
        m_sim.clearRequests();
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("addProductBoxButton")), Qt::LeftButton);
        QVERIFY(station.answerScanner(QStringLiteral("PB20004")));
        QTRY_COMPARE(station.dialogTitle(), QStringLiteral("Add Product Box"));
        QCOMPARE(station.dialogMessage(), QStringLiteral("Add Product Box PB20004 to Ship Group TG70000116?"));
        QCOMPARE(station.dialogOkText(), QStringLiteral("Add PB20004"));
        QVERIFY(station.answerDialog(false));
        // Time for a PATCH sent by mistake to arrive. The requests were cleared above, so the
        // earlier changes cannot be mistaken for one.
        QTest::qWait(100);
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("PATCH")), QStringList());

        // The same scan once more, this time accepted: a cancelled addition must not keep the box
        // from being added later.
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("addProductBoxButton")), Qt::LeftButton);
        QVERIFY(station.answerScanner(QStringLiteral("PB20004")));
        QTRY_COMPARE(station.dialogTitle(), QStringLiteral("Add Product Box"));
        QVERIFY(station.answerDialog(true));
        QTRY_COMPARE_WITH_TIMEOUT(station.banner(), QStringLiteral("Product Box PB20004 added"), PageSite::kServerMs);

        // Back hands the group as the server last answered to the shipping page.
        auto *shipping = station.window.findChild<ShippingPage *>();
        QVERIFY(shipping);
        station.back();
        QTRY_COMPARE(station.page<ShippingPage>(), shipping);
        QTRY_COMPARE(shipping->group().barcode, QStringLiteral("TG70000116"));
        QCOMPARE(shipping->appBar()->title(), QStringLiteral("TG70000116  M"));
    }

    void aBoxChangeWhoseAnswerWasLostReachesTheShippingPage()
    {
        StationWindow station({QStringLiteral("shippingMenuPage"), QStringLiteral("updateShipGroupPage")});
        auto *page = openUpdate(station);
        QVERIFY(page);
        // Taken before the box changes, to check at the end that the page that was already open
        // shows the result.
        auto *shipping = station.window.findChild<ShippingPage *>();
        QVERIFY(shipping);
        // The server takes the new box, then the connection drops before its answer.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/ship-groups/SG30003/update"}, {"reset", true}});
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("changeBoxButton")), Qt::LeftButton);
        QVERIFY(station.answerScanner(QStringLiteral("TG70000116")));
        QTRY_COMPARE_WITH_TIMEOUT(station.dialogTitle(), QStringLiteral("Change Box"), PageSite::kServerMs);
        QVERIFY(station.answerDialog(true));
        QTRY_VERIFY_WITH_TIMEOUT(station.banner().endsWith(QStringLiteral("Tap Change Box to try again")), PageSite::kServerMs);
        // Without an answer the page goes on showing the last state it knows, although the server
        // already has the new box.
        QCOMPARE(text(page, "boxTypeLine"), QStringLiteral("Box Type: Small"));
        saveScreenshot(&station.window, "update-ship-box-try-again");
        // Lifted before going back, so the site answers normally when the group is read again.
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));

        // Back reads the group again: the shipping page shows it under its new box.
        station.back();
        // The page returns only after a request to the server, hence the longer time limit than
        // for a plain step back.
        QTRY_COMPARE_WITH_TIMEOUT(station.page<ShippingPage>(), shipping, PageSite::kServerMs);
        QTRY_COMPARE(shipping->group().barcode, QStringLiteral("TG70000116"));
    }
};

// The class is declared in a .cpp file and uses Q_OBJECT, so the generated .moc file has to be
// included after it.
STATION_TEST_MAIN(TestShippingPages)
#include "tst_shipping_pages.moc"
