// The box-tagging pages against the site simulator: the labels menu and its box types, printing new
// tag sheets for a scanned or chosen type (the PDF is read back with ZXing), the assign page and the
// tag grid binding tags of sheets 700001 and 700002, and the tag page of a scanned tag.
#include "await_task.h"
#include "barcode_reader.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/api/kelvane/boxes_api.h"
#include "core/box_tagging/assign_tags_request.h"
#include "core/api/varrick/varrick_api.h"
#include "core/box_tagging/tag_sheet_rules.h"
#include "core/data/printing_data.h"
#include "core/station/network_clients.h"
#include "ui/box_tagging/assign_box_page.h"
#include "ui/box_tagging/assign_tags_list_page.h"
#include "ui/box_tagging/box_list_page.h"
#include "ui/box_tagging/choose_box_type_page.h"
#include "ui/box_tagging/choose_sheets_count_page.h"
#include "ui/box_tagging/labels_menu_page.h"
#include "ui/box_tagging/tag_info_page.h"
#include "ui/shell/app_bar.h"
#include "ui/scan/scanner_request.h"
#include "ui/shell/navigator.h"
#include "test_main.h"
#include "widget_finders.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

namespace {

// Texts in index order, so that a test can check the order of the choices and then pick one with
// setCurrentIndex. An empty box gives an empty list.
QStringList items(const QComboBox *box)
{
    QStringList lines;
    for (int i = 0; i < box->count(); ++i)
        lines << box->itemText(i);
    return lines;
}

// Reads the dynamic "state" property of the cells in grid order. A cell without the property adds
// an empty string, so it shows up as a mismatch instead of shortening the list.
QStringList states(const QList<QPushButton *> &cells)
{
    QStringList lines;
    for (const QPushButton *cell : cells)
        lines << cell->property("state").toString();
    return lines;
}

// Both ends are included and the number is padded to two digits: tagIds(700001, 19, 23) gives
// TG70000119 to TG70000123, and number 1 would end in 01. With from above to the list is empty.
QStringList tagIds(int sheetId, int from, int to)
{
    QStringList ids;
    for (int i = from; i <= to; ++i)
        ids << QStringLiteral("TG%1%2").arg(sheetId).arg(i, 2, 10, QLatin1Char('0'));
    return ids;
}

/// Every barcode on each page of a PDF, read as a scanner would a printed sheet.
QList<QList<DecodedBarcode>> barcodesOnPages(const QByteArray &pdf)
{
    // QBuffer needs a pointer to a byte array it may change, hence the copy. The order of the
    // locals matters: the document reads from the buffer and the buffer from the bytes, and they
    // are destroyed in reverse, so neither loses its source while still in use.
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    // The result of the load is not looked at here. A PDF that cannot be loaded has no pages, so
    // the list comes back empty and the page count checked by the callers fails.
    document.load(&buffer);
    QList<QList<DecodedBarcode>> pages;
    constexpr int kDpi = 300;
    // Page sizes are in points, 72 to the inch. An A4 page of 595 x 842 points is rendered at 2479
    // x 3508 pixels. The size is multiplied by kDpi before the division, so all of it runs in
    // floating point; 300 / 72 on its own would be an integer division and give 4.
    for (int i = 0; i < document.pageCount(); ++i)
        pages << readBarcodes(document.render(i, (document.pagePointSize(i) * kDpi / 72).toSize()));
    return pages;
}

} // namespace

// Drives the pages by mouse clicks and compares what they show with what the service holds. The
// site in m_site is shared by all tests and prepared again before each one, while each test builds
// its own StationWindow. The route names given to that window are the pages that really open;
// other routes are only recorded in station.opened with their argument, which is how a test sees
// what a page hands to the next one. Answers from the service arrive through the event loop, so
// the tests wait with the QTRY macros before they look.
class TestBoxTaggingPages : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;
    // Refers into m_site, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    SiteSim &m_sim = m_site.sim;

    // Asks the service afresh through the site's own clients instead of reading the station's
    // copy, so a check made with it proves that a change was stored and not just displayed.
    TagsSheet siteSheet(int id) { return awaitTask(m_site.clients().varrickApi().fetchSheet(id)); }
    // The type the service holds for one tag now; an empty string means that the tag is free.
    QString siteBoxType(const QString &tagId)
    {
        return awaitTask(m_site.clients().varrickApi().fetchTag(tagId)).boxType;
    }

    LabelsMenuPage *openMenu(StationWindow &station)
    {
        return m_site.open<LabelsMenuPage>(station, QStringLiteral("labelsMenuPage"));
    }

    // The page takes a complete TagsSheet as its argument, not an id. The sheet is read at the
    // time of the call, so changes the test makes later are not in it.
    AssignBoxPage *openAssignPage(StationWindow &station, int sheetId)
    {
        return m_site.open<AssignBoxPage>(station, QStringLiteral("assignBoxPage"),
                                          QVariant::fromValue(siteSheet(sheetId)));
    }

    // Matches the whole text and returns null when no button has it. The callers pass the result
    // straight to mouseClick, so a renamed button has to be changed in all tests that press it.
    QPushButton *menuButton(LabelsMenuPage *page, const QString &text)
    {
        for (QPushButton *button : page->menuButtons())
            if (button->text() == text)
                return button;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { m_site.start(); }

    // Qt Test runs this before each test function and each data row, and a failure here skips the
    // test itself. The tests rely on starting from the same data: assignTheFullSheet binds all of
    // sheet 700001 to L, yet scannedTagShowsItsBoxType, which runs later, expects TG70000101 to be
    // bound to S.
    void init()
    {
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void labelsMenuReadsTheBoxTypes()
    {
        StationWindow station({QStringLiteral("labelsMenuPage")});
        LabelsMenuPage *page = openMenu(station);
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Labels"));
        QCOMPARE(buttonTexts(page->menuButtons()),
                 (QStringList{"Print Box Tags", "Print Box Name", "Create Label", "Assign Tags"}));
        // XL is disabled on the cutting-table service.
        QCOMPARE(TagSheetRules::typeNames(station.station.boxTypes()), (QStringList{"S", "M", "L", "Small"}));
        // qWait keeps the event loop running, so pending layout and painting can finish before the
        // picture is taken.
        QTest::qWait(300);
        saveScreenshot(&station.window, "labels-menu");

        QTest::mouseClick(menuButton(page, QStringLiteral("Print Box Name")), Qt::LeftButton);
        QTRY_COMPARE(station.opened.size(), 1);
        QCOMPARE(station.opened.last().route, QStringLiteral("boxListPage"));
        QCOMPARE(TagSheetRules::typeNames(station.opened.last().argument.value<QList<Box>>()),
                 (QStringList{"S", "M", "L", "Small"}));
        // Going back does not take the entry out of station.opened, which is why the next page is
        // expected to make the size 2 and not 1.
        station.navigator->pop();
        QTest::mouseClick(menuButton(page, QStringLiteral("Create Label")), Qt::LeftButton);
        QTRY_COMPARE(station.opened.size(), 2);
        QCOMPARE(station.opened.last().route, QStringLiteral("labelsCreatorPage"));
        // From the menu the labels creator opens without a type; from the box list it gets the
        // name of the pressed type, as boxListOpensTheLabelsCreatorForAType checks.
        QVERIFY(!station.opened.last().argument.isValid());
    }

    void boxListOpensTheLabelsCreatorForAType()
    {
        StationWindow station({QStringLiteral("boxListPage")});
        QVERIFY(m_site.signIn(station));
        // The list page shows the boxes it is given as its argument. The menu is not opened in
        // this test, so the list is fetched and cut down to the enabled types here.
        const QList<Box> boxes = awaitTask(m_site.clients().boxesApi().fetchBoxes());
        station.open(QStringLiteral("boxListPage"), QVariant::fromValue(TagSheetRules::enabledBoxes(boxes)));
        auto *page = station.page<BoxListPage>();
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Press Box to Print Label"));
        QCOMPARE(buttonTexts(page->boxButtons()), (QStringList{"S", "M", "L", "Small"}));
        QTest::qWait(300);
        saveScreenshot(&station.window, "box-list");
        // Index 1 is M in the order checked above, which is the argument expected below.
        QTest::mouseClick(page->boxButtons().at(1), Qt::LeftButton);
        QTRY_COMPARE(station.opened.size(), 1);
        QCOMPARE(station.opened.first().route, QStringLiteral("labelsCreatorPage"));
        QCOMPARE(station.opened.first().argument.toString(), QStringLiteral("M"));
    }

    // A refused sign-in (401) has to raise a dialog, while a failing service (500) only shows a
    // banner.
    void boxTypesThatCannotBeRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dialog");
        QTest::addRow("refused") << 401 << true;
        QTest::addRow("service failure") << 500 << false;
    }
    void boxTypesThatCannotBeRead()
    {
        QFETCH(int, status);
        QFETCH(bool, dialog);
        // The fault has to be in place before the menu opens, because opening the menu is what
        // reads the box types.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/kelvane/api/v1/LV/boxes"}, {"status", status}});
        StationWindow station({QStringLiteral("labelsMenuPage")});
        // A list with M alone differs from the S, M, L, Small that the site would return, so the
        // last check can tell the kept list from one that was read again or cleared.
        Box kept;
        kept.type = QStringLiteral("M");
        kept.enable = true;
        station.station.boxTypes() = {kept};
        QVERIFY(openMenu(station));
        if (dialog) {
            QTRY_COMPARE(station.dialogTitle(), QStringLiteral("Warning"));
            QCOMPARE(station.dialogMessage(), station.station.networkClients().boxesApi().makeAuthErrorMessage());
        } else {
            QTRY_VERIFY(station.banner().contains(QStringLiteral("Cannot fetch boxes")));
            // An empty title means that no dialog is open: the failure must not be reported twice.
            QCOMPARE(station.dialogTitle(), QString());
        }
        // The list read on an earlier visit stays.
        QCOMPARE(TagSheetRules::typeNames(station.station.boxTypes()), QStringList{"M"});
    }

    // "S" names a box type: straight on to the count, and the sheets come bound to S.
    void printTagSheetsOfAScannedType()
    {
        // The scanner and the printing menu are left out of the list, so they are recorded and not
        // shown. The count page is real because the test has to press its buttons.
        StationWindow station({QStringLiteral("labelsMenuPage"), QStringLiteral("chooseSheetsCountPage")});
        LabelsMenuPage *menu = openMenu(station);
        QVERIFY(menu);
        QTest::mouseClick(menuButton(menu, QStringLiteral("Print Box Tags")), Qt::LeftButton);
        QVERIFY(station.answerScanner(QStringLiteral("S")));
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("chooseSheetsCountPage"), PageSite::kServerMs);
        auto *count = station.page<ChooseSheetsCountPage>();
        QCOMPARE(count->appBar()->title(), QStringLiteral("Tags sheets count"));
        // The count starts at 4 sheets of 30 tags, hence 120 tags. Two presses on "quantityDown"
        // leave 2 sheets, hence 60.
        QCOMPARE(count->countBox()->value(), 4);
        QCOMPARE(count->printButton()->text(), QStringLiteral("Print 120 tags"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "choose-sheets-count");
        auto *down = count->findChild<QPushButton *>(QStringLiteral("quantityDown"));
        QTest::mouseClick(down, Qt::LeftButton);
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(count->printButton()->text(), QStringLiteral("Print 60 tags"));
        QTest::mouseClick(count->printButton(), Qt::LeftButton);

        // The longer limit covers the service calls made between the press and the print job: the
        // new sheets have to exist and be bound before they can be printed.
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("printingMenuPage"), PageSite::kServerMs);
        QCOMPARE(station.opened.first().route, QStringLiteral("scannerPage"));
        // Just the scanner and the printing menu. The count page opened in between too, but it is
        // one of the window's real pages and so is not recorded.
        QCOMPARE(station.opened.size(), 2);
        const PrintingData job = station.opened.last().argument.value<PrintingData>();
        QCOMPARE(job.dataFormat, DataFormat::pdf);

        const QList<QList<DecodedBarcode>> pages = barcodesOnPages(job.data);
        QCOMPARE(pages.size(), 2);
        int tagCodes = 0;
        for (const QList<DecodedBarcode> &page : pages) {
            // The page's own code (a new sheet's id) in its header and footer, as QR and Code 128.
            QStringList code128;
            QStringList qr;
            // Whatever is not Code 128 goes to the qr list, so a symbol of an unexpected format
            // makes the two lists differ below instead of being dropped.
            for (const DecodedBarcode &code : page)
                (code.format == QLatin1String("Code128") ? code128 : qr) << code.text;
            // A sheet id has digits only and a tag id starts with TG, so this filter finds the
            // code of the page among up to 30 tag codes.
            const QStringList sheetCodes = code128.filter(QRegularExpression(QStringLiteral("^\\d+$")));
            QVERIFY(!sheetCodes.isEmpty());
            const QString pageCode = sheetCodes.first();
            QCOMPARE(code128.count(pageCode), 2);
            QCOMPARE(qr.count(pageCode), 2);
            // With the page code gone, just the tag codes are left, and each tag must be printed
            // in both formats. The lists are sorted first because the order in which the reader
            // finds the codes is not that of the grid.
            code128.removeAll(pageCode);
            qr.removeAll(pageCode);
            code128.sort();
            qr.sort();
            QCOMPARE(qr, code128);

            // Every cell is a tag of that sheet, which the service holds bound to S.
            const TagsSheet sheet = siteSheet(pageCode.toInt());
            QStringList sheetTags;
            for (const Tag &tag : sheet.tags) {
                sheetTags << tag.tagId;
                QCOMPARE(tag.boxType, QStringLiteral("S"));
            }
            sheetTags.sort();
            // Comparing whole sorted lists also catches a tag that is printed twice, is missing or
            // belongs to another sheet.
            QCOMPARE(code128, sheetTags);
            tagCodes += code128.size();
        }
        // Two pages with 30 tags each, the number the print button promised.
        QCOMPARE(tagCodes, 60);
    }

    // A code that stands for no known type asks for one; "Skip" prints unbound sheets, "Back" nothing.
    void unknownCodeAsksForTheType()
    {
        StationWindow station({QStringLiteral("labelsMenuPage"), QStringLiteral("chooseBoxTypePage"),
                               QStringLiteral("chooseSheetsCountPage")});
        LabelsMenuPage *menu = openMenu(station);
        QVERIFY(menu);
        QTest::mouseClick(menuButton(menu, QStringLiteral("Print Box Tags")), Qt::LeftButton);
        // 799999 is neither a box type nor a sheet known to the service; assignTagsOfAScannedSheet
        // uses the same code as its unknown sheet.
        QVERIFY(station.answerScanner(QStringLiteral("799999")));
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("chooseBoxTypePage"), PageSite::kServerMs);
        auto *choose = station.page<ChooseBoxTypePage>();
        QCOMPARE(choose->appBar()->title(), QStringLiteral("CHOOSE BOX"));
        QCOMPARE(items(choose->typeBox()), (QStringList{"S", "M", "L", "Small"}));
        QCOMPARE(choose->chooseButton()->text(), QStringLiteral("Choose Box: S"));
        choose->typeBox()->setCurrentIndex(1);
        QCOMPARE(choose->chooseButton()->text(), QStringLiteral("Choose Box: M"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "choose-box-type");
        QTest::mouseClick(choose->skipButton(), Qt::LeftButton);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("chooseSheetsCountPage"));
        // One step back from the count page leads to the menu and not to the type question, so
        // that page must already be closed when the count page opens.
        station.back();
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("labelsMenuPage"));
        // Nothing has been created on the service so far. This also means that the POST requests
        // counted at the end all come from the second round.
        QVERIFY(m_sim.serviceRequests(QStringLiteral("POST")).isEmpty());

        // Nothing scanned: the same question; skipped, one sheet is printed without a type.
        QTest::mouseClick(menuButton(menu, QStringLiteral("Print Box Tags")), Qt::LeftButton);
        QVERIFY(station.answerScanner(QString()));
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("chooseBoxTypePage"));
        QTest::mouseClick(station.page<ChooseBoxTypePage>()->skipButton(), Qt::LeftButton);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("chooseSheetsCountPage"));
        auto *count = station.page<ChooseSheetsCountPage>();
        count->countBox()->setValue(1);
        QTest::mouseClick(count->printButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("printingMenuPage"), PageSite::kServerMs);
        const QStringList posts = m_sim.serviceRequests(QStringLiteral("POST"));
        // Together these two counts show an unbound print: one sheet created and no request to
        // bind it. A single page in the PDF then matches the single sheet.
        QCOMPARE(posts.filter(QStringLiteral("/CreateSheet")).size(), 1);
        QCOMPARE(posts.filter(QStringLiteral("/assignBoxType/")).size(), 0);
        QCOMPARE(barcodesOnPages(station.opened.last().argument.value<PrintingData>().data).size(), 1);
    }

    void chooseBoxTypeWithoutBoxTypes()
    {
        StationWindow station({QStringLiteral("chooseBoxTypePage")});
        station.open(QStringLiteral("chooseBoxTypePage"), QVariant::fromValue(QList<Box>()));
        auto *page = station.page<ChooseBoxTypePage>();
        QVERIFY(page);
        // The label has no accessor on the page, so it is found by its object name; renaming that
        // object breaks this test.
        auto *none = page->findChild<QLabel *>(QStringLiteral("noBoxTypes"));
        QVERIFY(none && none->isVisible());
        QCOMPARE(none->text(), QStringLiteral("No box types available"));
        QVERIFY(!page->chooseButton()->isEnabled());
        QVERIFY(page->skipButton()->isEnabled());
        // The unused choice stays hidden but still goes with the page (the sanitizer run saw it leak).
        auto *choice = page->findChild<QComboBox *>(QStringLiteral("boxTypeChoice"));
        QVERIFY(choice && !choice->isVisible());
        QTest::qWait(300);
        saveScreenshot(&station.window, "choose-box-type-empty");
        QTest::mouseClick(page->skipButton(), Qt::LeftButton);
        // A result that is set but holds an invalid QVariant means that the page closed without a
        // type. No result at all would mean that it is still open, so both checks are needed.
        QTRY_VERIFY(station.result().has_value());
        QVERIFY(!station.result()->isValid());
    }

    // Sheet 700001: 18 tags bound, 12 free. Five of them go to M on the grid; the page stays.
    void assignSomeTagsOnTheGrid()
    {
        StationWindow station({QStringLiteral("assignBoxPage"), QStringLiteral("assignTagsListPage")});
        AssignBoxPage *page = openAssignPage(station, 700001);
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("ASSIGN PAGE"));
        // The quantity runs from 1 to the number of free tags: 30 on the sheet less the 18 bound
        // ones leaves 12.
        QCOMPARE(items(page->quantityBox()),
                 (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
        QCOMPARE(items(page->typeBox()), (QStringList{"S", "M", "L", "Small"}));
        QCOMPARE(page->assignQuantityButton()->text(), QStringLiteral("Assign Box 'S'\nTo '1' Tag(s)"));
        QCOMPARE(page->assignFullSheetButton()->text(), QStringLiteral("Assign Box 'S'\nTo Full Sheet '700001'"));
        QVERIFY(!page->filledSheetButton()->isVisible());
        page->typeBox()->setCurrentIndex(1);
        // The index counts from 0, so index 4 is the entry "5", just as index 1 above is M.
        page->quantityBox()->setCurrentIndex(4);
        QCOMPARE(page->assignQuantityButton()->text(), QStringLiteral("Assign Box 'M'\nTo '5' Tag(s)"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "assign-page");

        QTest::mouseClick(page->assignQuantityButton(), Qt::LeftButton);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("assignTagsListPage"));
        auto *grid = station.page<AssignTagsListPage>();
        QCOMPARE(grid->appBar()->title(), QStringLiteral("ASSIGN PAGE"));
        // The page picks the first free tags in order. Tags 1 to 18 are bound, so five tags are
        // numbers 19 to 23.
        const QStringList chosen = tagIds(700001, 19, 23);
        QCOMPARE(grid->selection(), chosen);
        QCOMPARE(grid->cells().size(), 30);
        // Cell index is tag number less one, so cell 15 is tag 16. The second line of the text is
        // the box type and stays empty for a free tag, as cell 18 shows.
        QCOMPARE(grid->cells().at(15)->text(), QStringLiteral("TG70000116\nM"));
        QCOMPARE(grid->cells().at(18)->text(), QStringLiteral("TG70000119\n"));
        // 18 bound, 5 selected and 7 free add up to the 30 cells. Repeating each state as a run
        // also checks the order of the cells.
        QCOMPARE(states(grid->cells()), QStringList(18, "bound") + QStringList(5, "selected") + QStringList(7, "free"));
        QVERIFY(grid->assignButton()->isEnabled());
        QTest::qWait(300);
        saveScreenshot(&station.window, "assign-tags-grid");

        QTest::mouseClick(grid->assignButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(station.banner(),
                                  QStringLiteral("Successful assign M to tags [%1]").arg(chosen.join(QStringLiteral(", "))),
                                  PageSite::kServerMs);
        // The banner can be up while the grid is still loading the sheet again, so the cells are
        // read only after loading has ended.
        QTRY_VERIFY(!grid->isLoading());
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("assignTagsListPage"));
        for (const QString &tagId : chosen)
            QCOMPARE(siteBoxType(tagId), QStringLiteral("M"));
        // Tag 24 comes right after the chosen ones and must still be free, so the request has not
        // bound more than the selection.
        QCOMPARE(siteBoxType(QStringLiteral("TG70000124")), QString());
        QVERIFY(grid->selection().isEmpty());
        QVERIFY(!grid->assignButton()->isEnabled());
        // The five chosen tags have moved to the bound ones: 18 + 5 = 23, with the same 7 left
        // free. Free tags are also why the grid stays open here, while filledSheetRebindsAGreyCell
        // sees it close.
        QCOMPARE(states(grid->cells()), QStringList(23, "bound") + QStringList(7, "free"));
        QCOMPARE(grid->cells().at(18)->text(), QStringLiteral("TG70000119\nM"));
    }

    void failedAssignKeepsTheSelection()
    {
        StationWindow station({QStringLiteral("assignTagsListPage")});
        QVERIFY(m_site.signIn(station));
        // Only the binding request is made to fail. Reading the sheet on the next line uses
        // another path and still works.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/varrick/api/v1/LV/assignBoxType"}, {"status", 500}});
        const AssignTagsRequest request{QStringLiteral("M"), tagIds(700001, 19, 20), siteSheet(700001)};
        // The grid takes its request as text made by toText, not as a typed value like the sheet
        // of the assign page. Building it here leaves out the assign page.
        station.open(QStringLiteral("assignTagsListPage"), request.toText());
        auto *grid = station.page<AssignTagsListPage>();
        QVERIFY(grid);
        QTest::mouseClick(grid->assignButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(station.banner().contains(QStringLiteral("Cannot assign box to tags")), PageSite::kServerMs);
        QVERIFY(!grid->isLoading());
        // The selection survives the failure and the page stays open, so the same tags can be sent
        // again without choosing them anew.
        QCOMPARE(grid->selection(), tagIds(700001, 19, 20));
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("assignTagsListPage"));
    }

    // Sheet 700002 has every tag bound: only the type and "Show Filled Sheet"; a grey cell is bound again.
    void filledSheetRebindsAGreyCell()
    {
        StationWindow station({QStringLiteral("assignBoxPage"), QStringLiteral("assignTagsListPage")});
        AssignBoxPage *page = openAssignPage(station, 700002);
        QVERIFY(page);
        // These controls work on free tags, and this sheet has none to offer.
        QVERIFY(!page->quantityBox()->isVisible());
        QVERIFY(!page->assignQuantityButton()->isVisible());
        QVERIFY(!page->assignFullSheetButton()->isVisible());
        QVERIFY(page->typeBox()->isVisible());
        QVERIFY(page->filledSheetButton()->isVisible());
        QTest::qWait(300);
        saveScreenshot(&station.window, "assign-page-filled");

        QTest::mouseClick(page->filledSheetButton(), Qt::LeftButton);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("assignTagsListPage"));
        auto *grid = station.page<AssignTagsListPage>();
        QVERIFY(grid->selection().isEmpty());
        QVERIFY(!grid->assignButton()->isEnabled());
        // Taken before the press, as the look to compare with. A chosen bound cell keeps the state
        // "bound", so the property cannot show the choice and only the picture can.
        const QImage unchosen = grid->cells().first()->grab().toImage();
        QTest::mouseClick(grid->cells().first(), Qt::LeftButton);
        QCOMPARE(grid->selection(), QStringList{"TG70000201"});
        QCOMPARE(grid->cells().first()->property("state").toString(), QStringLiteral("bound"));
        // A chosen grey cell looks chosen.
        QVERIFY(grid->cells().first()->grab().toImage() != unchosen);
        QVERIFY(grid->assignButton()->isEnabled());
        // A second press takes it out again.
        QTest::mouseClick(grid->cells().first(), Qt::LeftButton);
        QVERIFY(grid->selection().isEmpty());
        // The press before took the cell out again, so it has to be chosen once more before the
        // assign button can do anything.
        QTest::mouseClick(grid->cells().first(), Qt::LeftButton);
        QTest::mouseClick(grid->assignButton(), Qt::LeftButton);
        // Every tag is bound after it: the grid closes.
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("home"), PageSite::kServerMs);
        // The type box was left on its first entry, which is why the tag goes to S.
        QCOMPARE(station.banner(), QStringLiteral("Successful assign S to tags [TG70000201]"));
        QCOMPARE(siteBoxType(QStringLiteral("TG70000201")), QStringLiteral("S"));
        // The tag next to it keeps M, so only the chosen cell was bound again and not the full
        // sheet.
        QCOMPARE(siteBoxType(QStringLiteral("TG70000202")), QStringLiteral("M"));
    }

    void assignTheFullSheet()
    {
        StationWindow station({QStringLiteral("assignBoxPage")});
        AssignBoxPage *page = openAssignPage(station, 700001);
        QVERIFY(page);
        // Index 2 is L. No tag of sheet 700001 can be relied on to have it otherwise: those looked
        // at elsewhere in these tests are bound to S or M, or free.
        page->typeBox()->setCurrentIndex(2);
        QCOMPARE(page->assignFullSheetButton()->text(), QStringLiteral("Assign Box 'L'\nTo Full Sheet '700001'"));
        QTest::mouseClick(page->assignFullSheetButton(), Qt::LeftButton);
        // The page closes with a result once the service has answered, so the sheet is read again
        // only after this wait.
        QTRY_VERIFY_WITH_TIMEOUT(station.result().has_value(), PageSite::kServerMs);
        QCOMPARE(station.banner(), QStringLiteral("Successful assign L to full sheet 700001"));
        // The loop covers the 18 tags that were bound before as well: a full-sheet assignment
        // replaces their type and does not just fill the free ones.
        for (const Tag &tag : siteSheet(700001).tags)
            QCOMPARE(tag.boxType, QStringLiteral("L"));
    }

    // Two ways to end up without a choice. An empty banner text stands for "no banner expected": a
    // list without enabled types is a normal answer, while a failed read has to be reported.
    void assignPageWithoutBoxTypes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("banner");
        QTest::addRow("none enabled") << 200 << "";
        QTest::addRow("cannot be read") << 500 << "Cannot fetch boxes";
    }
    void assignPageWithoutBoxTypes()
    {
        QFETCH(int, status);
        QFETCH(QString, banner);
        nlohmann::ordered_json fault{{"path", "/kelvane/api/v1/LV/boxes"}, {"status", status}};
        // For status 200 the answer of the service is replaced by a list with one disabled type,
        // so the read succeeds and the filter leaves nothing. The 500 row needs no body.
        if (status == 200)
            fault["body"] = R"([{"Type": "XL", "Width": 24, "Height": 18, "Depth": 12, "Enable": false}])";
        m_sim.request("POST", QStringLiteral("/_sim/faults"), fault);
        StationWindow station({QStringLiteral("assignBoxPage")});
        // The fault is set on the path of the box types only, so the sheet passed to the page is
        // still read as usual.
        AssignBoxPage *page = openAssignPage(station, 700001);
        QVERIFY(page);
        auto *none = page->findChild<QLabel *>(QStringLiteral("noBoxTypes"));
        QVERIFY(none && none->isVisible());
        QVERIFY(!page->assignQuantityButton()->isEnabled());
        QVERIFY(!page->assignFullSheetButton()->isEnabled());
        QCOMPARE(page->typeBox()->count(), 0);
        if (banner.isEmpty()) {
            QCOMPARE(station.banner(), QString());
            QTest::qWait(300);
            saveScreenshot(&station.window, "assign-page-no-box-types");
        } else {
            QVERIFY(station.banner().contains(banner));
        }
    }

    // The codes fail at different points: a tag id does not have the form of a sheet code, while
    // 799999 has the form but cannot be fetched.
    void assignTagsOfAScannedSheet_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("banner");
        QTest::addRow("a sheet") << "700001" << "";
        QTest::addRow("a tag") << "TG70000101" << "TG70000101 is not a tag sheet code";
        QTest::addRow("an unknown sheet") << "799999" << "Cannot fetch sheet 799999";
    }
    void assignTagsOfAScannedSheet()
    {
        QFETCH(QString, code);
        QFETCH(QString, banner);
        StationWindow station({QStringLiteral("labelsMenuPage")});
        LabelsMenuPage *menu = openMenu(station);
        QVERIFY(menu);
        QTest::mouseClick(menuButton(menu, QStringLiteral("Assign Tags")), Qt::LeftButton);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
        QCOMPARE(station.opened.last().argument.value<ScannerRequest>().pageTitle, QStringLiteral("Scan Tags Sheet"));
        QVERIFY(station.answerScanner(code));
        if (banner.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("assignBoxPage"), PageSite::kServerMs);
            // The argument is the fetched sheet itself, so the menu reads it before it opens the
            // assign page. That is why a failed fetch leaves the user on the menu.
            QCOMPARE(station.opened.last().argument.value<TagsSheet>().id, 700001);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(station.banner().contains(banner), PageSite::kServerMs);
            QCOMPARE(station.navigator->currentRoute(), QStringLiteral("labelsMenuPage"));
        }
    }

    // The rows cover both types found on sheet 700001 and a free tag. The free one still gets its
    // page, with nothing after the colon.
    void scannedTagShowsItsBoxType_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addRow("bound to S") << "TG70000101" << "Tag TG70000101, box type: S";
        QTest::addRow("bound to M") << "TG70000116" << "Tag TG70000116, box type: M";
        QTest::addRow("free") << "TG70000130" << "Tag TG70000130, box type: ";
    }
    void scannedTagShowsItsBoxType()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        // Both pages are real: the first one receives the code, finds out that it is a tag and
        // moves on to the tag page by itself.
        StationWindow station({QStringLiteral("checkBarcodeOrQrCodePage"), QStringLiteral("tagInfoPage")});
        QVERIFY(m_site.signIn(station));
        station.open(QStringLiteral("checkBarcodeOrQrCodePage"), code);
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("tagInfoPage"), PageSite::kServerMs);
        auto *page = station.page<TagInfoPage>();
        QCOMPARE(page->appBar()->title(), QStringLiteral("Tag ") + code);
        QCOMPARE(page->infoLabel()->text(), text);
        QTest::qWait(300);
        // The code is part of the name, so the rows do not overwrite each other's picture.
        saveScreenshot(&station.window, qPrintable(QStringLiteral("tag-page-") + code));
    }
};

STATION_TEST_MAIN(TestBoxTaggingPages)
#include "tst_box_tagging_pages.moc"
