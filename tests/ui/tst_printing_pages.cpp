/*
 * Drives the printing pages inside a whole station window, from the menu that decides where a job
 * goes to the pages that list printers, send labels over HTTP and print PDFs. Each test starts
 * from a fresh Station and QuillonStationApp at the login page, pushes a route with its job, and
 * then watches the navigator's routes, the banner and the settings. The ends of the path are peers
 * that keep what they receive: a CUPS queue, a RabbitMQ listener and a local HTTP server, so the
 * bytes themselves can be compared. TestPlatform makes the same code behave as a desktop or as a
 * mobile device, and startStation() has to come before any settings a test makes, because it
 * resets them.
 */
#include "barcode_reader.h"
#include "cups_peer.h"
#include "fake_http_server.h"
#include "test_broker.h"

#include "core/api/label_printer/lpr_printer_api.h"
#include "core/api/quillon/label_printer_info_api.h"
#include "core/data/printing_data.h"
#include "core/messaging/amqp_client.h"
#include "core/platform/platform.h"
#include "core/printing/label_bytes.h"
#include "core/printing/pdf_creator.h"
#include "ui/printing/pdf_document_printer.h"
#include "ui/printing/printer_qr_code.h"
#include "ui/printing/printers_list_page.h"
#include "ui/printing/printing_menu_page.h"
#include "ui/printing/printing_menu_step.h"
#include "ui/printing/printing_page.h"
#include "ui/printing/printing_zpl_page.h"
#include "ui/scan/scanner_request.h"
#include "core/printing/zpl_creator.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "app/quillon_station_app.h"
#include "test_main.h"
#include "widget_finders.h"

#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// Poses as another operating system, optionally with its own temporary folder.
class TestPlatform : public Platform
{
public:
    explicit TestPlatform(Os os, QString temp = {}) : m_os(os), m_temp(std::move(temp)) {}
    Os os() const override { return m_os; }
    // Without a folder of its own the real platform's temporary path is used, as in the device
    // tests.
    QString tempPath() const override { return m_temp.isEmpty() ? Platform::tempPath() : m_temp; }

private:
    Os m_os;
    QString m_temp;
};

// startStation() gives this id to the station. deviceSendsJobToPrintingStation spells it out again
// in its expected JSON, so the two must change together.
const QString kStationAppId = QStringLiteral("2612140205042");

// An unset variable gives an empty string.
QString env(const char *name) { return qEnvironmentVariable(name); }

// Leaves the description unset. Tests pass empty data for a record that only names a printer.
PrintingData job(DataFormat format, const QString &printer, const QByteArray &data, const QString &appId = {})
{
    PrintingData printingData;
    printingData.appId = appId;
    printingData.printer = printer;
    printingData.dataFormat = format;
    printingData.data = data;
    return printingData;
}

QByteArray sampleLabel(const QString &text)
{
    // A fixed date and time keeps the label the same on each run, so captured bytes can be
    // compared with it.
    return labelBytes(ZplCreator::freeTextLabel(text, QDateTime(QDate(2026, 12, 14), QTime(14, 5, 7))));
}

QByteArray samplePdf()
{
    // Two orders make two pages, and tests rely on both numbers: the page count of 2 and the 8
    // codes that pdfRasterPrintKeepsFullSize expects on the first page.
    const QList<PdfPageInfo> pages{{QStringLiteral("9001"), {QStringLiteral("T-1"), QStringLiteral("T-2")}, {}},
                                   {QStringLiteral("9002"), {QStringLiteral("T-3")}, {}}};
    // createPdf is a coroutine; waitFor runs an event loop until it has finished and returns its
    // result.
    return QCoro::waitFor(PdfCreator::createPdf(pages));
}

// Keeps the order in which the reader reports the codes. Callers here expect exactly one code, so
// a second one or none fails their comparison.
QStringList decodedTexts(const QImage &image)
{
    QStringList texts;
    for (const DecodedBarcode &code : readBarcodes(image))
        texts << code.text;
    return texts;
}

/// A tag sheet as the box-tagging pages print it: one US Letter page of 30 tags with box types.
QByteArray tagSheetPdf()
{
    QStringList tags;
    // Gives 7401100 up to 7401129 with 30 cells to a page. The list of box types below is a fixed
    // 30 long, so the two counts have to stay equal.
    for (int i = 0; i < PdfCreator::kCellsPerPage; ++i)
        tags << QString::number(7401100 + i);
    return QCoro::waitFor(PdfCreator::createPdf({{QStringLiteral("5017"), tags, QStringList(30, QStringLiteral("BOX 12x9x4"))}}));
}

/// An empty document of one page of `paper`.
QByteArray blankPdf(QPageSize::PageSizeId paper, QPageLayout::Orientation orientation)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Default-constructed margins are zero, so the layout covers the full paper.
    writer.setPageLayout(QPageLayout(QPageSize(paper), orientation, QMarginsF()));
    QPainter painter(&writer);
    // The painter draws nothing, but beginning and ending it is what writes the single page. It
    // must end before the bytes are returned, because the PDF is completed there.
    painter.end();
    return bytes;
}

// A scanner's resolution: the cells' Code 128 modules of about 0.6 pt are 2.5 dots.
constexpr qreal kReadDpi = 300;

/// Every code on the first page of a PDF, with its centre in points from the page's top left.
QList<DecodedBarcode> codesOnFirstPage(const QByteArray &pdf, QSizeF *pagePoints)
{
    // QBuffer needs an array it may modify, hence the copy. The copy and the buffer are declared
    // before the document and so outlive it while it reads from them.
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    *pagePoints = document.pagePointSize(0);
    // A point is 1/72 inch, so a Letter page of 612 x 792 points is rendered at 2550 x 3300
    // pixels.
    QList<DecodedBarcode> codes = readBarcodes(document.render(0, (*pagePoints * kReadDpi / 72).toSize()));
    for (DecodedBarcode &code : codes)
        code.centre *= 72 / kReadDpi;
    return codes;
}

/// The codes of `original` that `printed` lacks at their place moved by `shift` (points), within a
/// point and a half; "" when every code is where it belongs.
QString misplacedCodes(const QList<DecodedBarcode> &original, QList<DecodedBarcode> printed, const QPointF &shift)
{
    QStringList missing;
    for (const DecodedBarcode &code : original) {
        // A match needs the same format and text, and a centre less than 1.5 points off on each
        // axis. With a shift of (0, 25), a code at 100,100 is looked for around 100,125.
        const auto match = std::find_if(printed.begin(), printed.end(), [&](const DecodedBarcode &p) {
            const QPointF offset = p.centre - (code.centre + shift);
            return p.format == code.format && p.text == code.text && qAbs(offset.x()) < 1.5 && qAbs(offset.y()) < 1.5;
        });
        // A matched code is taken out of the by-value list, so two equal codes in the original
        // need two in the print.
        if (match == printed.end())
            missing << QStringLiteral("%1 %2 at %3,%4").arg(code.format, code.text, QString::number(code.centre.x()),
                                                            QString::number(code.centre.y()));
        else
            printed.erase(match);
    }
    return missing.join(QStringLiteral("; "));
}

/// The print dialog the page opened, once it shows; null when it never does.
QPrintDialog *openPrintDialog(QWidget *page)
{
    // The dialog may not exist yet when the wait begins, so the condition looks it up again on
    // each poll and keeps the pointer it found.
    QPrintDialog *dialog = nullptr;
    const bool shown =
        QTest::qWaitFor([&] { return (dialog = page->findChild<QPrintDialog *>()) && dialog->isVisible(); }, 10000);
    // A dialog that was found but never became visible counts as none.
    return shown ? dialog : nullptr;
}

/// Picks `queue` in the print dialog's list of printers; false when the dialog does not offer it.
bool choosePrinter(QPrintDialog *dialog, const QString &queue)
{
    // The dialog can hold several combo boxes, so each is searched for the queue's exact name and
    // the first one that offers it is used.
    for (QComboBox *list : dialog->findChildren<QComboBox *>()) {
        const int index = list->findText(queue);
        if (index >= 0) {
            list->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

} // namespace

class TestPrintingPages : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order: the window, then the station it refers to, then the
    // temporary folder the station works in. Keep this order when adding members.
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<Station> m_station;
    std::unique_ptr<QuillonStationApp> m_app;

    Navigator *navigator() const { return m_app->navigator(); }
    AppSettings &settings() const { return m_station->appSettings(); }
    // Lets a page be built directly with the same navigator and scan source that the running
    // window uses.
    PageContext context() const { return PageContext{*navigator(), m_app->scans()}; }
    /// The PDF page as its route builds it, outside the navigator.
    std::unique_ptr<PrintingPage> pdfPage(const QByteArray &pdf) const
    {
        // For tests that need the page and its document but no routing. The caller owns the page.
        return std::make_unique<PrintingPage>(context(), m_station->lprService(), m_station->platform(),
                                              m_station->paperTrail(), pdf);
    }
    QString bannerText() const { return OverlayHost::forWidget(m_app.get())->visibleBannerText(); }
    // Null when the page on top is of another type, which lets a test branch on the page it ended
    // up with.
    template<class T> T *currentPage() const { return qobject_cast<T *>(navigator()->currentPage()); }

    /// A station posing as `platform` and its window at the login page; the ones before go first.
    void startStation(std::unique_ptr<Platform> platform)
    {
        // The window holds a reference to the station, so it has to go before the station is
        // replaced below.
        m_app.reset();
        m_station = std::make_unique<Station>(DeploymentConfig{}, std::move(platform));
        AppSettings &stationSettings = m_station->appSettings();
        stationSettings.appId = kStationAppId;
        stationSettings.appName = QStringLiteral("Quillon-Station");
        // Starts without a default printer, whatever settings were there. Tests that expect an
        // empty printer name rely on this, and a test that wants a default must set it after this
        // call.
        stationSettings.printer = PrinterSettings{};
        m_app = std::make_unique<QuillonStationApp>(*m_station, QStringLiteral("Quillon-Station"));
        m_app->resize(1280, 800);
        m_app->show();
    }

    void pushPrintingMenu(const PrintingData &printingData)
    {
        // The route completes only when the menu is gone; the tests watch the navigator instead.
        navigator()->push(QStringLiteral("printingMenuPage"), QVariant::fromValue(printingData));
    }

private Q_SLOTS:
    // Set once for the whole application, so that the button heights measured in
    // pagesSuitGlovedHands are those of the station's own style.
    void initTestCase() { qApp->setStyleSheet(appStyleSheet()); }

    // Runs before each data row too, so no routes, banners or printer settings carry over from one
    // row to the next.
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        // Desktop Linux is the starting point; device tests call startStation() again with another
        // system.
        startStation(std::make_unique<TestPlatform>(Platform::Os::Linux, m_temp->path()));
    }

    void cleanup()
    {
        // The same order as the members' own destruction, done here so that nothing of one test
        // lives on into the next.
        m_app.reset();
        m_station.reset();
        m_temp.reset();
    }

    void menuStepFollowsPlatformAndJob_data()
    {
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("appId");
        QTest::addColumn<int>("step");
        using S = PrintingMenuStep;
        // On a desktop the format is looked at first: a PDF goes to the preview even when a
        // printer is set.
        QTest::addRow("desktop pdf, printer set") << false << int(DataFormat::pdf) << "Zebra1" << "" << int(S::pdfPreview);
        QTest::addRow("desktop zpl with printer") << false << int(DataFormat::zpl) << "Zebra1" << "" << int(S::printWithLpr);
        QTest::addRow("desktop epl with printer") << false << int(DataFormat::epl) << "Zebra1" << "" << int(S::printWithLpr);
        // A desktop takes no notice of the app id; without a printer a label leads to the list of
        // printers.
        QTest::addRow("desktop zpl without printer") << false << int(DataFormat::zpl) << "" << "A1" << int(S::choosePrinter);
        // On a device the app id decides and the format does not matter. The next row shows that a
        // printer name alone is not enough: the code still has to be scanned.
        QTest::addRow("device knows its station") << true << int(DataFormat::pdf) << "" << "A1" << int(S::sendToStation);
        QTest::addRow("device without station") << true << int(DataFormat::zpl) << "Zebra1" << "" << int(S::scanPrinterCode);
    }
    void menuStepFollowsPlatformAndJob()
    {
        QFETCH(bool, mobile);
        QFETCH(int, format);
        QFETCH(QString, printer);
        QFETCH(QString, appId);
        QFETCH(int, step);
        // Calls the deciding function on its own, without window or navigator. Enums travel
        // through the data table as int and are cast back here.
        QCOMPARE(int(printingMenuStep(job(DataFormat(format), printer, "x", appId), mobile)), step);
    }

    void desktopMenuRoutesTheJob_data()
    {
        // Each row gives a job and what is left behind when the menu is done with it: the stack of
        // routes, the banner, the default printer and the bytes at the port.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("printer");      // an env variable name when it starts with "$"
        QTest::addColumn<bool>("brokenTemp");      // the job file cannot be written
        QTest::addColumn<QStringList>("routes");   // the navigator once the menu is done
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("defaultCleared");
        QTest::addColumn<bool>("captured");        // the job reached Zebra1's port
        const QStringList home{QStringLiteral("loginPage")};
        QTest::addRow("pdf") << int(DataFormat::pdf) << "" << false << QStringList{"loginPage", "printingPage"} << ""
                             << false << false;
        QTest::addRow("zpl without printer") << int(DataFormat::zpl) << "" << false
                                             << QStringList{"loginPage", "printersListPage"} << "" << false << false;
        QTest::addRow("zpl with printer") << int(DataFormat::zpl) << "$QUILLON_TEST_CUPS_QUEUE" << false << home << ""
                                          << false << true;
        // A queue that refuses the job still closes the menu; the operator gets a banner and the
        // default printer is forgotten.
        QTest::addRow("lpr false") << int(DataFormat::zpl) << "$QUILLON_TEST_CUPS_REJECTING_QUEUE" << false << home
                                   << "Cannot print on $QUILLON_TEST_CUPS_REJECTING_QUEUE" << true << false;
        // Here the job never gets as far as the queue. The menu stays open so that another way to
        // print can be chosen, and the default printer is cleared as well.
        QTest::addRow("lpr error") << int(DataFormat::zpl) << "$QUILLON_TEST_CUPS_QUEUE" << true
                                   << QStringList{"loginPage", "printingMenuPage"} << "Cannot create the folder" << true
                                   << false;
    }
    void desktopMenuRoutesTheJob()
    {
        QFETCH(int, format);
        QFETCH(QString, printer);
        QFETCH(bool, brokenTemp);
        QFETCH(QStringList, routes);
        QFETCH(QString, banner);
        QFETCH(bool, defaultCleared);
        QFETCH(bool, captured);
        // Queue names come from the environment, while the rows are written with "$NAME" marks.
        // This fills them in, in the printer and also in the middle of a banner.
        const auto expand = [](QString text) {
            for (const char *name : {"QUILLON_TEST_CUPS_REJECTING_QUEUE", "QUILLON_TEST_CUPS_QUEUE"})
                text.replace(QLatin1Char('$') + QLatin1String(name), env(name));
            return text;
        };
        // Rows without a "$" printer never reach a queue and can run without CUPS.
        if (printer.startsWith(QLatin1Char('$')))
            REQUIRE_CUPS();
        printer = expand(printer);
        banner = expand(banner);
        if (brokenTemp) {
            // A plain file where the temporary folder should be: the lpr folder cannot be made.
            const QString blocker = m_temp->filePath(QStringLiteral("not-a-folder"));
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Builds station and window anew, now with a plain file as their temporary path.
            startStation(std::make_unique<TestPlatform>(Platform::Os::Linux, blocker));
        }
        // Has to come after the possible restart above, which clears the printer settings. The
        // name differs from the job's own printer setting, so the check further down shows whether
        // the default was left alone or cleared.
        settings().printer.name = QStringLiteral("Zebra1");
        // CUPS is asked for earlier jobs just in the rows that expect a capture.
        const QStringList before = captured ? CupsPeer::capturedJobs() : QStringList();
        const QByteArray data = format == int(DataFormat::pdf) ? samplePdf() : sampleLabel(QStringLiteral("Medium"));

        pushPrintingMenu(job(DataFormat(format), printer, data));

        // Compares the full stack of routes, so a menu left underneath the next page would fail
        // too.
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->routeNames(), routes, 15000);
        if (banner.isEmpty())
            QCOMPARE(bannerText(), QString());
        else
            QTRY_VERIFY2(bannerText().startsWith(banner), qPrintable(bannerText()));
        // The default is lost after both kinds of failure and kept on success, and also when the
        // job is merely handed on to another page.
        QCOMPARE(settings().printer.name, defaultCleared ? QString() : QStringLiteral("Zebra1"));
        if (captured) {
            QTRY_VERIFY_WITH_TIMEOUT(CupsPeer::capturedJobs().size() > before.size(), 15000);
            // The newest capture must equal the label byte for byte.
            QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()), data);
        }
        // At most one of these three blocks applies to a row, since currentPage gives null for
        // other page types. The preview must have both pages of samplePdf.
        if (auto *preview = currentPage<PrintingPage>())
            QTRY_COMPARE(preview->document()->pageCount(), 2);
        // The list of printers must have been given the job itself, so that pressing a printer can
        // still print it.
        if (auto *printers = currentPage<PrintersListPage>())
            QCOMPARE(printers->printingData().data, data);
        if (auto *menu = currentPage<PrintingMenuPage>()) {
            // The menu stayed: the operator can still pick a network printer.
            QVERIFY(buttonWithText(menu, QStringLiteral("Choose network printer"))->isVisible());
            // The page must be usable again after the failure, not stuck in its loading state.
            QVERIFY(!menu->isLoading());
        }
    }

    void deviceScansPrinterCode_data()
    {
        // The rows cover the three ways the scanner page can close: with a printer's code, with
        // nothing, and with a code that is something else.
        QTest::addColumn<QVariant>("scanned");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("defaultPrinter");
        QTest::addColumn<QString>("appIdForPrint");
        // What the device's scanner page closes with: a code its camera read, or nothing.
        const QString code = job(DataFormat::zpl, QStringLiteral("Zebra1"), {}, kStationAppId).toString();
        QTest::addRow("printer code") << QVariant::fromValue(ScannedCode{code, true}) << QStringList{"loginPage"}
                                      << "Set default printer: Zebra1" << "Zebra1" << kStationAppId;
        QTest::addRow("left without code") << QVariant() << QStringList{"loginPage", "printingMenuPage"} << "" << ""
                                           << "";
        // "PB123" does not parse as a printer record. The banner only has to contain
        // "PrintingData", and neither setting may change.
        QTest::addRow("not a printer code") << QVariant::fromValue(ScannedCode{QStringLiteral("PB123"), true})
                                            << QStringList{"loginPage", "printingMenuPage"} << "PrintingData" << ""
                                            << "";
    }
    void deviceScansPrinterCode()
    {
        QFETCH(QVariant, scanned);
        QFETCH(QStringList, routes);
        QFETCH(QString, banner);
        QFETCH(QString, defaultPrinter);
        QFETCH(QString, appIdForPrint);
        startStation(std::make_unique<TestPlatform>(Platform::Os::Android));

        // A job without an app id on a device is the scanPrinterCode step, so the menu opens the
        // scanner by itself.
        pushPrintingMenu(job(DataFormat::zpl, QString(), {}));
        QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("scannerPage"));
        // Stands in for the camera: popping the scanner page with a value hands that value back to
        // the menu.
        navigator()->pop(scanned);

        // A valid code closes the menu; in the other two rows it is on top again, with the scanner
        // gone.
        QTRY_COMPARE(navigator()->routeNames(), routes);
        if (!banner.isEmpty())
            QTRY_VERIFY2(bannerText().contains(banner), qPrintable(bannerText()));
        // Both settings are taken from the scanned record together, so later jobs know the printer
        // and the station it belongs to.
        QCOMPARE(settings().printer.name, defaultPrinter);
        QCOMPARE(settings().printer.appIdForPrint, appIdForPrint);
    }

    void deviceSendsJobToPrintingStation()
    {
        if (const QString why = TestBroker::unavailableReason(); !why.isEmpty())
            QFAIL(qPrintable(QStringLiteral("RabbitMQ peer missing: ") + why));
        const QString exchange = QStringLiteral("quillon-mobile.events");
        startStation(std::make_unique<TestPlatform>(Platform::Os::Ios));
        // "lv" comes back in lower case as the second word of the routing keys below.
        m_station->amqpClient().init(TestBroker::rabbitSettings(exchange), QStringLiteral("lv"));
        RawAmqpPeer station;
        station.declareExchange(exchange);
        // The queue must be bound before the job is sent, because an exchange drops messages that
        // no queue is bound for. "#" matches any number of words, so both messages arrive here.
        station.listen(exchange, QStringLiteral("tx.#"));
        const PrintingData printingData = job(DataFormat::zpl, QStringLiteral("Zebra1"), sampleLabel("Medium"), kStationAppId);

        pushPrintingMenu(printingData);

        QTRY_COMPARE_WITH_TIMEOUT(navigator()->routeNames(), QStringList{"loginPage"}, 20000);
        // Two messages are expected, in this order: first the job's bytes under tags_pdf, then the
        // printing record.
        const auto tags = station.next(5000);
        QVERIFY(tags);
        QCOMPARE(tags->routingKey, QStringLiteral("tx.lv.quillon-station.tags_pdf"));
        // The body is compared as text, so the order of the keys counts too. The label travels in
        // it as Base64, even though the key is named after PDFs.
        QCOMPARE(tags->body, "{\"tags_pdf\":\"" + printingData.data.toBase64()
                                 + "\",\"appId\":\"2612140205042\",\"printerName\":\"Zebra1\"}");
        const auto printing = station.next(5000);
        QVERIFY(printing);
        QCOMPARE(printing->routingKey, QStringLiteral("tx.lv.quillon-station.printing"));
        // Compared after parsing: the record read back from the message must equal the job that
        // was pushed.
        QCOMPARE(PrintingData::fromString(QString::fromUtf8(printing->body)), printingData);
    }

    void deviceKeepsMenuWhenBusRefuses()
    {
        // A bus without an exchange is refused before any connection: the menu says why and stays.
        RabbitSettings unusable;
        // Only the host is filled in and the exchange stays empty, so the refusal does not depend
        // on a broker running.
        unusable.host = QStringLiteral("127.0.0.1");
        startStation(std::make_unique<TestPlatform>(Platform::Os::Android));
        m_station->amqpClient().init(unusable, QStringLiteral("lv"));

        // The app id leads to the sendToStation step. The data need not be a real PDF, as nothing
        // here renders it.
        pushPrintingMenu(job(DataFormat::pdf, QStringLiteral("Zebra1"), "%PDF", kStationAppId));

        QTRY_VERIFY(!bannerText().isEmpty());
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("printingMenuPage"));
        // After the refusal the menu must have left its loading state and still show its Print
        // button, so that the operator can act again.
        QVERIFY(!currentPage<PrintingMenuPage>()->isLoading());
        QVERIFY(buttonWithText(navigator()->currentPage(), QStringLiteral("Print"))->isVisible());
    }

    void printerCodeCarriesWhereNotWhat()
    {
        PrintingData pressed;
        // The job is given "^XA^XZ" as data so that the test can show that the data does not get
        // into the code. The flag marks the printer as the default one.
        PrinterQrCode code(job(DataFormat::zpl, QStringLiteral("Zebra1"), "^XA^XZ", kStationAppId), true,
                           [&pressed](const PrintingData &record) { pressed = record; });
        code.setQrSize(240);
        code.show();
        QVERIFY(QTest::qWaitForWindowExposed(&code));
        // The expected record has no data key. The text is compared as it stands, so the order of
        // the keys is part of the check.
        const QString record = QStringLiteral(R"({"appId":"%1","printer":"Zebra1","dataFormat":"zpl"})").arg(kStationAppId);

        QCOMPARE(code.caption(), QStringLiteral("Zebra1 (default)"));
        // Reads the code from a picture of the widget, which checks what a camera would see and
        // not just the string behind it.
        QCOMPARE(decodedTexts(code.grab().toImage()), QStringList{record});
        QTest::mouseClick(&code, Qt::LeftButton);
        // Pressing the widget hands over the same record as the code shows, again without the
        // label's data.
        QCOMPARE(pressed.toString(), record);
        code.setDefault(false);
        QCOMPARE(code.caption(), QStringLiteral("Zebra1"));
    }

    void printersPageMovesDefaultWithoutJob()
    {
        REQUIRE_CUPS();
        const QString zebra = env("QUILLON_TEST_CUPS_QUEUE");
        const QString refusing = env("QUILLON_TEST_CUPS_REJECTING_QUEUE");
        // The default is moved away from this queue later, so it has to be set before the page
        // opens and marks it.
        settings().printer.name = refusing;
        // A job without data means that there is nothing to print: pressing a printer then just
        // makes it the default.
        navigator()->push(QStringLiteral("printersListPage"), QVariant::fromValue(job(DataFormat::zpl, {}, {})));
        auto *page = currentPage<PrintersListPage>();
        QVERIFY(page);
        QVERIFY(page->isLoading());
        QTRY_VERIFY(!page->isLoading());

        QVERIFY2(page->printers().contains(zebra) && page->printers().contains(refusing),
                 qPrintable(page->printers().join(", ")));
        // Looks the widget up by printer name on each call, so no pointer is kept across the press
        // below. Null when the page has no code for that name.
        const auto codeFor = [page](const QString &name) -> PrinterQrCode * {
            for (PrinterQrCode *code : page->printerCodes()) {
                if (code->printingData().printer == name)
                    return code;
            }
            return nullptr;
        };
        QCOMPARE(codeFor(refusing)->caption(), refusing + QStringLiteral(" (default)"));
        QCOMPARE(codeFor(zebra)->caption(), zebra);
        // The code carries this station's id although the job pushed had none; a device that scans
        // it learns where to send its jobs.
        QCOMPARE(codeFor(zebra)->qrText(), job(DataFormat::zpl, zebra, {}, kStationAppId).toString());

        QTest::mouseClick(codeFor(zebra), Qt::LeftButton);

        QCOMPARE(settings().printer.name, zebra);
        // Both captions are checked, because exactly one printer may carry the default mark after
        // the move.
        QCOMPARE(codeFor(zebra)->caption(), zebra + QStringLiteral(" (default)"));
        QCOMPARE(codeFor(refusing)->caption(), refusing);
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("printersListPage"));
    }

    void printersPagePrintsJobOnPressedPrinter_data()
    {
        // A press on a printer prints the waiting job and closes the page in both rows. Only a
        // queue that took the job becomes the default.
        QTest::addColumn<QString>("queueVariable");
        QTest::addColumn<bool>("becomesDefault");
        QTest::addColumn<bool>("warned");
        QTest::addRow("accepting queue") << "QUILLON_TEST_CUPS_QUEUE" << true << false;
        QTest::addRow("refusing queue") << "QUILLON_TEST_CUPS_REJECTING_QUEUE" << false << true;
    }
    void printersPagePrintsJobOnPressedPrinter()
    {
        QFETCH(QString, queueVariable);
        QFETCH(bool, becomesDefault);
        QFETCH(bool, warned);
        REQUIRE_CUPS();
        const QString queue = env(qPrintable(queueVariable));
        const QByteArray data = sampleLabel(QStringLiteral("Large"));
        const QStringList before = CupsPeer::capturedJobs();
        navigator()->push(QStringLiteral("printersListPage"), QVariant::fromValue(job(DataFormat::zpl, {}, data)));
        auto *page = currentPage<PrintersListPage>();
        QTRY_VERIFY(!page->isLoading());
        PrinterQrCode *pressed = nullptr;
        for (PrinterQrCode *code : page->printerCodes()) {
            if (code->printingData().printer == queue)
                pressed = code;
        }
        // Without this check a missing queue would lead to a click on a null widget.
        QVERIFY(pressed);

        QTest::mouseClick(pressed, Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(navigator()->routeNames(), QStringList{"loginPage"}, 15000);
        // startStation() left the name empty, so an empty name here means that the refusing queue
        // was not stored.
        QCOMPARE(settings().printer.name, becomesDefault ? queue : QString());
        if (warned)
            QTRY_COMPARE(bannerText(), QStringLiteral("Cannot print on ") + queue);
        if (becomesDefault) {
            QTRY_VERIFY_WITH_TIMEOUT(CupsPeer::capturedJobs().size() > before.size(), 15000);
            // The waiting job's own bytes reached the pressed printer.
            QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()), data);
        }
    }

    void zplPageChoosesPrinterAndPrints_data()
    {
        // An address already in use selects the matching printer; with none the first in the list
        // is taken.
        QTest::addColumn<QString>("configured");   // path of the address in use before the page opens
        QTest::addColumn<QString>("chosen");
        QTest::addRow("no address yet: first printer") << "" << "Zebra-A";
        QTest::addRow("address in use kept") << "/label-printer/b" << "Zebra-B";
    }
    void zplPageChoosesPrinterAndPrints()
    {
        QFETCH(QString, configured);
        QFETCH(QString, chosen);
        FakeHttpServer server;
        QVERIFY(server.listen());
        const QString base = server.baseUrl();
        // The two services differ just in the last letter of their path, so the path of the POST
        // shows which printer was used.
        const ordered_json printers = ordered_json::array(
            {{{"name", "Zebra-A"}, {"service_address", (base + "/label-printer/a").toStdString()}, {"enabled", true}},
             {{"name", "Zebra-B"}, {"service_address", (base + "/label-printer/b").toStdString()}, {"enabled", true}}});
        server.respond("GET", "/api/printers", {200, "OK", QByteArray::fromStdString(printers.dump())});
        server.respond("POST", "/label-printer/a", {200, "OK", "queued"});
        server.respond("POST", "/label-printer/b", {200, "OK", "queued"});
        // The list of printers and the printing go through two separate clients, and both must be
        // set up before the page opens and loads.
        m_station->networkClients().labelPrinterInfoApi().init(base, QStringLiteral("LV"));
        LprPrinterApi &printerApi = m_station->networkClients().lprPrinterApi();
        // An empty address stands for a station that has not chosen a label printer yet.
        printerApi.init(configured.isEmpty() ? QString() : base + configured, QStringLiteral("LV"));
        // One byte above 127: the label reaches the printer byte for byte, never as UTF-8.
        const QString label = ZplCreator::freeTextLabel(QStringLiteral("Caf\u00e9"), QDateTime::currentDateTime());

        navigator()->push(QStringLiteral("printingZplPage"), label);
        auto *page = currentPage<PrintingZplPage>();
        QVERIFY(page->isLoading());
        QTRY_VERIFY(!page->isLoading());

        // The chosen printer, the address the client will post to and the text in the combo box
        // have to agree; the label goes to the client's address.
        QCOMPARE(page->chosenPrinter().name, chosen);
        QCOMPARE(printerApi.baseUrl(), page->chosenPrinter().serviceAddress);
        QCOMPARE(page->findChild<QComboBox *>()->currentText(), chosen);
        // The button names the chosen printer, so finding it by this text also checks its caption.
        QPushButton *print = buttonWithText(page, QStringLiteral("Print on ") + chosen);
        QVERIFY(print);

        QTest::mouseClick(print, Qt::LeftButton);

        QTRY_COMPARE(navigator()->routeNames(), QStringList{"loginPage"});
        QCOMPARE(bannerText(), QStringLiteral("Label was sent to print queue"));
        // The list was fetched with a GET before this, so the last request is the label itself.
        const RecordedRequest request = server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path(), QByteArray(chosen == "Zebra-A" ? "/label-printer/a" : "/label-printer/b"));
        QCOMPARE(request.body, labelBytes(label));
    }

    void zplPageChoiceStaysForLaterLabels()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        const QString base = server.baseUrl();
        // Zebra-B is marked as not enabled and can still be picked as the second entry.
        const ordered_json printers = ordered_json::array(
            {{{"name", "Zebra-A"}, {"service_address", (base + "/label-printer/a").toStdString()}, {"enabled", true}},
             {{"name", "Zebra-B"}, {"service_address", (base + "/label-printer/b").toStdString()}, {"enabled", false}}});
        server.respond("GET", "/api/printers", {200, "OK", QByteArray::fromStdString(printers.dump())});
        // The list loads normally and only the later printing fails, so the error belongs to the
        // label and not to the page.
        server.respond("POST", "/label-printer/b", {500, "Internal Server Error", ""});
        m_station->networkClients().labelPrinterInfoApi().init(base, QStringLiteral("LV"));
        m_station->networkClients().lprPrinterApi().init(QString(), QStringLiteral("LV"));

        navigator()->push(QStringLiteral("printingZplPage"), QStringLiteral("^XA\n^XZ"));
        auto *page = currentPage<PrintingZplPage>();
        QTRY_VERIFY(!page->isLoading());
        // Picking an entry writes its address into the shared client at once, before anything is
        // printed; that is how the choice holds for later labels.
        page->findChild<QComboBox *>()->setCurrentIndex(1);
        QCOMPARE(m_station->networkClients().lprPrinterApi().baseUrl(), base + "/label-printer/b");

        QTest::mouseClick(buttonWithText(page, QStringLiteral("Print on Zebra-B")), Qt::LeftButton);

        // The printer service failed: the operator reads why and can pick another printer.
        QTRY_VERIFY2(bannerText().contains(QStringLiteral("Cannot sent label to printer: ") + base + "/label-printer/b"),
                     qPrintable(bannerText()));
        // After a failed send the page stays open and is no longer loading, unlike the successful
        // case, which returns to the login page.
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("printingZplPage"));
        QVERIFY(!page->isLoading());
    }

    void zplPageShowsWhyPrintersAreMissing()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        // The entry lacks its service_address, so the answer arrives with status 200 but cannot be
        // read as a printer.
        server.respond("GET", "/api/printers", {200, "OK", R"([{"name": "Zebra-A"}])"});
        m_station->networkClients().labelPrinterInfoApi().init(server.baseUrl(), QStringLiteral("LV"));
        m_station->networkClients().lprPrinterApi().init(QString(), QStringLiteral("LV"));

        navigator()->push(QStringLiteral("printingZplPage"), QStringLiteral("^XA\n^XZ"));
        auto *page = currentPage<PrintingZplPage>();
        QTRY_VERIFY(!page->isLoading());

        // The banner must name the field that is missing, which tells the operator more than a
        // general loading error.
        QVERIFY2(bannerText().contains(QStringLiteral("service_address")), qPrintable(bannerText()));
        QVERIFY(page->printers().isEmpty());
        // With no printer read, the client's address must stay as empty as it was.
        QCOMPARE(m_station->networkClients().lprPrinterApi().baseUrl(), QString());
    }

    void pdfPageStartsOnTheDocumentsPaper_data()
    {
        // The page picks its paper from the document. Turning a Letter page on its side swaps
        // width and height, and it must still be recognised as Letter.
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("paper");
        QTest::addRow("tag sheet") << tagSheetPdf() << "Letter";
        QTest::addRow("A4 document") << blankPdf(QPageSize::A4, QPageLayout::Portrait) << "A4";
        QTest::addRow("Letter turned") << blankPdf(QPageSize::Letter, QPageLayout::Landscape) << "Letter";
    }
    void pdfPageStartsOnTheDocumentsPaper()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, paper);
        const std::unique_ptr<PrintingPage> page = pdfPage(pdf);
        // The paper is read after the document is ready, since its page size is what the choice is
        // compared with.
        QTRY_COMPARE(page->document()->status(), QPdfDocument::Status::Ready);
        QCOMPARE(page->paperFormat(), paper);
        // The operator can choose between two formats.
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("paperFormat"))->count(), 2);
    }

    // A printer that cannot take the file itself gets every page at full size on its paper: the
    // codes land where the sheet has them, however the paper differs.
    void pdfRasterPrintKeepsFullSize_data()
    {
        // Letter is the sheet's own size; A4 is narrower and taller, which shows whether the page
        // gets scaled to fit.
        QTest::addColumn<int>("paper");
        QTest::addRow("Letter") << int(QPageSize::Letter);
        QTest::addRow("A4") << int(QPageSize::A4);
    }
    void pdfRasterPrintKeepsFullSize()
    {
        QFETCH(int, paper);
        const QByteArray pdf = samplePdf();
        const std::unique_ptr<PrintingPage> page = pdfPage(pdf);
        QTRY_COMPARE(page->document()->status(), QPdfDocument::Status::Ready);
        QCOMPARE(page->document()->pageCount(), 2);
        QVERIFY(buttonWithText(page.get(), QStringLiteral("Print"))->isEnabled());

        const QString output = m_temp->filePath(QStringLiteral("printed.pdf"));
        // A QPrinter that writes to a PDF file takes the place of a real printer, so the result
        // can be opened and measured.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(paper)));
        // Calls the raster printing directly, without the print dialog.
        QVERIFY(printPdfDocument(pdf, printer));

        QPdfDocument printedDocument;
        QCOMPARE(printedDocument.load(output), QPdfDocument::Error::None);
        QCOMPARE(printedDocument.pageCount(), 2);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray printed = file.readAll();
        QSizeF sheet, onPaper;
        const QList<DecodedBarcode> original = codesOnFirstPage(pdf, &sheet);
        const QList<DecodedBarcode> found = codesOnFirstPage(printed, &onPaper);
        const QSizeF expected = QPageSize(QPageSize::PageSizeId(paper)).size(QPageSize::Point);
        // A tolerance of one point allows for paper sizes that are not whole numbers of points.
        QVERIFY2(qAbs(onPaper.width() - expected.width()) < 1 && qAbs(onPaper.height() - expected.height()) < 1,
                 "printed on the chosen paper");
        // Guards the check below: with no codes read from the original, misplacedCodes would have
        // nothing to miss and return "".
        QCOMPARE(original.size(), 8);
        // The sheet sits centred on the paper, unscaled.
        const QPointF shift((onPaper.width() - sheet.width()) / 2, (onPaper.height() - sheet.height()) / 2);
        QCOMPARE(misplacedCodes(original, found, shift), QString());

        const QString saved = m_temp->filePath(QStringLiteral("saved.pdf"));
        // saveTo returns an empty text when it succeeds. The saved file must hold the original
        // bytes, not a rendered copy.
        QCOMPARE(page->saveTo(saved), QString());
        QFile savedFile(saved);
        QVERIFY(savedFile.open(QIODevice::ReadOnly));
        QCOMPARE(savedFile.readAll(), pdf);
    }

    // On a CUPS queue the print dialog's choice sends the document's own bytes: a sticker sheet
    // comes out on its paper at 100 %, whatever paper the dialog started with.
    void pdfReachesCupsQueueAsItIs_data()
    {
        // The A4 row changes the paper before printing and still expects the same bytes, so the
        // page's choice of paper must not alter what the queue gets.
        QTest::addColumn<QString>("queueVariable");
        QTest::addColumn<QString>("paper");  // chosen before printing; "" keeps the page's choice
        QTest::addColumn<bool>("printed");
        QTest::addRow("tag sheet on its own paper") << "QUILLON_TEST_CUPS_QUEUE" << "" << true;
        QTest::addRow("A4 chosen: the same bytes") << "QUILLON_TEST_CUPS_QUEUE" << "A4" << true;
        QTest::addRow("queue refuses the job") << "QUILLON_TEST_CUPS_REJECTING_QUEUE" << "" << false;
    }
    void pdfReachesCupsQueueAsItIs()
    {
        QFETCH(QString, queueVariable);
        QFETCH(QString, paper);
        QFETCH(bool, printed);
        REQUIRE_CUPS();
        const QString queue = env(qPrintable(queueVariable));
        const QByteArray pdf = tagSheetPdf();
        const QStringList before = CupsPeer::capturedJobs();
        navigator()->push(QStringLiteral("printingPage"), pdf);
        auto *page = currentPage<PrintingPage>();
        QVERIFY(page);
        // Print is enabled once the document has been loaded, so this also waits for the loading.
        QTRY_VERIFY(buttonWithText(page, QStringLiteral("Print"))->isEnabled());
        QCOMPARE(page->paperFormat(), QStringLiteral("Letter"));
        if (!paper.isEmpty())
            page->setPaperFormat(paper);

        QTest::mouseClick(buttonWithText(page, QStringLiteral("Print")), Qt::LeftButton);
        QPrintDialog *dialog = openPrintDialog(page);
        QVERIFY(dialog);
        // Chooses the queue in the dialog as an operator would, which also fails early when the
        // dialog does not list it.
        QVERIFY2(choosePrinter(dialog, queue), qPrintable(queue));
        // Accepting the dialog is what starts the print; the page then works on by itself and is
        // watched through banner and routes.
        dialog->accept();

        // A refused job leaves the page open and usable, so the document can go to another
        // printer.
        if (!printed) {
            QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("Cannot print on ") + queue, 15000);
            QCOMPARE(navigator()->currentRoute(), QStringLiteral("printingPage"));
            QVERIFY(!page->isLoading());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->routeNames(), QStringList{"loginPage"}, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(CupsPeer::capturedJobs().size() > before.size(), 15000);
        // Within this function the name hides the job() helper above.
        const QByteArray job = CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast());
        QSizeF sheet, atPrinter;
        const QList<DecodedBarcode> original = codesOnFirstPage(pdf, &sheet);
        const QList<DecodedBarcode> found = codesOnFirstPage(job, &atPrinter);
        // 612 x 792 points is Letter, expected in the A4 row too.
        QCOMPARE(atPrinter, QSizeF(612, 792));
        // Makes sure that the codes were read at all before their places are compared.
        QCOMPARE(original.size(), 64);
        // Equal bytes below would cover this as well, but checked first it names the codes that
        // moved and where they belong.
        QCOMPARE(misplacedCodes(original, found, QPointF()), QString());
        QCOMPARE(job, pdf);
    }

    void pdfPageSaysWhenBytesAreNoPdf()
    {
        // A ZPL label in place of a PDF: loading must end in an error.
        const std::unique_ptr<PrintingPage> page = pdfPage(QByteArray("^XA\n^XZ"));
        page->resize(1280, 800);
        // isVisible() is false for children of a window that is not shown, so the page has to be
        // shown for the check of the problem label.
        page->show();
        QTRY_COMPARE(page->document()->status(), QPdfDocument::Status::Error);
        QVERIFY(!buttonWithText(page.get(), QStringLiteral("Print"))->isEnabled());
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("pdfProblem"))->isVisible());
        // Saving needs just the bytes, so it stays possible although the document can be neither
        // shown nor printed.
        QVERIFY(buttonWithText(page.get(), QStringLiteral("Save as PDF…"))->isEnabled());
    }

    void pagesSuitGlovedHands()
    {
        // Touch targets and readable codes at the station's 1280x800; set QUILLON_SCREENSHOT_DIR to keep the images.
        const QString shots = env("QUILLON_SCREENSHOT_DIR");
        settings().printer.name = QStringLiteral("Zebra1");
        // Checks the page on top and takes its picture if wanted. A failing QVERIFY2 leaves this
        // lambda and not the test, so the steps after the call still run.
        const auto check = [&](const QString &name) {
            // Delivers pending layout requests, so that the heights measured below are the final
            // ones.
            QCoreApplication::sendPostedEvents();
            auto *page = qobject_cast<Page *>(navigator()->currentPage());
            for (QPushButton *button : page->findChildren<QPushButton *>()) {
                // The app bar is the shell's; the page answers for its own controls.
                if (button->isVisible() && !page->appBar()->isAncestorOf(button))
                    QVERIFY2(button->height() >= 64, qPrintable(name + ": " + button->text()));
            }
            if (!shots.isEmpty())
                m_app->grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
        };

        // The job names no printer, so the menu will move on to the list of printers. The default
        // set above does not change that.
        navigator()->push(QStringLiteral("printingMenuPage"),
                          QVariant::fromValue(job(DataFormat::zpl, {}, sampleLabel("Medium"))));
        // Seen as it is before it routes (as it stays when routing fails): lay it out, but let no
        // timer run yet.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("printingMenuPage"));
        check(QStringLiteral("printing_menu"));
        // From here the event loop runs and the menu routes the job.
        QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("printersListPage"));

        auto *printers = currentPage<PrintersListPage>();
        QTRY_VERIFY(!printers->isLoading());
        check(QStringLiteral("printers_page"));
        // Each printer's code must be readable at the size it has on the page, not just at the 240
        // set in printerCodeCarriesWhereNotWhat.
        for (PrinterQrCode *code : printers->printerCodes())
            QCOMPARE(decodedTexts(code->grab().toImage()), QStringList{code->qrText()});
    }
};

STATION_TEST_MAIN(TestPrintingPages)
#include "tst_printing_pages.moc"
