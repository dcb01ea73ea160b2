// One shift at a station, driven only as an operator drives it: codes typed by the wedge scanner,
// taps on what a finger would hit, codes scanned on the scanner page. The simulator plays the site
// and the phone, a private RabbitMQ node carries the approval and the phone's print job, a private
// cupsd prints. After each step the site's services are asked what they now hold.
#include "barcode_reader.h"
#include "cups_peer.h"
#include "e2e_site.h"
#include "key_typing.h"
#include "site_sim.h"
#include "screenshot.h"
#include "station_operator.h"
#include "test_broker.h"

#include "core/messaging/amqp_client.h"
#include "core/settings/app_settings.h"
#include "core/settings/deployment_config.h"
#include "core/station/scan_journal.h"
#include "core/station/station.h"
#include "core/station/station_upkeep.h"
#include "ui/login/login_page.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/page.h"
#include "app/quillon_station_app.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using nlohmann::ordered_json;

namespace {

constexpr int kServerMs = 20000;

// Everything the station writes through Qt's message handler, to look for secrets at the end.
QMutex stderrMutex;
QStringList stderrLines;
QtMessageHandler previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&stderrMutex);
        stderrLines << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

QStringList workflowOf(const ordered_json &record)
{
    QStringList steps;
    for (const auto &step : record["workflow"])
        steps << QString::fromStdString(step.get<std::string>());
    return steps;
}

const ordered_json &find(const ordered_json &list, const char *key, const ordered_json &value)
{
    static const ordered_json none;
    for (const auto &record : list)
        if (record.contains(key) && record[key] == value)
            return record;
    return none;
}

QString text(const ordered_json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

/// The codes ZXing reads on every page of a PDF, page by page.
QList<QStringList> codesOnPages(const QByteArray &pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QList<QStringList> pages;
    for (int page = 0; page < document.pageCount(); ++page) {
        QStringList codes;
        const QImage image = document.render(page, (document.pagePointSize(page) * 300 / 72).toSize());
        for (const DecodedBarcode &code : readBarcodes(image))
            codes << code.text;
        codes.removeDuplicates();
        codes.sort();
        pages << codes;
    }
    return pages;
}

} // namespace

class TestShift : public QObject
{
    Q_OBJECT

private:
    SiteSim m_sim;
    QString m_problem;
    QTemporaryDir m_home;
    Station m_station{DeploymentConfig{}};
    std::unique_ptr<QuillonStationApp> m_app;

    StationOperator m_operator{m_sim, m_station, m_app};

    Navigator *navigator() const { return m_operator.navigator(); }
    LoginPage *loginPage() const { return m_app->findChild<LoginPage *>(); }
    StationUpkeep &upkeep() const { return m_app->upkeep(); }
    QWidget *top() const { return m_operator.top(); }
    OverlayHost *overlays() const { return m_operator.overlays(); }

    ordered_json state() { return m_sim.request("GET", QStringLiteral("/_sim/state?site=LV")); }
    ordered_json shipGroup(const QString &id) { return find(state()["site"]["shipGroups"], "id", id.toStdString()); }
    ordered_json productBox(const QString &barcode)
    {
        return find(state()["site"]["productBoxes"], "barcode", barcode.toStdString());
    }

    /// A service answer as the site gives it to a signed-in operator, to compare what was printed with.
    QByteArray serviceGet(const QString &path)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(m_sim.baseUrl() + path));
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("X-Client-Name", "e2e-shift");
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Authorization", "Bearer " + m_sim.token(E2eSite::operatorEmail).toUtf8());
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kServerMs))
            return {};
        return reply->readAll();
    }

    /// The job the station's printer queue received after `before` jobs; null when none came.
    static QByteArray nextPrintJob(qsizetype before)
    {
        if (!QTest::qWaitFor([&] { return CupsPeer::capturedJobs().size() > before; }, 30000))
            return {};
        return CupsPeer::capturedJob(CupsPeer::capturedJobs().at(before));
    }

    void scan(const QString &code) { m_operator.scan(code); }
    bool tap(const QString &label) { return m_operator.tap(label); }
    bool waitForPage(const QString &route) { return m_operator.waitForPage(route); }
    bool scanOnScannerPage(const QString &code) { return m_operator.scanOnScannerPage(code); }
    bool backHome() { return m_operator.backHome(); }
    bool showing(const QString &part) const { return m_operator.showing(part); }
    bool signedIn() { return m_operator.signedIn(); }
    QString where() const { return m_operator.where(); }

    /// The wedge scanner with its keys stamped: `code` at scanner speed `gapBeforeMs` after the key
    /// before, then `suffix` (Return, or Tab for a scanner set up for Tab).
    void scanStamped(const QString &code, qint64 gapBeforeMs, Qt::Key suffix = Qt::Key_Return)
    {
        const auto target = [&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && focus->window() == m_app.get() ? focus : top();
        };
        for (qsizetype i = 0; i < code.size(); ++i)
            KeyTyping::sendKey(target(), Qt::Key(code.at(i).toUpper().unicode()), code.mid(i, 1), Qt::NoModifier,
                               i == 0 ? int(gapBeforeMs) : KeyTyping::kScannerMs);
        KeyTyping::sendKey(target(), suffix, suffix == Qt::Key_Tab ? QStringLiteral("\t") : QStringLiteral("\r"),
                           Qt::NoModifier, KeyTyping::kScannerMs);
    }

    /// The newest `count` rows of the scan journal, oldest first, as "code source | outcome".
    QStringList lastScans(int count)
    {
        QStringList rows;
        const QList<ScanJournalEntry> &entries = m_station.scanJournal().entries();
        for (int i = std::min<int>(count, int(entries.size())) - 1; i >= 0; --i)
            rows << entries.at(i).code + QLatin1Char(' ') + ScanJournalEntry::sourceText(entries.at(i).source)
                    + QLatin1String(" | ") + entries.at(i).outcomeLine();
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(keepMessage);
        qApp->setStyleSheet(appStyleSheet());
        m_problem = E2eSite::prepare(m_sim, m_station, m_home.path());
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_station.amqpClient().shutdown();
        qInstallMessageHandler(previousHandler);
    }

    void aWholeShift()
    {
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        QElapsedTimer shift;
        shift.start();

        // Sign in: the login page shows its code, the phone approves it.
        E2eSite::startStation(m_app, m_station);
        QVERIFY(loginPage()->findChild<QWidget *>(QStringLiteral("appCodeQr"))->isVisible());
        // The station prints on the last queue it finds: the capturing one.
        QCOMPARE(m_station.appSettings().printer.name, QStringLiteral("Zebra1"));
        QVERIFY2(signedIn(), qPrintable(where()));
        QVERIFY(showing(E2eSite::operatorEmail));

        // A press sheet with open steps, moved on step by step until only boxing is left.
        scan(QStringLiteral("10001"));
        QVERIFY2(waitForPage(QStringLiteral("singleOperationPage")), qPrintable(where()));
        for (int taps = 0; taps < 6 && navigator()->currentRoute() == QLatin1String("singleOperationPage"); ++taps) {
            QPushButton *open = nullptr;
            for (QPushButton *step : top()->findChildren<QPushButton *>(QStringLiteral("workflowStep")))
                if (!open && step->isEnabled() && !step->accessibleName().endsWith(QLatin1String("done")))
                    open = step;
            QVERIFY2(open, qPrintable(where()));
            QVERIFY(tap(open->accessibleName().section(QLatin1Char('\n'), 0, 0)));
            QVERIFY(QTest::qWaitFor([&] { return !qobject_cast<Page *>(top())->isLoading(); }, kServerMs));
        }
        QVERIFY2(waitForPage(QStringLiteral("pressSheetBoxingPage")), qPrintable(where()));
        QCOMPARE(workflowOf(find(state()["site"]["pressSheets"], "id", 10001)),
                 QStringList({"done:pdf building", "done:printing:front", "done:printing:back", "done:cutting",
                              "is ready for:boxing"}));

        // Box one lot of it under a tag.
        QVERIFY(tap(QStringLiteral("boxingEntry")));
        QVERIFY2(waitForPage(QStringLiteral("packerItemInfoPage")), qPrintable(where()));
        QVERIFY(tap(QStringLiteral("Scan Box To Create Product Box")));
        QVERIFY(scanOnScannerPage(QStringLiteral("TG70000103")));
        QVERIFY2(waitForPage(QStringLiteral("singleOperationPage")), qPrintable(where()));
        const ordered_json newBox = productBox(QStringLiteral("TG70000103"));
        QVERIFY2(!newBox.is_null(), "the tag's box is not on the server");
        QCOMPARE(newBox.value("press_sheet", 0), 10001);
        QCOMPARE(text(newBox["product_box_type"]), QStringLiteral("S"));
        const QString newBoxBin = text(newBox["bin"]);
        QVERIFY(!newBoxBin.isEmpty());
        QVERIFY2(workflowOf(newBox).contains(QStringLiteral("is ready for:binning")),
                 qPrintable(workflowOf(newBox).join(',')));

        // Bin the new box: its binning step, then the bin's code on the scanner page.
        QVERIFY(tap(QStringLiteral("binning ") + newBoxBin));
        QVERIFY2(waitForPage(QStringLiteral("binningInPage")), qPrintable(where()));
        QVERIFY(tap(QStringLiteral("scanBinButton")));
        QVERIFY(scanOnScannerPage(newBoxBin));
        QVERIFY2(waitForPage(QStringLiteral("binInfoPage")), qPrintable(where()));
        QVERIFY2(workflowOf(productBox(QStringLiteral("TG70000103"))).contains(QStringLiteral("in progress:binning")),
                 qPrintable(workflowOf(productBox(QStringLiteral("TG70000103"))).join(',')));

        // A ship group out of its bin: its boxes scanned one after the other.
        scan(QStringLiteral("SG30002"));
        QVERIFY2(waitForPage(QStringLiteral("binningOutPage")), qPrintable(where()));
        QVERIFY(tap(QStringLiteral("scanBoxesButton")));
        QVERIFY(scanOnScannerPage(QStringLiteral("P7")));
        QVERIFY(scanOnScannerPage(QStringLiteral("Q9")));
        QVERIFY2(waitForPage(QStringLiteral("singleOperationPage")), qPrintable(where()));
        // P7-3 sits in the same bin under the same physical box: it joins the group.
        const ordered_json binnedOut = shipGroup(QStringLiteral("SG30002"));
        QStringList items;
        for (const auto &item : binnedOut["items"])
            items << text(item["reference_id"]);
        QCOMPARE(items, QStringList({"P7-1", "P7-2", "Q9", "P7-3"}));

        // Its packing list, from its bin's page, byte for byte at the printer.
        const QString bin = text(shipGroup(QStringLiteral("SG30002"))["bin"]);
        QVERIFY(!bin.isEmpty());
        scan(bin);
        QVERIFY2(waitForPage(QStringLiteral("binInfoPage")), qPrintable(where()));
        qsizetype jobs = CupsPeer::capturedJobs().size();
        QVERIFY(tap(QStringLiteral("Print Packing List")));
        const QByteArray packingList = nextPrintJob(jobs);
        QVERIFY2(!packingList.isEmpty(), qPrintable(where()));
        const ordered_json served = ordered_json::parse(
            serviceGet(QStringLiteral("/quillon/lv/api/ship-groups/SG30002/labels/packing-list")).toStdString(), nullptr,
            false);
        QVERIFY2(served.contains("label"), served.dump().c_str());
        QCOMPARE(packingList, QByteArray::fromBase64(QByteArray::fromStdString(served["label"].get<std::string>())));

        // Back on the group's page once printed; its ship boxing goes on at the packing bench.
        QVERIFY2(waitForPage(QStringLiteral("singleOperationPage")), qPrintable(where()));
        QCOMPARE(workflowOf(shipGroup(QStringLiteral("SG30002"))),
                 QStringList({"done:binning", "in progress:ship boxing", "needs:ship label"}));

        // A ship group whose label is due: one item into a ship box of its own, under a scanned tag.
        scan(QStringLiteral("SG30003"));
        QVERIFY2(waitForPage(QStringLiteral("shippingMenuPage")), qPrintable(where()));
        QVERIFY(tap(QStringLiteral("PB20005 > Put to separate Ship Box")));
        QVERIFY(scanOnScannerPage(QStringLiteral("TG70000116")));
        QVERIFY(tap(QStringLiteral("Put to TG70000116")));
        // The new ship box's page takes the place of the group's.
        QTRY_VERIFY_WITH_TIMEOUT(!overlays()->topDialog() && showing(QStringLiteral("TG70000116 ")), kServerMs);
        QVERIFY2(waitForPage(QStringLiteral("shippingMenuPage")), qPrintable(where()));
        const ordered_json separate = find(state()["site"]["shipGroups"], "box_barcode", "TG70000116");
        QVERIFY(separate.is_object());
        QCOMPARE(separate["items"].size(), size_t(1));
        QCOMPARE(text(separate["items"][0]["reference_id"]), QStringLiteral("PB20005"));
        QCOMPARE(shipGroup(QStringLiteral("SG30003"))["items"].size(), size_t(1));

        // The new ship box's label and then the group's own: each step started, the print
        // provider's label at the printer byte for byte.
        const auto printLabel = [&](const ordered_json &group) {
            const qsizetype before = CupsPeer::capturedJobs().size();
            if (!tap(QStringLiteral("Print Shipping Label")))
                return QStringLiteral("no label button: ") + where();
            const QByteArray printed = nextPrintJob(before);
            const ordered_json shipment = find(state()["shipments"], "trackingNumber", group["tracking_number"]);
            if (printed != QByteArray::fromBase64(QByteArray::fromStdString(shipment.value("data", std::string()))))
                return QStringLiteral("the label printed is not the shipment's: ") + where();
            if (!workflowOf(shipGroup(text(group["id"]))).contains(QStringLiteral("in progress:ship label")))
                return QStringLiteral("the label step did not start: ") + workflowOf(shipGroup(text(group["id"]))).join(',');
            return QString();
        };
        QCOMPARE(printLabel(separate), QString());
        scan(QStringLiteral("SG30003"));
        QVERIFY2(waitForPage(QStringLiteral("shippingMenuPage")), qPrintable(where()));
        QCOMPARE(printLabel(shipGroup(QStringLiteral("SG30003"))), QString());

        // Two sheets of box tags for S.
        QVERIFY(backHome());
        QVERIFY(tap(QStringLiteral("Labels")));
        QVERIFY2(waitForPage(QStringLiteral("labelsMenuPage")), qPrintable(where()));
        const auto sheetsBefore = state()["side"]["tagSheets"].size();
        QVERIFY(tap(QStringLiteral("Print Box Tags")));
        QVERIFY(scanOnScannerPage(QStringLiteral("S")));
        QVERIFY2(waitForPage(QStringLiteral("chooseSheetsCountPage")), qPrintable(where()));
        while (top()->findChild<QSpinBox *>(QStringLiteral("sheetsCount"))->value() > 2)
            QVERIFY(tap(QStringLiteral("quantityDown")));
        QVERIFY(tap(QStringLiteral("Print 60 tags")));
        QVERIFY2(waitForPage(QStringLiteral("printingPage")), qPrintable(where()));
        jobs = CupsPeer::capturedJobs().size();
        QVERIFY(tap(QStringLiteral("Print")));
        QPrintDialog *dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = top()->findChild<QPrintDialog *>()) && dialog->isVisible(); },
                                kServerMs));
        dialog->accept();
        const QByteArray tagSheets = nextPrintJob(jobs);
        QVERIFY2(!tagSheets.isEmpty(), qPrintable(where()));
        const ordered_json sheets = state()["side"]["tagSheets"];
        QCOMPARE(sheets.size(), sheetsBefore + 2);
        QList<QStringList> expected;
        for (auto sheet = sheets.end() - 2; sheet != sheets.end(); ++sheet) {
            QStringList tags;
            for (const auto &tag : (*sheet)["tags"]) {
                QCOMPARE(text(tag["boxType"]), QStringLiteral("S"));
                tags << text(tag["tagId"]);
            }
            QCOMPARE(tags.size(), 30);
            // Each page also carries its sheet's own code.
            tags << QString::number((*sheet).value("id", 0));
            tags.sort();
            expected << tags;
        }
        const QList<QStringList> printed = codesOnPages(tagSheets);
        QCOMPARE(printed.size(), 2);
        for (int page = 0; page < 2; ++page)
            QVERIFY2(printed.at(page) == expected.at(page),
                     qPrintable(printed.at(page).join(',') + QLatin1String(" != ") + expected.at(page).join(',')));

        // A packer-table order's lots into one phantom box.
        QVERIFY(backHome());
        QVERIFY(tap(QStringLiteral("Tables")));
        QVERIFY2(waitForPage(QStringLiteral("packerTablesListPage")), qPrintable(where()));
        QVERIFY(tap(QStringLiteral("PT-A")));
        QVERIFY2(waitForPage(QStringLiteral("packerTableInfoPage")), qPrintable(where()));
        QVERIFY(tap(QStringLiteral("Order: 5010 > phantomBoxButton")));
        QVERIFY(scanOnScannerPage(QStringLiteral("TG70000105")));
        QVERIFY2(waitForPage(QStringLiteral("phantomBoxPage")), qPrintable(where()));
        QVERIFY(!productBox(QStringLiteral("TG70000105-1")).is_null());
        QVERIFY(!productBox(QStringLiteral("TG70000105-2")).is_null());
        const ordered_json table = find(state()["side"]["tables"], "name", "PT-A");
        QVERIFY(find(table["items"], "id", "lot-a1").is_null());
        QVERIFY(find(table["items"], "id", "lot-a2").is_null());

        // A code the site does not know, from the apps page.
        QVERIFY(backHome());
        scan(QStringLiteral("NOPE-1"));
        QTRY_VERIFY_WITH_TIMEOUT(m_station.scanJournal().entries().first().outcome != ScanJournalEntry::Outcome::Pending,
                                 kServerMs);

        // The journal holds every scan of the shift (oldest first here) with what came of it: the page it
        // opened, what the page it was read on made of it, or the station's own "Cannot find"; none
        // is left waiting for an outcome.
        QStringList journal;
        for (const ScanJournalEntry &entry : m_station.scanJournal().entries()) {
            QVERIFY2(entry.outcome != ScanJournalEntry::Outcome::Pending, qPrintable(entry.code + QLatin1String(" is pending")));
            journal.prepend(entry.code + QLatin1Char(' ') + ScanJournalEntry::sourceText(entry.source)
                            + QLatin1String(" | ") + entry.outcomeLine());
        }
        const QStringList shiftScans{
            "10001 scanner | ID - 10001",
            "TG70000103 scanner | Box label for a new product box",
            newBoxBin + QStringLiteral(" scanner | Box 'TG70000103' in bin '") + newBoxBin + QLatin1Char('\''),
            "SG30002 scanner | Bin out: SB30002",
            "P7 scanner | Box 'P7' scanned, 2 of 3",
            "Q9 scanner | Box 'Q9' scanned, 3 of 3",
            bin + QStringLiteral(" scanner | Bin: ") + bin,
            "SG30003 scanner | SB30003  Small",
            "TG70000116 scanner | Separate ship box for PB20005",
            "SG30003 scanner | SB30003  Small",
            "S scanner | Box for its box type",
            "TG70000105 scanner | Box tag for a phantom box",
            "NOPE-1 scanner | Cannot find 'NOPE-1'",
        };
        QCOMPARE(journal, shiftScans);

        // A label job from the phone prints as it was sent.
        QByteArray label("^XA^CI28^FO40,40^A0N,40,40^FDQuillon \xe9tiquette^FS^XZ");
        for (int value = 0; value < 256; ++value)
            label.append(char(value));
        const ordered_json job{{"appId", m_station.appSettings().appId.toStdString()},
                               {"printer", ""},
                               {"dataFormat", "zpl"},
                               {"data", label.toBase64().toStdString()}};
        jobs = CupsPeer::capturedJobs().size();
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/printing"), {{"location", "LV"}, {"printingData", job}}, &status);
        QCOMPARE(status, 200);
        QCOMPARE(nextPrintJob(jobs), label);

        // Nothing the deployment keeps secret, and no bearer token, in what the station logged.
        const DeploymentConfig config = m_station.deploymentConfig();
        QStringList secrets{config.wexleyClientSecret, config.wexleyUserPassword, config.rabbitPassword,
                            config.s3SecretKey, upkeep().wexleyToken()->accessToken};
        for (const SablewayClient &client : config.sablewayClients)
            secrets << client.apiKey;
        QStringList written = m_sim.logLines();
        {
            QMutexLocker lock(&stderrMutex);
            written << stderrLines;
        }
        QVERIFY(written.size() > 20);
        for (const QString &secret : std::as_const(secrets)) {
            QVERIFY(secret.size() >= 6);
            for (const QString &line : std::as_const(written))
                QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("a secret in: ") + line.left(120)));
        }
        for (const QString &line : std::as_const(written))
            QVERIFY2(!line.contains(QLatin1String("Bearer ")), qPrintable(line.left(120)));
        qInfo("the shift took %lld ms", shift.elapsed());
    }

    // A scanner set up to end its codes with Tab: three scans, three codes.
    void tabEndedScansAreCodesOfTheirOwn()
    {
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        QVERIFY2(signedIn(), qPrintable(where()));
        m_sim.reset();
        const QList<std::pair<QString, QString>> scans{{"SG30001", "binInfoPage"},
                                                       {"SG30002", "binningOutPage"},
                                                       {"PB20001", "singleOperationPage"}};
        for (const auto &[code, route] : scans) {
            scanStamped(code, 1000, Qt::Key_Tab);
            QVERIFY2(waitForPage(route), qPrintable(code + QLatin1String(": ") + where()));
            // The ship boxing page keeps the codes scanned on it: each scan starts from the apps page.
            QVERIFY(backHome());
        }
        QTRY_COMPARE_WITH_TIMEOUT(lastScans(3),
                                  (QStringList{"SG30001 scanner | Bin: A12", "SG30002 scanner | Bin out: SB30002",
                                               "PB20001 scanner | ID - PB20001"}),
                                  kServerMs);
    }

    // A key pressed by accident two seconds before a scan is not part of the scanned code.
    void aStrayKeyBeforeAScanIsDropped()
    {
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        QVERIFY2(signedIn(), qPrintable(where()));
        m_sim.reset();
        KeyTyping::sendKey(top(), Qt::Key_X, QStringLiteral("x"), Qt::NoModifier, KeyTyping::kPersonMs);
        scanStamped(QStringLiteral("SG30001"), 2000);
        QVERIFY2(waitForPage(QStringLiteral("binInfoPage")), qPrintable(where()));
        QTRY_COMPARE_WITH_TIMEOUT(lastScans(1), QStringList{"SG30001 scanner | Bin: A12"}, kServerMs);
        QVERIFY(backHome());
    }

    // The order-management server answering 503: the operator is told it could not be asked, not
    // that the box does not exist.
    void anOutageIsNoMiss()
    {
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        QVERIFY2(signedIn(), qPrintable(where()));
        m_sim.reset();
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/"}, {"status", 503}}, &status);
        QCOMPARE(status, 200);
        const auto faultsGone = qScopeGuard([this] { m_sim.request("DELETE", QStringLiteral("/_sim/faults")); });
        // Banners of the steps before may still be showing: the operator's comes in its turn.
        QSignalSpy banners(overlays(), &OverlayHost::bannerQueued);
        scanStamped(QStringLiteral("PB20001"), 1000);
        const QString told =
            QStringLiteral("Cannot check 'PB20001': the order-management server answered 503 \u2014 scan again");
        QTRY_COMPARE_WITH_TIMEOUT(lastScans(1), QStringList{QStringLiteral("PB20001 scanner | ") + told}, kServerMs);
        QStringList warnings;
        for (const QList<QVariant> &banner : std::as_const(banners))
            if (banner.at(1).toBool())
                warnings << banner.at(0).toString();
        QVERIFY2(warnings.contains(told), qPrintable(warnings.join(QLatin1Char('\n'))));
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("appsPage"));
    }

    // Every page as the README's demo tour reaches it, on a site fresh from its seed: from the apps
    // page, the line's codes and taps, then the page and something the operator sees on it.
    void demoTour_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("shows");
        for (const TourStop &stop : demoTourStops())
            QTest::newRow(qPrintable(stop.name)) << stop.steps << stop.route << stop.shows;
    }
    void demoTour()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, route);
        QFETCH(QString, shows);
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        QVERIFY2(signedIn(), qPrintable(where()));
        m_sim.reset();
        const QString failed = m_operator.walk(steps);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY2(waitForPage(route), qPrintable(where()));
        QVERIFY2(shows.isEmpty() || QTest::qWaitFor([&] { return showing(shows); }, kServerMs), qPrintable(where()));
        QTest::qWait(300);
        saveScreenshot(m_app.get(), qPrintable(QStringLiteral("tour-") + route));
        QVERIFY(backHome());
    }
};

STATION_TEST_MAIN(TestShift)
#include "tst_shift.moc"
