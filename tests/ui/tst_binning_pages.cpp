// The binning pages against the site simulator: the menu, a box binned into A12 (by the scanner
// page and from the wedge), the revert on Cancel and on Back, SG30002 taken out of its bin, the
// aisles and bins of the rack with their label sheets, and bin A12's page with its packing list.
#include "await_task.h"
#include "barcode_reader.h"
#include "key_typing.h"
#include "cups_peer.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/labels_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/data/printing_data.h"
#include "core/station/network_clients.h"
#include "core/station/scan_journal.h"
#include "ui/binning/aisle_list_page.h"
#include "ui/binning/bin_info_page.h"
#include "ui/binning/binning_in_page.h"
#include "ui/binning/binning_menu_page.h"
#include "ui/binning/binning_out_page.h"
#include "ui/binning/bins_list_page.h"
#include "ui/journal/scan_tone_player.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "test_main.h"
#include "widget_finders.h"

#include <QApplication>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>

namespace {

} // namespace

// One PageSite, and with it one simulator, serves all tests of this class. It is started once and
// prepared anew before each test, so boxes and bins moved by one test do not depend on what ran
// before.
class TestBinningPages : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;
    // Refers into m_site and must therefore stay declared after it.
    SiteSim &m_sim = m_site.sim;

    // Asks the service on each call, so comparisons see the state it holds at that moment and not
    // a page's own copy. Calling it twice around a click shows what the click changed.
    ProductBox siteBox(const QString &barcode)
    {
        return awaitTask(m_site.clients().productBoxesApi().fetchProductBox(barcode));
    }
    Bin siteBin(const QString &name) { return awaitTask(m_site.clients().binsApi().fetchBin(name)); }

    /// Whether the simulator's log sink received a line containing `part` (banners queue behind each
    /// other; every one is logged at once).
    bool logged(const QString &part) { return m_sim.logged(part); }

private Q_SLOTS:
    void initTestCase() { m_site.start(); }

    void init()
    {
        // prepare() returns the problem as text, empty when all went well. A failure in init()
        // makes Qt Test skip the test function, so no test runs on a half-prepared site.
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void menuOpensItsThreeLists()
    {
        // The routes listed here get their real pages. Others that a page opens are noted in
        // station.opened with route and argument, which is how the tests check where a button
        // leads.
        StationWindow station({QStringLiteral("binningMenuPage")});
        auto *page = m_site.open<BinningMenuPage>(station, QStringLiteral("binningMenuPage"));
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Binning"));
        const QList<QPushButton *> buttons = page->findChildren<QPushButton *>(QStringLiteral("binningMenuButton"));
        QCOMPARE(buttonTexts(buttons), (QStringList{"Shipping Boxes In Bins", "Bins", "Inventory"}));
        QTest::qWait(300);
        saveScreenshot(&station.window, "binning-menu");
        // Each click opens a route on top of the menu, and pop() brings the menu back, so the next
        // button is clicked on the page in front. The order of station.opened is thus the order of
        // the buttons.
        for (QPushButton *button : buttons) {
            QTest::mouseClick(button, Qt::LeftButton);
            station.navigator->pop();
        }
        QCOMPARE(station.opened.size(), 3);
        QCOMPARE(station.opened.at(0).route, QStringLiteral("shipGroupsListPage"));
        // The ship groups list is shared with other uses and told by this argument how it was
        // opened, so the value is checked along with the route.
        QCOMPARE(station.opened.at(0).argument, QVariant(true));
        QCOMPARE(station.opened.at(1).route, QStringLiteral("aisleListPage"));
        QCOMPARE(station.opened.at(2).route, QStringLiteral("nonPrintableProductListPage"));
    }

    void binInStartsTheBoxAndHandsOverToTheBin()
    {
        StationWindow station({QStringLiteral("binningInPage")});
        auto *page = m_site.open<BinningInPage>(station, QStringLiteral("binningInPage"),
                                                QVariant::fromValue(QList<ProductBox>{siteBox("PB20001")}));
        QVERIFY(page);
        // Opening the page has already started the binning at the service, before any bin was
        // scanned. That is why leaving the page early has something to revert.
        QCOMPARE(siteBox("PB20001").workflowStatus(WorkflowAction::binning), WorkflowStatus::in_progress);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Bin In: PB20001 to A12"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("binInstruction"))->text(),
                 QStringLiteral("Put box 'PB20001'\nto bin 'A12'\nand scan this bin barcode"));
        auto *scan = page->findChild<QPushButton *>(QStringLiteral("scanBinButton"));
        QCOMPARE(scan->text(), QStringLiteral("Scan bin 'A12'"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "binning-in");

        QTest::mouseClick(scan, Qt::LeftButton);
        // B07 is the wrong bin for this box. The page names both bins in a banner and stays open,
        // so the same button can be used again right away.
        QVERIFY(station.answerScanner(QStringLiteral("B07")));
        QTRY_COMPARE(station.banner(), QStringLiteral("Wrong bin 'B07', Scan bin 'A12'"));
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("binningInPage"));

        QTest::mouseClick(scan, Qt::LeftButton);
        QVERIFY(station.answerScanner(QStringLiteral("A12")));
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("binInfoPage"));
        // The next page is handed the Bin itself as its argument, not just the scanned text "A12".
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("Bin A12"));
        QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("Box 'PB20001' in bin 'A12'")), PageSite::kServerMs);
        // The bin's page takes over with the binning still in progress.
        QCOMPARE(siteBox("PB20001").workflowStatus(WorkflowAction::binning), WorkflowStatus::in_progress);
    }

    void aWedgeScanIsTheBinCode()
    {
        StationWindow station({QStringLiteral("binningInPage")});
        auto *page = m_site.open<BinningInPage>(station, QStringLiteral("binningInPage"),
                                                QVariant::fromValue(QList<ProductBox>{siteBox("PB20001")}));
        QVERIFY(page);
        // The bin's id is as good as its name.
        QTest::keyClicks(page, QString::number(siteBin(QStringLiteral("A12")).id));
        // Return completes the typed digits as one code. The scan button was not clicked, so the
        // page took the code by itself, without a scanner page.
        QTest::keyClick(page, Qt::Key_Return);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("binInfoPage"));
    }

    // Both ways out must undo the same work. They run as rows so that one cannot drift from the
    // other.
    void leavingBeforeTheBinScanRevertsTheBinning_data()
    {
        QTest::addColumn<bool>("byBack");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Back") << true;
    }
    void leavingBeforeTheBinScanRevertsTheBinning()
    {
        QFETCH(bool, byBack);
        StationWindow station({QStringLiteral("binningInPage")});
        // Two boxes, so that a revert reaching only the first of them would show.
        const QList<ProductBox> boxes{siteBox("PB20001"), siteBox("PB20002")};
        auto *page = m_site.open<BinningInPage>(station, QStringLiteral("binningInPage"), QVariant::fromValue(boxes));
        QVERIFY(page);
        // The title lists the boxes in the reverse of the order given: PB20001, PB20002 becomes
        // "PB20002,PB20001".
        QCOMPARE(page->appBar()->title(), QStringLiteral("Bin In: PB20002,PB20001 to A12"));
        if (byBack)
            station.back();
        else
            QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("cancelBinningButton")), Qt::LeftButton);
        // The result is set when the page is through with leaving. Asking the service earlier
        // could still find a box in progress, because the reverts take requests of their own.
        QTRY_VERIFY_WITH_TIMEOUT(station.result().has_value(), PageSite::kServerMs);
        // Opening the page moved the boxes to in_progress; is_ready_for means that the binning can
        // be started again.
        QCOMPARE(siteBox("PB20001").workflowStatus(WorkflowAction::binning), WorkflowStatus::is_ready_for);
        QCOMPARE(siteBox("PB20002").workflowStatus(WorkflowAction::binning), WorkflowStatus::is_ready_for);
    }

    void aBinThatCouldNotBeLoadedIsFetchedByTheScanButton()
    {
        // Makes the simulator answer requests for bins with status 500. The boxes are not covered
        // by that path, so their binning starts while the bin cannot be loaded.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/bins/"}, {"status", 500}});
        StationWindow station({QStringLiteral("binningInPage"), QStringLiteral("binInfoPage")});
        auto *page = m_site.open<BinningInPage>(station, QStringLiteral("binningInPage"),
                                                QVariant::fromValue(QList<ProductBox>{siteBox("PB20001"), siteBox("PB20002")}));
        QVERIFY(page);
        // Only the end of the banner is compared: the hint on how to go on is what this test is
        // about, not the wording of the error before it.
        QTRY_VERIFY(station.banner().endsWith(QStringLiteral("Tap Scan bin 'A12' to try again")));
        // The starts went through: title and instruction name the boxes in the order the
        // messages that follow use.
        QCOMPARE(page->appBar()->title(), QStringLiteral("Bin In: PB20002,PB20001 to A12"));
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("binInstruction"))->text().startsWith(
            QStringLiteral("Put box 'PB20002,PB20001'")));
        saveScreenshot(&station.window, "binning-in-try-again");
        // The fault goes first, so the retry can succeed. The recorded requests are cleared next,
        // so that the check for POSTs further down sees the retry alone.
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        m_sim.clearRequests();
        // The button does two things here: it loads the bin that was missing and then reads the
        // code.
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("scanBinButton")), Qt::LeftButton);
        QVERIFY(station.answerScanner(QStringLiteral("A12")));
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("binInfoPage"), PageSite::kServerMs);
        // The start went through the first time: only the bin is fetched.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("POST")), QStringList());
        QCOMPARE(siteBox("PB20001").workflowStatus(WorkflowAction::binning), WorkflowStatus::in_progress);
        // After the failure's banner, the one the scan brought.
        QTRY_COMPARE_WITH_TIMEOUT(station.banner(), QStringLiteral("Box 'PB20002,PB20001' in bin 'A12'"), 15000);
    }

    // Four rows but a total of three: the rows P7-1, P7-2 and P7-3 are covered by the single code
    // P7, which moves the count from 0 to 2, and Q9 brings it to 3.
    void binOutScansThePhantomBoxOnceAndAddsItsOtherBox()
    {
        const ShipGroup sg30002 = awaitTask(m_site.clients().shipGroupsApi().fetchShipGroup(QStringLiteral("SG30002")));
        StationWindow station({QStringLiteral("binningOutPage")});
        auto *page = m_site.open<BinningOutPage>(station, QStringLiteral("binningOutPage"),
                                                 QVariant::fromValue(sg30002));
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Bin out: SB30002"));
        QCOMPARE(page->scanButton()->text(), QStringLiteral("Scan boxes (0 of 3)"));
        // Looks the rows up on each call, so the texts are always those of the rows as they are
        // now.
        const auto rows = [page] { return buttonTexts(page->findChildren<QPushButton *>(QStringLiteral("listRow"))); };
        QCOMPARE(rows(), (QStringList{"P7-1 A13 waiting for scan", "P7-2 A13 waiting for scan", "Q9 A13 waiting for scan",
                                      "P7-3 A13 waiting for scan"}));

        QTest::mouseClick(page->scanButton(), Qt::LeftButton);
        // One click is followed by several answers, because the scanner opens again after each
        // code. P7-1 is the name of a row but not a code the page accepts; the count of 2 comes
        // from P7 alone.
        QVERIFY(station.answerScanner(QStringLiteral("P7-1")));
        QVERIFY(station.answerScanner(QStringLiteral("P7")));
        QTRY_COMPARE(page->scanButton()->text(), QStringLiteral("Scan boxes (2 of 3)"));
        QCOMPARE(rows(), (QStringList{"P7-1 A13 scanned", "P7-2 A13 scanned", "Q9 A13 waiting for scan", "P7-3 A13 scanned"}));
        // A code read for the second time gives the banner and ends the loop. This is why the
        // button has to be clicked again before Q9.
        QVERIFY(station.answerScanner(QStringLiteral("P7")));
        QTRY_COMPARE(station.banner(), QStringLiteral("Box already was scanned"));
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("binningOutPage"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "binning-out");

        QTest::mouseClick(page->scanButton(), Qt::LeftButton);
        QVERIFY(station.answerScanner(QStringLiteral("Q9")));
        // Q9 is the last of the three, so the page finishes by itself, with no further button to
        // press.
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("singleOperationPage"), PageSite::kServerMs);
        QCOMPARE(StationWindow::describe(station.opened.last().argument), QStringLiteral("ShipGroup SG30002"));
        // The whole bin out is one PATCH on the ship group, however many boxes were scanned. The
        // empty list of POSTs shows that no workflow step was started along with it.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("PATCH")), QStringList{"PATCH /quillon/lv/api/ship-groups/SG30002/update"});
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("POST")), QStringList());
    }

    void binOutScansSoundAsThePageAnswers()
    {
        const ShipGroup sg30002 = awaitTask(m_site.clients().shipGroupsApi().fetchShipGroup(QStringLiteral("SG30002")));
        // The scanner page is real in this test, so the codes arrive as key strokes instead of
        // through answerScanner().
        StationWindow station({QStringLiteral("binningOutPage"), QStringLiteral("scannerPage")});
        // Built before the first scan, so that its last tone belongs to the scans made here.
        ScanTonePlayer tones(station.station.scanFeedback(), station.station.preferences().scanTones());
        auto *page = m_site.open<BinningOutPage>(station, QStringLiteral("binningOutPage"), QVariant::fromValue(sg30002));
        QVERIFY(page);
        const ScanJournal &journal = station.station.scanJournal();
        // Types one code and waits until it is answered. Both conditions are needed: the journal
        // must have grown by exactly one entry, and that entry, the first in the list, must have
        // left Pending. Looking at the outcome alone could match the answer to the scan before.
        const auto wedge = [&](const QString &code) {
            const qsizetype before = journal.entries().size();
            KeyTyping::typeKeys(station.currentPage(), code, KeyTyping::kScannerMs, true);
            return QTest::qWaitFor([&] {
                return journal.entries().size() == before + 1
                    && journal.entries().first().outcome != ScanJournalEntry::Outcome::Pending;
            });
        };
        // Joins tone and journal line into one text, for example "good Box 'P7' scanned, 2 of 3",
        // so a right message with the wrong tone fails as well.
        const auto newest = [&] { return tones.lastTone() + QLatin1Char(' ') + journal.entries().first().outcomeLine(); };

        // In the loop the scanner page reads the boxes: a box of another group sounds the refusal
        // and the scanner opens again for the next box.
        QTest::mouseClick(page->scanButton(), Qt::LeftButton);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
        QVERIFY(wedge(QStringLiteral("P7-1")));
        QCOMPARE(newest(), QStringLiteral("bad Not a box of ship group SG30002"));
        // A refused box does not end the loop. The scanner has to be in front again before the
        // next code, since wedge() types into the current page.
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
        QVERIFY(wedge(QStringLiteral("P7")));
        QCOMPARE(newest(), QStringLiteral("good Box 'P7' scanned, 2 of 3"));
        QVERIFY(wedge(QStringLiteral("P7")));
        QCOMPARE(newest(), QStringLiteral("bad Box already was scanned"));
        // The repeated P7 closes the loop, as opposed to the foreign box before it, and leaves the
        // bin-out page in front.
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("binningOutPage"));

        // Straight on the page, the same answers; the page's app bar flashes with them.
        QTRY_VERIFY(QApplication::focusWidget() == page);
        QVERIFY(wedge(QStringLiteral("SB30003")));
        QCOMPARE(newest(), QStringLiteral("bad Not a box of ship group SG30002"));
        QCOMPARE(page->appBar()->flashing(), QStringLiteral("bad"));
        QVERIFY(wedge(QStringLiteral("Q9")));
        QCOMPARE(newest(), QStringLiteral("good Box 'Q9' scanned, 3 of 3"));
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("singleOperationPage"), PageSite::kServerMs);
        // Every scan was answered: none is left waiting.
        QCOMPARE(journal.entries().size(), 5);
    }

    void aislesBinsAndTheirLabelSheets()
    {
        StationWindow station({QStringLiteral("aisleListPage"), QStringLiteral("binsListPage")});
        auto *aisles = m_site.open<AisleListPage>(station, QStringLiteral("aisleListPage"));
        QVERIFY(aisles);
        QCOMPARE(aisles->appBar()->title(), QStringLiteral("Aisle"));
        QCOMPARE(buttonTexts(aisles->aisleButtons()), (QStringList{"A", "B", "C"}));
        // The aisles are derived from the bins, so the pages of the bin list are fetched one by
        // one until the list is complete. Stopping after the first hundred could lose an aisle.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("GET")),
                 (QStringList{"GET /quillon/lv/api/bins?page=1&per_page=100", "GET /quillon/lv/api/bins?page=2&per_page=100",
                              "GET /quillon/lv/api/bins?page=3&per_page=100", "GET /quillon/lv/api/bins?page=4&per_page=100"}));
        QTest::qWait(300);
        saveScreenshot(&station.window, "aisles");

        QTest::mouseClick(aisles->aisleButtons().last(), Qt::LeftButton);
        auto *bins = station.page<BinsListPage>();
        QVERIFY(bins);
        QCOMPARE(bins->appBar()->title(), QStringLiteral("Bins"));
        QCOMPARE(bins->printButton()->text(), QStringLiteral("Print labels for C"));
        // The last aisle button is C, and its 70 bins are what the page count of the label sheets
        // below rests on.
        QCOMPARE(bins->binButtons().size(), 70);
        QCOMPARE(bins->binButtons().first()->text(), QStringLiteral("C01"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "bins");

        QTest::mouseClick(bins->printButton(), Qt::LeftButton);
        // A single entry, although two pages were opened: the bins page is among the real routes
        // and is not noted, the printing menu is.
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, PageSite::kServerMs);
        QCOMPARE(station.opened.last().route, QStringLiteral("printingMenuPage"));
        const PrintingData job = station.opened.last().argument.value<PrintingData>();
        QCOMPARE(job.dataFormat, DataFormat::pdf);
        QCOMPARE(job.printer, station.station.appSettings().printer.name);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(job.data);
        // The PDF reader opens the file by name on its own. Without the flush, the end of the data
        // could still sit in the buffer of the QTemporaryFile.
        file.flush();
        QPdfDocument pdf;
        QCOMPARE(pdf.load(file.fileName()), QPdfDocument::Error::None);
        // A sheet has 30 cells: 70 labels fill two sheets and leave 10 for the third, next to 20
        // blank cells.
        QCOMPARE(pdf.pageCount(), 3);
        // The last sheet holds C61..C70 and 20 blank cells; its first cell's QR code reads C61.
        QStringList codes;
        // Index 2 is the third sheet. Page sizes are in points of 1/72 inch, so the factor 200 /
        // 72 renders at 200 dots per inch: an A4 page of 595 by 842 points becomes about 1653 by
        // 2339 pixels, enough for the codes to be read.
        for (const DecodedBarcode &code : readBarcodes(pdf.render(2, (pdf.pagePointSize(2) * 200 / 72).toSize())))
            codes << code.text;
        QVERIFY2(codes.contains(QStringLiteral("C61")), qPrintable(codes.join(',')));
        QVERIFY2(codes.contains(QStringLiteral("C70")), qPrintable(codes.join(',')));
        // C60 closes the second sheet. Finding it here would mean that the labels are shifted by
        // at least one cell.
        QVERIFY(!codes.contains(QStringLiteral("C60")));
        // The unused cells are not left empty: they carry a code of their own that reads "blank".
        QVERIFY(codes.contains(QStringLiteral("blank")));
    }

    void binA12ShowsItsOrderGroupAndRelatedBins()
    {
        StationWindow station({QStringLiteral("binInfoPage")});
        auto *page = m_site.open<BinInfoPage>(station, QStringLiteral("binInfoPage"),
                                              QVariant::fromValue(siteBin("A12")));
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Bin: A12"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("binOrder"))->text(), QStringLiteral("Order: 5050"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("relatedBins"))->text(), QStringLiteral("Related bins: B03"));
        // The tone property tells how the expiry is shown: "good" here, "bad" for the bin with the
        // 1970 date in the next test.
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("binExpiry"))->property("tone").toString(), QStringLiteral("good"));
        // The two boxes of the group are listed with their own states: PB20001 is not in the bin
        // yet, PB20002 is.
        QCOMPARE(buttonTexts(page->itemRows()), (QStringList{"PB20001 QTY: 500 InBox", "PB20002 QTY: 500 InBin"}));
        // Ship boxing of SG30001 is not ready yet: no packing list.
        QVERIFY(!page->printButton()->isEnabled());
        QTest::qWait(300);
        saveScreenshot(&station.window, "bin-info");
    }

    void aBinWithoutItsGroupShowsNothingToPrint()
    {
        StationWindow station({QStringLiteral("binInfoPage")});
        auto *page = m_site.open<BinInfoPage>(station, QStringLiteral("binInfoPage"),
                                              QVariant::fromValue(siteBin("A15")));
        QVERIFY(page);
        // Without a group there are no boxes to list, and the page must still open and show the
        // bin's expiry.
        QVERIFY(page->itemRows().isEmpty());
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("binExpiry"))->text().startsWith(QStringLiteral("Expires: 1970")));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("binExpiry"))->property("tone").toString(), QStringLiteral("bad"));
        QVERIFY(!page->printButton()->isEnabled());
    }

    void packingListStartsShipBoxingAndReachesThePrinterByteForByte()
    {
        REQUIRE_CUPS();
        StationWindow station({QStringLiteral("binInfoPage"), QStringLiteral("printingMenuPage")});
        // SG30006 in A14 is ready for ship boxing.
        auto *page = m_site.open<BinInfoPage>(station, QStringLiteral("binInfoPage"),
                                              QVariant::fromValue(siteBin("A14")));
        QVERIFY(page);
        // The counterpart to A12, where the same button is disabled because ship boxing is not
        // ready.
        QVERIFY(page->printButton()->isEnabled());
        // Fetched separately from the service, so the print job is compared with the label's
        // source and not with anything the page holds.
        const QString label = awaitTask(m_site.clients().labelsApi().fetchShipBoxLabel(QStringLiteral("SB30006")));
        // The private CUPS queue that captures what a Zebra on its port would get.
        station.station.appSettings().printer.name = QStringLiteral("Zebra1");
        // The queue may still hold jobs of earlier tests, so the test waits for the number to grow
        // instead of for a first job.
        const QStringList before = CupsPeer::capturedJobs();
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(CupsPeer::capturedJobs().size() > before.size(), 30000);
        // Compares bytes, not text: a changed line end, encoding or added header on the way to the
        // printer would show up here.
        QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()), label.toLatin1());
        const ShipGroup sg30006 = awaitTask(m_site.clients().shipGroupsApi().fetchShipGroup(QStringLiteral("SG30006")));
        // The click on print is what started ship boxing; the group was only ready for it when the
        // page opened.
        QCOMPARE(sg30006.workflowStatus(WorkflowAction::ship_boxing), WorkflowStatus::in_progress);
    }

    // Ship boxing already runs for SG30002 (bin A13): the packing list is printed without a transition.
    void packingListOfABoxingInProgressStartsNothing()
    {
        REQUIRE_CUPS();
        StationWindow station({QStringLiteral("binInfoPage"), QStringLiteral("printingMenuPage")});
        auto *page = m_site.open<BinInfoPage>(station, QStringLiteral("binInfoPage"),
                                              QVariant::fromValue(siteBin("A13")));
        QVERIFY(page);
        QVERIFY(page->printButton()->isEnabled());
        const QString label = awaitTask(m_site.clients().labelsApi().fetchShipBoxLabel(QStringLiteral("SB30002")));
        station.station.appSettings().printer.name = QStringLiteral("Zebra1");
        // Cleared just before the click, so the check for POSTs covers what printing itself sends
        // and not the requests of opening the page.
        m_sim.clearRequests();
        const QStringList before = CupsPeer::capturedJobs();
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(CupsPeer::capturedJobs().size() > before.size(), 30000);
        QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()), label.toLatin1());
        // Starting a workflow step takes a POST, so an empty list shows that the running boxing
        // was not started a second time.
        QCOMPARE(m_sim.serviceRequests(QStringLiteral("POST")), QStringList());
        const ShipGroup sg30002 = awaitTask(m_site.clients().shipGroupsApi().fetchShipGroup(QStringLiteral("SG30002")));
        // In progress before and after: printing again may repeat the label but must not move the
        // group on.
        QCOMPARE(sg30002.workflowStatus(WorkflowAction::ship_boxing), WorkflowStatus::in_progress);
    }
};

STATION_TEST_MAIN(TestBinningPages)
#include "tst_binning_pages.moc"
