// The whole station against a noisy shop floor: every service family answering badly in each way a
// real one does, the broker going away, the log sink misbehaving, a bad download, a refusing printer
// and folders that cannot be written. For every row the operator sees a message that says what
// failed, the station stays usable (the next scan works, nothing left busy, no page stuck), nothing
// it had is lost and it never crashes. The run ends with the figure "N/N rows held".
//
// Then the convergence rows: every multi-step operation, failing once at each step that talks to a
// service (an error answer, and a time-out where the service did the work but its answer came too
// late, and a reset connection after the service did the work), is finished from its page with the
// same button, leaves the site as a run without the fault does, sends as many jobs to the printer
// port, and draws no 409 from the server. Every print step converges too: a queue refusing the job,
// CUPS giving up on a job the printer began, a label printer service answering 500; Try again prints
// what did not come out and nothing twice. The figure: "N/N operations converge".
//
// ctest runs the matrix in three parts side by side (QUILLON_TEST_PART): "broker" (the broker
// stopped, started again, refusing), "converge" (the convergence rows) and "services" (every other
// row: the service families, the log sink, downloads, the printer queue, folders). Run by hand
// without it, the whole matrix runs.
#include "await_task.h"
#include "cups_peer.h"
#include "e2e_site.h"
#include "site_sim.h"
#include "test_broker.h"

#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/data/transition.h"
#include "core/printing/print_job_follower.h"
#include "core/messaging/amqp_client.h"
#include "core/network/paper_trail_client.h"
#include "core/platform/global.h"
#include "core/platform/platform.h"
#include "core/printing/print_journal.h"
#include "core/settings/deployment_config.h"
#include "core/station/network_clients.h"
#include "ui/shell/route_names.h"
#include "core/station/station.h"
#include "core/station/station_upkeep.h"
#include "ui/apps/app_tile.h"
#include "ui/apps/apps_page.h"
#include "ui/login/login_page.h"
#include "ui/operations/update_product_box_page.h"
#include "ui/packing/phantom_box_page.h"
#include "ui/shell/app_style.h"
#include "ui/shell/base_scaffold.h"
#include "ui/shell/busy_overlay.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/page.h"
#include "ui/shipping/shipping_page.h"
#include "ui/shipping/update_ship_group_page.h"
#include "app/quillon_station_app.h"
#include "test_main.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Short enough to keep the run quick, long enough for the simulator's normal answers.
constexpr int kRequestTimeLimitMs = 2000;
constexpr int kSlowerThanTheLimitMs = 5000;
// The upkeep runs every 10 seconds; a pass may start just before the broker is back.
constexpr int kTwoUpkeepTicksMs = 2 * 10000 + 5000;

using ordered_json = nlohmann::ordered_json;

// How a service answers badly; each is laid over one path of the family. (Plain strings: moc
// reads this file too and trips over raw strings.)
struct Fault {
    const char *name;
    const char *keys; // the fault's keys for /_sim/faults, without "path", "server" and "body"
    const char *body; // the answer's body for a fixed status, or nullptr
    bool spoilsBodyOnly = false; // the answer keeps its success status
};
const Fault kFaults[] = {
    {"503 burst longer than the retries", "{\"fail503\":20}", nullptr},
    {"500 with a body", "{\"status\":500}", "{\"message\":\"Database is down\",\"errors\":[{\"code\":\"E_DB\"}]}"},
    {"401", "{\"status\":401}", "{\"message\":\"Token expired\"}"},
    {"404 with a body", "{\"status\":404}", "{\"errorMessage\":\"Nothing here\"}"},
    {"malformed JSON", "{\"malformed\":true}", nullptr, true},
    {"body cut short", "{\"cut\":true}", nullptr, true},
    {"slower than the request time limit", "{\"latencyMs\":5000}", nullptr},
    {"connection reset", "{\"reset\":true}", nullptr},
};

QPushButton *shownButtonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

/// The part of the matrix a test function's rows belong to.
QString partOf(const QString &function)
{
    if (function.startsWith(QLatin1String("broker")))
        return QStringLiteral("broker");
    if (function == QLatin1String("operationsConverge") || function == QLatin1String("printsConverge"))
        return QStringLiteral("converge");
    return QStringLiteral("services");
}

/// Whether the running test function's rows are this run's to check.
bool inThisPart()
{
    const QString part = qEnvironmentVariable("QUILLON_TEST_PART");
    return part.isEmpty() || partOf(QString::fromLatin1(QTest::currentTestFunction())) == part;
}

} // namespace

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private:
    SiteSim m_sim;
    QString m_problem;
    QTemporaryDir m_home;
    Station m_station{DeploymentConfig{}};
    std::unique_ptr<QuillonStationApp> m_app;
    int m_rows = 0;
    int m_held = 0;
    int m_convergenceRows = 0;
    int m_converged = 0;
    /// What each operation leaves on the site when nothing fails, and the jobs it sends to the
    /// printer port.
    QHash<QString, ordered_json> m_cleanState;
    QHash<QString, qsizetype> m_cleanPrintJobs;
    /// The routes shown since the operator's try after a fault began (empty before it).
    std::optional<QStringList> m_routesSinceRetry;
    /// Jobs the station has handed to a printer so far.
    int m_printJobsSent = 0;

    Navigator *navigator() const { return m_app->navigator(); }
    LoginPage *loginPage() const { return m_app->findChild<LoginPage *>(); }
    StationUpkeep &upkeep() const { return m_app->upkeep(); }
    AppSettings &settings() { return m_station.appSettings(); }
    AppsPage *appsPage() const { return m_app->findChild<AppsPage *>(); }
    OverlayHost *overlays() const { return OverlayHost::forWidget(m_app.get()); }
    QString programsFolder() const { return m_home.filePath(QStringLiteral("quillon-stations")); }

    void addFault(const QString &path, const char *server, const Fault &kind, const QString &method = {})
    {
        ordered_json fault = ordered_json::parse(kind.keys);
        fault["path"] = path.toStdString();
        fault["server"] = server;
        if (!method.isEmpty())
            fault["method"] = method.toStdString();
        if (kind.body)
            fault["body"] = kind.body;
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/faults"), fault, &status);
        QCOMPARE(status, 200);
    }

    void signIn()
    {
        ordered_json body{{"appCode", upkeep().appCode().toStdString()}, {"email", E2eSite::operatorEmail.toStdString()}};
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/approve"), body, &status);
        QCOMPARE(status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), QStringLiteral("appsPage"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!appsPage()->isLoading(), 20000);
    }

    /// What an operator's scanner types: the code and Return, delivered where the keyboard focus
    /// is (a button tapped last may hold it), else to the page in front.
    void scan(const QString &code)
    {
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != m_app.get())
            target = navigator()->currentPage();
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }

    void tap(QWidget *button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    /// Dialogs tapped away and the banner queue run through, so the next message is the row's own.
    void clearMessages()
    {
        while (DialogFrame *dialog = overlays()->topDialog())
            dialog->finish(false);
        QTimer *bannerTimer = overlays()->findChild<QTimer *>();
        for (int i = 0; i < 50 && (!overlays()->visibleBannerText().isEmpty() || overlays()->queuedBanners() > 0); ++i) {
            bannerTimer->start(0);
            QTest::qWait(5);
        }
        QTRY_VERIFY(overlays()->visibleBannerText().isEmpty());
    }

    /// No print job is under way: the print system has given each it follows its outcome, and its
    /// confirmation banner is queued by then. (A label the label printer service took with an
    /// answer nobody can read stays "sent": nothing follows it.)
    bool noPrintUnderWay() { return m_station.printJobFollower().followedJobs() == 0; }
    /// The jobs sent since `sentBefore` (one at least) have their outcome, and its confirmation is off
    /// the screen: it would otherwise be the first message of the next row.
    void awaitPrintConfirmations(int sentBefore)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_printJobsSent > sentBefore, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(noPrintUnderWay(), 30000);
        clearMessages();
    }

    /// The first message the operator is shown from now on (a dialog's text or a banner), or "".
    QString messageShown(int timeoutMs = 20000)
    {
        QString shown;
        [[maybe_unused]] const bool appeared = QTest::qWaitFor([&] { return overlays()->openDialogs() > 0 || !overlays()->visibleBannerText().isEmpty(); },
                        timeoutMs);
        if (DialogFrame *dialog = overlays()->topDialog()) {
            QStringList texts;
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                texts << label->text();
            shown = texts.join(QLatin1Char(' '));
            // Tapped away as the operator does.
            if (QPushButton *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton")); ok && ok->isVisible())
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                dialog->finish(false);
        } else {
            shown = overlays()->visibleBannerText();
        }
        return shown;
    }

    /// Nothing busy is left behind anywhere in the window.
    void verifyNothingBusy()
    {
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const Page *page : m_app->findChildren<Page *>()) {
                    if (page->isVisible() && page->isLoading())
                        return false;
                }
                return true;
            }(),
            kSlowerThanTheLimitMs + 5000);
        for (const BusyOverlay *overlay : m_app->findChildren<BusyOverlay *>())
            QVERIFY2(!overlay->isVisible(), "a busy overlay was left on screen");
    }

    /// Back to the apps page the way the operator goes back, then the next scan must work.
    void verifyNextScanWorks()
    {
        clearMessages();
        for (int i = 0; i < 6 && navigator()->currentRoute() != QLatin1String("appsPage"); ++i)
            navigator()->pop();
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("appsPage"));
        scan(QStringLiteral("SG30001"));
        if (!QTest::qWaitFor([this] { return navigator()->currentRoute() == QLatin1String("binInfoPage"); }, 20000)) {
            // What the site last heard from the station, and what it was told to do, say why.
            const nlohmann::ordered_json requests = m_sim.request("GET", QStringLiteral("/_sim/requests"));
            for (std::size_t i = requests.size() > 15 ? requests.size() - 15 : 0; i < requests.size(); ++i)
                qInfo().noquote() << "site heard:" << QString::fromStdString(requests[i].dump());
            qInfo().noquote() << "faults:" << QString::fromStdString(m_sim.request("GET", QStringLiteral("/_sim/faults")).dump());
            qInfo().noquote() << "worker threads busy:" << QThreadPool::globalInstance()->activeThreadCount() << "of"
                              << QThreadPool::globalInstance()->maxThreadCount();
            const QStringList logged = m_sim.logLines();
            for (qsizetype i = std::max<qsizetype>(0, logged.size() - 40); i < logged.size(); ++i)
                qInfo().noquote() << "station logged:" << logged.at(i);
            QFAIL(qPrintable(QStringLiteral("the scan of SG30001 stayed on %1").arg(where())));
        }
        verifyNothingBusy();
        navigator()->pop();
        QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("appsPage"));
    }

    void tick()
    {
        QSignalSpy checked(&upkeep(), &StationUpkeep::listenerChecked);
        upkeep().tick();
        QVERIFY(checked.wait(30000));
    }

    void sendPhonePrintJob(const QString &printer, const QByteArray &label)
    {
        const ordered_json job{{"appId", settings().appId.toStdString()},
                               {"printer", printer.toStdString()},
                               {"dataFormat", "zpl"},
                               {"data", label.toBase64().toStdString()}};
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/printing"), {{"location", "LV"}, {"printingData", job}}, &status);
        QCOMPARE(status, 200);
    }

    /// A read-only file system over `folder` for the rest of the row; "" or why there is none.
    QString mountReadOnly(const QString &folder)
    {
        QDir().mkpath(folder);
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("ro,size=1m"), QStringLiteral("tmpfs"), folder});
        if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
            return QStringLiteral("cannot mount a read-only file system on %1 (the row needs root): %2")
                .arg(folder, QString::fromLocal8Bit(mount.readAllStandardError()));
        return {};
    }
    static void unmount(const QString &folder)
    {
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder});
    }

    AppTile *tile(const QString &name) const
    {
        for (AppTile *candidate : appsPage()->findChildren<AppTile *>(QStringLiteral("appTile"))) {
            if (candidate->app().name == name)
                return candidate;
        }
        return nullptr;
    }

    // One operation per service family, started from the apps page as an operator starts it.
    struct Family {
        QString path;
        const char *server = "services";
        std::function<void(TestFaultMatrix &)> start;
        /// Words the message must hold to say what failed (any one of them).
        QStringList names;
        /// What the operator is told when the service took the request but its answer's body is
        /// spoilt, for a service whose answer body the station does not read; "" when it reads it.
        QString successDespiteTheBody = {};
    };
    static const QHash<QString, Family> &families()
    {
        static const QHash<QString, Family> table = {
            {"order management",
             {"/quillon/lv/api/ship-groups", "services",
              [](TestFaultMatrix &t) { t.tap(shownButtonWithText(t.appsPage(), QStringLiteral("Shipping"))); },
              {"ship group", "/quillon/lv"}}},
            {"identity",
             {"/wexley/api/appcode/authenticate", "services",
              // Another device's sign-in code: anything longer than an entity code.
              [](TestFaultMatrix &t) { t.scan(QStringLiteral("eyJ") + QString(240, QLatin1Char('x'))); },
              {"Auth failed"}}},
            {"Dravo",
             {"/dravo", "services",
              [](TestFaultMatrix &t) {
                  t.tap(t.tile(QStringLiteral("PressProxy"))->findChild<QPushButton *>(QStringLiteral("settingsButton")));
              },
              {"machine", "/dravo"}}},
            {"Kelvane",
             {"/kelvane", "services",
              [](TestFaultMatrix &t) { t.tap(shownButtonWithText(t.appsPage(), QStringLiteral("Tables"))); },
              {"table", "/kelvane"}}},
            {"Varrick",
             {"/varrick", "services",
              [](TestFaultMatrix &t) {
                  t.openByTap(shownButtonWithText(t.appsPage(), QStringLiteral("Labels")), QStringLiteral("labelsMenuPage"));
                  t.tapButton(QStringLiteral("assignTagsButton"));
                  t.scanOnTheScannerPage(QStringLiteral("700001"));
              },
              {"sheet", "/varrick"}}},
            {"Sableway",
             {"/sableway", "services",
              [](TestFaultMatrix &t) {
                  // A label fetch that failed leaves the group's label step started, as on the floor;
                  // the supervisor's abort puts it back for the next row.
                  try {
                      const Transition abort{QStringLiteral("SG30003"), WorkflowAction::ship_label,
                                             TransitionEvent::abort, PaperSide::notSet};
                      awaitTask(t.m_station.networkClients().shipGroupsApi().requestTransition(abort));
                  } catch (const std::exception &) {
                      // Not started yet.
                  }
                  t.openByScan(QStringLiteral("SG30003"), QStringLiteral("shippingMenuPage"));
                  t.tapButton(QStringLiteral("printShippingLabelButton"));
              },
              {"shipping label", "/sableway"}}},
            {"S3",
             {"/quillon-stations/linux/apps/Scanner", "s3",
              [](TestFaultMatrix &t) {
                  t.tap(t.tile(QStringLiteral("Scanner"))->findChild<QPushButton *>(QStringLiteral("installButton")));
              },
              {"Scanner"}}},
            {"label printer endpoint",
             {"/label-printer", "services",
              [](TestFaultMatrix &t) {
                  // Where a ZPL job from the printing menu lands.
                  [[maybe_unused]] auto printing =
                      t.navigator()->push(Routes::printingZplPage, QStringLiteral("^XA^FO40,40^FDFault row^FS^XZ"));
                  QTRY_COMPARE(t.navigator()->currentRoute(), QStringLiteral("printingZplPage"));
                  QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<Page *>(t.navigator()->currentPage())->isLoading(), 20000);
                  QPushButton *print = nullptr;
                  for (QPushButton *button : t.navigator()->currentPage()->findChildren<QPushButton *>()) {
                      if (button->text().startsWith(QLatin1String("Print on ")))
                          print = button;
                  }
                  t.tap(print);
              },
              {"print", "/label-printer"},
              // The endpoint's 200 is the printer taking the label; its body is not read.
              QStringLiteral("Label was sent to print queue")}},
        };
        return table;
    }

    // A multi-step operation as the operator runs it from its page.
    using Act = std::function<void(TestFaultMatrix &)>;
    struct Operation {
        /// From the apps page to the operation's page.
        Act open;
        /// What the operator does to run the operation: the try the fault hits.
        Act first;
        /// What the operator does to finish after a failure: the same button again, and whatever it
        /// asks for (scans, a confirmation).
        Act retry;
        /// The operator sees the operation finished.
        std::function<bool(TestFaultMatrix &)> finished;
        /// What the operation leaves on the site, as /_sim/state shows it.
        std::function<ordered_json(TestFaultMatrix &)> left;
        /// Without a fault, `first` leaves the operator on the way (the bin to scan): `retry` goes on.
        bool firstStopsHalfway = false;
        /// A finished run sends a job to the station's own printer: its confirmation comes once CUPS
        /// has printed it, seconds after the operation finished.
        bool printsOnTheStationPrinter = false;
        /// After a try whose answer was lost the page shows what went through, so it may look
        /// finished although the operator was told the try failed.
        bool showsWhatWentThrough = false;
        /// Where the page tells of the failure when it shows no message (a row's own line); by
        /// default the first message shown.
        std::function<QString(TestFaultMatrix &)> failureShown = {};
    };
    static Act tapping(const QString &button)
    {
        return [button](TestFaultMatrix &t) { t.tapButton(button); };
    }
    static std::function<bool(TestFaultMatrix &)> onRoute(const QString &route)
    {
        return [route](TestFaultMatrix &t) { return t.navigator()->currentRoute() == route; };
    }
    /// What was made reached the printing pages (the menu hands a document on to its own page). A
    /// label the menu prints at once leaves them again within moments: after a fault, a printing page
    /// shown at any time since the try counts.
    static bool printing(TestFaultMatrix &t)
    {
        const auto isPrinting = [](const QString &route) { return route.startsWith(QLatin1String("printing")); };
        return isPrinting(t.navigator()->currentRoute())
               || (t.m_routesSinceRetry && std::any_of(t.m_routesSinceRetry->cbegin(), t.m_routesSinceRetry->cend(), isPrinting));
    }
    /// The record of that family with that id (or barcode, or box barcode), without its times and
    /// the ids the site numbers.
    static std::function<ordered_json(TestFaultMatrix &)> record(const QString &family, const QString &id)
    {
        return [family, id](TestFaultMatrix &t) { return t.siteRecord(family, id); };
    }
    PrintJournalEntry::State journalState(int entryId)
    {
        const std::optional<PrintJournalEntry> entry = m_station.printJournal().entry(entryId);
        return entry ? entry->state : PrintJournalEntry::State::Sent;
    }
    /// Runs one of CUPS's commands (cupsreject, cupsaccept, cancel) on the private server.
    static bool queueCommand(const QString &command, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString inSbin = QStringLiteral("/usr/sbin/") + command;
        process.start(QFile::exists(inSbin) ? inSbin : command, arguments);
        const bool done = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!done)
            qInfo().noquote() << command << arguments << process.readAll();
        return done;
    }
    /// The banners run through until the one with "Try again" shows, and its button is pressed.
    void tapTryAgain()
    {
        QTimer *bannerTimer = overlays()->findChild<QTimer *>();
        QPushButton *tryAgain = nullptr;
        const auto findIt = [&] {
            tryAgain = nullptr;
            for (QPushButton *button : m_app->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Try again") && button->isVisible())
                    tryAgain = button;
            }
            return tryAgain != nullptr;
        };
        for (int i = 0; i < 200 && !findIt(); ++i) {
            if (!overlays()->visibleBannerText().isEmpty())
                bannerTimer->start(0);
            QTest::qWait(50);
        }
        QVERIFY2(tryAgain, "no banner offered Try again");
        tap(tryAgain);
    }
    /// Several records, as `record` gives each.
    static std::function<ordered_json(TestFaultMatrix &)> records(QList<std::pair<QString, QString>> wanted)
    {
        return [wanted](TestFaultMatrix &t) {
            ordered_json all = ordered_json::array();
            for (const auto &[family, id] : wanted)
                all.push_back(t.siteRecord(family, id));
            return all;
        };
    }
    QString uvFolder() const { return m_home.filePath(QStringLiteral("uv-converge")); }
    /// Taps OK on the confirmation the page asks for.
    void confirm()
    {
        QTRY_VERIFY_WITH_TIMEOUT(overlays()->topDialog(), 20000);
        overlays()->topDialog()->finish(true);
    }
    static const QHash<QString, Operation> &operations()
    {
        // Both boxes of SG30002 from the scanner page; the last one moves the group on.
        const Act binOut = [](TestFaultMatrix &t) {
            t.tapButton(QStringLiteral("scanBoxesButton"));
            for (const QString &box : {QStringLiteral("P7"), QStringLiteral("Q9")})
                t.scanOnTheScannerPage(box);
        };
        const Act scanTheBin22 = [](TestFaultMatrix &t) {
            t.tapButton(QStringLiteral("scanBinButton"));
            t.scanOnTheScannerPage(QStringLiteral("A22"));
        };
        const Act openShipGroupUpdate = [](TestFaultMatrix &t) {
            t.openByScan(QStringLiteral("SG30003"), QStringLiteral("shippingMenuPage"));
            t.openByTap(t.button(QStringLiteral("updateShipGroupButton")), QStringLiteral("updateShipGroupPage"));
        };
        const Act scanTheBin = [](TestFaultMatrix &t) {
            t.tapButton(QStringLiteral("scanBinButton"));
            t.scanOnTheScannerPage(QStringLiteral("A12"));
        };
        // Two sheets of S tags: the type scanned, the count chosen.
        const Act printTwoSheetsOfS = [](TestFaultMatrix &t) {
            t.tapButton(QStringLiteral("printBoxTagsButton"));
            t.scanOnTheScannerPage(QStringLiteral("S"));
            QTRY_COMPARE_WITH_TIMEOUT(t.navigator()->currentRoute(), QStringLiteral("chooseSheetsCountPage"), 20000);
            t.navigator()->currentPage()->findChild<QSpinBox *>(QStringLiteral("sheetsCount"))->setValue(2);
            t.tapButton(QStringLiteral("printTagsButton"));
        };
        const Act separateShipBox = [](TestFaultMatrix &t) {
            t.tapButton(QStringLiteral("separateShipBoxButton"));
            t.scanOnTheScannerPage(QStringLiteral("TG70000118"));
            t.confirm();
        };
        const Act changeProductBox = [](TestFaultMatrix &t) {
            t.tapButton(QStringLiteral("changeBoxButton"));
            t.scanOnTheScannerPage(QStringLiteral("TG70000117"));
            t.confirm();
        };
        // L-1 and L-3 of the phantom box L, both ready for binning in A22, on one bin-in page.
        const Act binInTwoBoxes = [](TestFaultMatrix &t) {
            QList<ProductBox> boxes;
            for (const QString &barcode : {QStringLiteral("L-1"), QStringLiteral("L-3")})
                boxes << awaitTask(t.m_station.networkClients().productBoxesApi().fetchProductBox(barcode));
            [[maybe_unused]] auto binning = t.navigator()->push(Routes::binningInPage, QVariant::fromValue(boxes));
            QTRY_COMPARE_WITH_TIMEOUT(t.navigator()->currentRoute(), QStringLiteral("binningInPage"), 20000);
        };
        const Act addToThePhantomBox = [](TestFaultMatrix &t) {
            t.tapButton(QStringLiteral("addProductBoxButton"));
            t.scanOnTheScannerPage(QStringLiteral("TG70000102"));
        };
        const Act changeShipBox = [](TestFaultMatrix &t) {
            t.tapButton(QStringLiteral("changeBoxButton"));
            t.scanOnTheScannerPage(QStringLiteral("TG70000115"));
            t.confirm();
        };
        const Act addProductBoxToTheGroup = [](TestFaultMatrix &t) {
            t.tapButton(QStringLiteral("addProductBoxButton"));
            t.scanOnTheScannerPage(QStringLiteral("P7-3"));
            t.confirm();
        };
        const Act updateWeight = [](TestFaultMatrix &t) {
            t.navigator()->currentPage()->findChild<QDoubleSpinBox *>(QStringLiteral("weightField"))->setValue(12.25);
            t.tapButton(QStringLiteral("updateWeightButton"));
            t.confirm();
        };
        static const QHash<QString, Operation> table = {
            {"shipping label",
             {[](TestFaultMatrix &t) { t.openByScan(QStringLiteral("SG30003"), QStringLiteral("shippingMenuPage")); },
              tapping(QStringLiteral("printShippingLabelButton")), tapping(QStringLiteral("printShippingLabelButton")),
              printing, record(QStringLiteral("shipGroups"), QStringLiteral("SG30003")), false, true}},
            {"packing list of a bin",
             {[](TestFaultMatrix &t) { t.openByScan(QStringLiteral("A14"), QStringLiteral("binInfoPage")); },
              tapping(QStringLiteral("printPackingListButton")), tapping(QStringLiteral("printPackingListButton")),
              printing, record(QStringLiteral("shipGroups"), QStringLiteral("SG30006")), false, true}},
            {"bin out",
             {[](TestFaultMatrix &t) { t.openByScan(QStringLiteral("SG30002"), QStringLiteral("binningOutPage")); },
              binOut, tapping(QStringLiteral("scanBoxesButton")), onRoute(QStringLiteral("singleOperationPage")),
              record(QStringLiteral("shipGroups"), QStringLiteral("SG30002"))}},
            {"product item box",
             {[](TestFaultMatrix &t) {
                  t.openByScan(QStringLiteral("PT-A"), QStringLiteral("packerTableInfoPage"));
                  // Lot lot-a1: order 5010, item 1, box type S.
                  t.openByTap(t.buttonNamed(QStringLiteral("tableLot"), QStringLiteral("1. S  QTY:")),
                              QStringLiteral("packerItemInfoPage"));
              },
              [](TestFaultMatrix &t) {
                  t.tapButton(QStringLiteral("scanBoxButton"));
                  t.scanOnTheScannerPage(QStringLiteral("TG70000101"));
              },
              [](TestFaultMatrix &t) {
                  // A box the failed try made is found and finished; otherwise the tag is scanned again.
                  t.tapButton(QStringLiteral("scanBoxButton"));
                  QTRY_VERIFY_WITH_TIMEOUT(t.navigator()->currentRoute() == QLatin1String("scannerPage")
                                               || t.navigator()->currentRoute() == QLatin1String("singleOperationPage"),
                                           20000);
                  if (t.navigator()->currentRoute() == QLatin1String("scannerPage"))
                      t.scan(QStringLiteral("TG70000101"));
              },
              onRoute(QStringLiteral("singleOperationPage")), record(QStringLiteral("productBoxes"), QStringLiteral("TG70000101"))}},
            {"progress actions",
             {[](TestFaultMatrix &t) { t.openByScan(QStringLiteral("10001"), QStringLiteral("singleOperationPage")); },
              tapping(QStringLiteral("progressActionsButton")), tapping(QStringLiteral("progressActionsButton")),
              onRoute(QStringLiteral("pressSheetBoxingPage")), record(QStringLiteral("pressSheets"), QStringLiteral("10001"))}},
            {"bin in",
             {[](TestFaultMatrix &t) { t.openByScan(QStringLiteral("PB20001"), QStringLiteral("singleOperationPage")); },
              [](TestFaultMatrix &t) {
                  t.openByTap(t.buttonNamed(QStringLiteral("workflowStep"), QStringLiteral("binning A12")),
                              QStringLiteral("binningInPage"));
              },
              scanTheBin, onRoute(QStringLiteral("binInfoPage")), record(QStringLiteral("productBoxes"), QStringLiteral("PB20001")),
              true}},
            {"tag sheets",
             {[](TestFaultMatrix &t) {
                  t.openByTap(shownButtonWithText(t.appsPage(), QStringLiteral("Labels")), QStringLiteral("labelsMenuPage"));
              },
              printTwoSheetsOfS,
              [printTwoSheetsOfS](TestFaultMatrix &t) {
                  // The operator leaves the labels menu and comes back: the sheets made are the session's.
                  t.backToTheAppsPage();
                  t.openByTap(shownButtonWithText(t.appsPage(), QStringLiteral("Labels")), QStringLiteral("labelsMenuPage"));
                  printTwoSheetsOfS(t);
              },
              printing,
              [](TestFaultMatrix &t) {
                  // Each sheet by the types its tags are bound to; the site numbers the sheets.
                  QStringList sheets;
                  // The answer held here: a loop over a member of the temporary would outlive it.
                  const ordered_json state = t.m_sim.request("GET", QStringLiteral("/_sim/state"));
                  for (const ordered_json &sheet : state.value("side", ordered_json::object()).value("tagSheets", ordered_json::array())) {
                      QStringList types;
                      for (const ordered_json &tag : sheet.value("tags", ordered_json::array()))
                          types << QString::fromStdString(tag.value("boxType", std::string()));
                      for (const ordered_json &type : sheet.value("boxTypes", ordered_json::object()))
                          types << QString::fromStdString(type.is_string() ? type.get<std::string>() : std::string());
                      types.removeDuplicates();
                      types.sort();
                      sheets << types.join(QLatin1Char('+'));
                  }
                  sheets.sort();
                  return ordered_json(sheets.join(QLatin1Char(',')).toStdString());
              }}},
            {"separate ship box",
             {[](TestFaultMatrix &t) { t.openByScan(QStringLiteral("SG30003"), QStringLiteral("shippingMenuPage")); },
              separateShipBox, separateShipBox,
              [](TestFaultMatrix &t) {
                  const auto *page = qobject_cast<ShippingPage *>(t.navigator()->currentPage());
                  return page && page->group().barcode == QLatin1String("TG70000118");
              },
              record(QStringLiteral("shipGroups"), QStringLiteral("TG70000118"))}},
            {"product box change",
             {[](TestFaultMatrix &t) {
                  t.openByScan(QStringLiteral("PB20012"), QStringLiteral("singleOperationPage"));
                  t.openByTap(t.button(QStringLiteral("updateButton")), QStringLiteral("updateProductBoxPage"));
              },
              changeProductBox, changeProductBox,
              [](TestFaultMatrix &t) {
                  const auto *page = qobject_cast<UpdateProductBoxPage *>(t.navigator()->currentPage());
                  return page && page->box().barcode == QLatin1String("TG70000117");
              },
              record(QStringLiteral("productBoxes"), QStringLiteral("TG70000117"))}},
            {"ship box weight",
             {[](TestFaultMatrix &t) {
                  t.openByScan(QStringLiteral("SG30003"), QStringLiteral("shippingMenuPage"));
                  t.openByTap(t.button(QStringLiteral("updateShipGroupButton")),
                              QStringLiteral("updateShipGroupPage"));
              },
              updateWeight, updateWeight,
              [](TestFaultMatrix &t) {
                  const auto *page = qobject_cast<UpdateShipGroupPage *>(t.navigator()->currentPage());
                  return page && !page->isLoading() && page->group().weight == 12.25;
              },
              record(QStringLiteral("shipGroups"), QStringLiteral("SG30003"))}},
            {"bin in, two boxes",
             {[](TestFaultMatrix &) {}, binInTwoBoxes, scanTheBin22, onRoute(QStringLiteral("binInfoPage")),
              records({{"productBoxes", "L-1"}, {"productBoxes", "L-3"}}), true}},
            {"bin in, Cancel",
             {[](TestFaultMatrix &) {}, binInTwoBoxes, tapping(QStringLiteral("cancelBinningButton")),
              onRoute(QStringLiteral("appsPage")), records({{"productBoxes", "L-1"}, {"productBoxes", "L-3"}}), true}},
            {"phantom move",
             {[](TestFaultMatrix &t) { t.openByScan(QStringLiteral("L"), QStringLiteral("phantomBoxPage")); },
              addToThePhantomBox, addToThePhantomBox,
              [](TestFaultMatrix &t) {
                  const auto *page = qobject_cast<PhantomBoxPage *>(t.navigator()->currentPage());
                  return page && !page->isLoading()
                         && std::any_of(page->boxes().cbegin(), page->boxes().cend(), [](const ProductBox &box) {
                                return box.order == 5010 && box.orderItem == 2 && box.barcode.startsWith(QLatin1String("L-"));
                            });
              },
              [](TestFaultMatrix &t) {
                  // The boxes of the physical box L, and the box moved in, whatever it is called now.
                  ordered_json boxes = ordered_json::array();
                  const ordered_json state = t.m_sim.request("GET", QStringLiteral("/_sim/state"));
                  for (const ordered_json &box : state["site"]["productBoxes"]) {
                      const std::string barcode = box.value("barcode", std::string());
                      if (barcode.rfind("L-", 0) == 0 || barcode == "TG70000102")
                          boxes.push_back({{"barcode", barcode}, {"order", box.value("order", 0)},
                                           {"order_item", box.value("order_item", 0)},
                                           {"product_box_type", box.value("product_box_type", std::string())}});
                  }
                  return boxes;
              },
              false, false, true}},
            {"ship box change",
             {openShipGroupUpdate, changeShipBox, changeShipBox,
              [](TestFaultMatrix &t) {
                  const auto *page = qobject_cast<UpdateShipGroupPage *>(t.navigator()->currentPage());
                  return page && !page->isLoading() && page->group().barcode == QLatin1String("TG70000115");
              },
              record(QStringLiteral("shipGroups"), QStringLiteral("SG30003"))}},
            {"product box into a ship group",
             {[](TestFaultMatrix &t) {
                  const ShipGroup group =
                      awaitTask(t.m_station.networkClients().shipGroupsApi().fetchShipGroup(QStringLiteral("SB30002")));
                  [[maybe_unused]] auto updating = t.navigator()->push(Routes::updateShipGroupPage, QVariant::fromValue(group));
                  t.waitForPage(QStringLiteral("updateShipGroupPage"));
              },
              addProductBoxToTheGroup, addProductBoxToTheGroup,
              [](TestFaultMatrix &t) {
                  const auto *page = qobject_cast<UpdateShipGroupPage *>(t.navigator()->currentPage());
                  return page && !page->isLoading()
                         && std::any_of(page->group().items.cbegin(), page->group().items.cend(),
                                        [](const ShipGroupItem &item) { return item.referenceId == QLatin1String("P7-3"); });
              },
              record(QStringLiteral("shipGroups"), QStringLiteral("SG30002"))}},
            {"bin out, stop transitions",
             {[](TestFaultMatrix &t) {
                  // SG30006 on the bench: its one box in binning, the group's ship boxing begun.
                  ProductBoxesApi &boxes = t.m_station.networkClients().productBoxesApi();
                  for (const TransitionEvent event : {TransitionEvent::request, TransitionEvent::start})
                      awaitTask(boxes.requestTransition(
                          Transition{QStringLiteral("PB20007"), WorkflowAction::binning, event, PaperSide::notSet}));
                  awaitTask(t.m_station.networkClients().shipGroupsApi().requestTransition(
                      Transition{QStringLiteral("SG30006"), WorkflowAction::ship_boxing, TransitionEvent::start, PaperSide::notSet}));
                  t.openByScan(QStringLiteral("SG30006"), QStringLiteral("binningOutPage"));
              },
              [](TestFaultMatrix &t) {
                  t.tapButton(QStringLiteral("scanBoxesButton"));
                  t.scanOnTheScannerPage(QStringLiteral("PB20007"));
              },
              tapping(QStringLiteral("scanBoxesButton")), onRoute(QStringLiteral("singleOperationPage")),
              records({{"shipGroups", "SG30006"}, {"productBoxes", "PB20007"}})}},
            {"UV download",
             {[](TestFaultMatrix &t) {
                  // The downloads begin as the page opens: the fault is laid before that.
                  QDir(t.uvFolder()).removeRecursively();
                  QDir().mkpath(t.uvFolder());
                  Global::saveUvFilesPath(t.uvFolder(), 12, 18);
              },
              [](TestFaultMatrix &t) { t.openByScan(QStringLiteral("10003"), QStringLiteral("uvCoaterPage")); },
              [](TestFaultMatrix &t) {
                  t.waitForPage(QStringLiteral("uvCoaterPage"));
                  t.tap(t.buttonNamed(QStringLiteral("uvSheet"), QStringLiteral("10003")));
              },
              [](TestFaultMatrix &t) {
                  return QDir(t.uvFolder()).entryList(QDir::Files).size() == 3
                         && t.navigator()->currentRoute() == QLatin1String("uvCoaterPage");
              },
              [](TestFaultMatrix &t) {
                  // The files by name and size: the server's, whole.
                  ordered_json files = ordered_json::object();
                  for (const QFileInfo &file : QDir(t.uvFolder()).entryInfoList(QDir::Files, QDir::Name))
                      files[file.fileName().toStdString()] = file.size();
                  return files;
              },
              false, false, false,
              [](TestFaultMatrix &t) {
                  // The sheet's row says why its front file is missing.
                  QString line;
                  [[maybe_unused]] const bool failed = QTest::qWaitFor(
                      [&] {
                          QPushButton *row = t.buttonNamed(QStringLiteral("uvSheet"), QStringLiteral("10003"));
                          const QLabel *front = row ? row->findChild<QLabel *>(QStringLiteral("uvFrontFile")) : nullptr;
                          line = front ? front->text() : QString();
                          return line.contains(QLatin1String("failed"));
                      },
                      20000);
                  return line;
              }}},
        };
        return table;
    }
    // Each step of an operation that talks to a service: where a fault hits it.
    struct Step {
        const char *operation;
        const char *step;
        const char *path;
        /// Also a late answer and a reset connection (the service did the work): not where the
        /// station cannot find out what the service did.
        bool lateAnswer;
        /// Only requests of this method meet the fault ("PATCH"); all when null (left out).
        const char *method;
    };
    static constexpr Step kSteps[] = {
        {"shipping label", "label step start", "/quillon/lv/api/ship-groups/SG30003/transition", true, nullptr},
        {"shipping label", "label fetch", "/sableway/api/v1/shipping/order/5052/labels", true, nullptr},
        {"packing list of a bin", "ship boxing start", "/quillon/lv/api/ship-groups/SG30006/transition", true, nullptr},
        {"packing list of a bin", "packing list fetch", "/quillon/lv/api/ship-groups/SB30006/labels", true, nullptr},
        {"bin out", "ship group update", "/quillon/lv/api/ship-groups/SG30002/update", true, nullptr},
        {"product item box", "box creation", "/quillon/lv/api/press-sheets/10011/create-product-box", true, nullptr},
        {"progress actions", "step transition", "/quillon/lv/api/press-sheets/10001/transition", true, nullptr},
        {"bin in", "binning start", "/quillon/lv/api/product-boxes/PB20001/transition", true, nullptr},
        {"bin in", "bin fetch", "/quillon/lv/api/bins/A12", true, nullptr},
        // The tag service lists no sheets: one it made without an answer cannot be found again.
        {"tag sheets", "sheet creation", "/varrick/api/v1/LV/CreateSheet", false, nullptr},
        {"tag sheets", "binding to the type", "/varrick/api/v1/LV/assignBoxType/", true, nullptr},
        {"tag sheets", "reading the bound sheet", "/varrick/api/v1/LV/PressSheet/", true, nullptr},
        {"separate ship box", "ship group creation", "/quillon/lv/api/ship-groups/create", true, nullptr},
        {"product box change", "box update", "/quillon/lv/api/product-boxes/PB20012", true, nullptr},
        {"ship box weight", "ship group update", "/quillon/lv/api/ship-groups/SG30003/update", true, nullptr},
        // The second of the two sheets fails; the first is bound and ready to print.
        {"tag sheets", "reading one of two bound sheets", "/varrick/api/v1/LV/PressSheet/790002", true, nullptr},
        {"bin in, two boxes", "binning start of the second box", "/quillon/lv/api/product-boxes/L-3/transition", true, nullptr},
        {"bin in, Cancel", "binning start of the second box", "/quillon/lv/api/product-boxes/L-3/transition", true, nullptr},
        {"phantom move", "barcode change", "/quillon/lv/api/product-boxes/TG70000102", true, "PATCH"},
        {"ship box change", "ship group update", "/quillon/lv/api/ship-groups/SG30003/update", true, nullptr},
        {"product box into a ship group", "ship group update", "/quillon/lv/api/ship-groups/SG30002/update", true, nullptr},
        {"bin out, stop transitions", "binning stop", "/quillon/lv/api/product-boxes/PB20007/transition", true, nullptr},
        {"bin out, stop transitions", "ship group read", "/quillon/lv/api/ship-groups/SB30006", true, nullptr},
        {"UV download", "front file", "/files/uv/10003_uv_front.pdf", true, nullptr},
    };

    void openByScan(const QString &code, const QString &route)
    {
        scan(code);
        waitForPage(route);
    }
    void openByTap(QWidget *button, const QString &route)
    {
        tap(button);
        waitForPage(route);
    }
    /// The route in front and done loading.
    void waitForPage(const QString &route)
    {
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), route, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<Page *>(navigator()->currentPage())->isLoading(), 20000);
    }
    QPushButton *button(const QString &name) const
    {
        return navigator()->currentPage()->findChild<QPushButton *>(name);
    }
    void tapButton(const QString &name) { tap(button(name)); }
    /// Where the operator stands: the route and what the banner says.
    QString where() const
    {
        return navigator()->currentRoute() + QStringLiteral(": ") + overlays()->visibleBannerText();
    }
    void scanOnTheScannerPage(const QString &code)
    {
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), QStringLiteral("scannerPage"), 20000);
        scan(code);
    }
    /// The page's button of that object name that reads so at the start: its accessible name, or one
    /// of its lines.
    QPushButton *buttonNamed(const QString &objectName, const QString &start) const
    {
        for (QPushButton *button : navigator()->currentPage()->findChildren<QPushButton *>(objectName)) {
            if (button->accessibleName().startsWith(start))
                return button;
            for (const QLabel *line : button->findChildren<QLabel *>())
                if (line->text().startsWith(start))
                    return button;
        }
        return nullptr;
    }
    /// A record of a family as the site holds it, by its id, barcode or box barcode, without its
    /// times (the seed's are those of the last reset) and the id of a record the site made (it numbers
    /// them on).
    ordered_json siteRecord(const QString &family, const QString &id)
    {
        const ordered_json state = m_sim.request("GET", QStringLiteral("/_sim/state"));
        for (ordered_json record : state["site"][family.toStdString()]) {
            const auto named = [&](const char *key) {
                const ordered_json value = record.value(key, ordered_json());
                return value.is_string() ? QString::fromStdString(value.get<std::string>()) == id
                                         : value.is_number_integer() && QString::number(value.get<qint64>()) == id;
            };
            if (!named("id") && !named("barcode") && !named("box_barcode"))
                continue;
            if (!named("id"))
                record.erase("id");
            for (auto it = record.begin(); it != record.end();) {
                const bool time = it->is_string()
                    && QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT"))
                           .match(QString::fromStdString(it->get<std::string>()))
                           .hasMatch();
                it = time ? record.erase(it) : std::next(it);
            }
            return record;
        }
        return nullptr;
    }
    void backToTheAppsPage()
    {
        clearMessages();
        for (int i = 0; i < 6 && navigator()->currentRoute() != QLatin1String("appsPage"); ++i)
            navigator()->pop();
        QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("appsPage"));
    }
    /// Runs the operation without a fault once and keeps what it leaves.
    void runClean(const QString &name)
    {
        const Operation &operation = operations().value(name);
        m_sim.reset();
        const int sentBefore = m_printJobsSent;
        operation.open(*this);
        operation.first(*this);
        if (operation.firstStopsHalfway) {
            QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<Page *>(navigator()->currentPage())->isLoading(), 20000);
            operation.retry(*this);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(operation.finished(*this), qPrintable(where()), 20000);
        if (operation.printsOnTheStationPrinter)
            awaitPrintConfirmations(sentBefore);
        m_cleanState.insert(name, operation.left(*this));
        m_cleanPrintJobs.insert(name, m_sim.printJobs().size());
        backToTheAppsPage();
    }

    static void faultRows()
    {
        QTest::addColumn<int>("fault");
        for (int fault = 0; fault < int(std::size(kFaults)); ++fault)
            QTest::addRow("%s", kFaults[fault].name) << fault;
    }

    /// One row: the fault laid over the family, the operator's operation, what the operator sees.
    void serviceRow(const QString &family)
    {
        QFETCH(int, fault);
        const Family &f = families().value(family);
        addFault(f.path, f.server, kFaults[fault]);
        f.start(*this);
        if (QTest::currentTestFailed())
            return;
        const QString shown = messageShown();
        qInfo().noquote() << "shown:" << shown;
        QVERIFY2(!shown.isEmpty(), "no message was shown");
        if (kFaults[fault].spoilsBodyOnly && !f.successDespiteTheBody.isEmpty())
            QCOMPARE(shown, f.successDespiteTheBody);
        else
            QVERIFY2(std::any_of(f.names.begin(), f.names.end(),
                                 [&](const QString &name) { return shown.contains(name, Qt::CaseInsensitive); }),
                     qPrintable(QStringLiteral("the message does not say what failed: ") + shown));
        verifyNothingBusy();
        if (family == QLatin1String("S3")) {
            const QDir scanner(QDir(programsFolder()).filePath(QStringLiteral("Scanner")));
            QVERIFY2(!scanner.exists() || scanner.isEmpty(), "a failed download left files behind");
        }
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        verifyNextScanWorks();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qApp->setStyleSheet(appStyleSheet());
        m_problem = E2eSite::prepare(m_sim, m_station, m_home.path());
        if (m_problem.isEmpty())
            m_problem = E2eSite::addPrinterQueue(m_sim);
        if (!m_problem.isEmpty())
            return;
        m_station.transport().setTransferTimeout(kRequestTimeLimitMs);

        E2eSite::startStation(m_app, m_station);
        connect(navigator(), &Navigator::routeShown, this, [this](const QString &route) {
            if (m_routesSinceRetry)
                m_routesSinceRetry->append(route);
        });
        connect(&m_station.printJournal(), &PrintJournal::entryAdded, this, [this] { ++m_printJobsSent; });
        signIn();
        // The press proxy's settings page is where the station asks Dravo for its machines.
        tap(tile(QStringLiteral("PressProxy"))->findChild<QPushButton *>(QStringLiteral("installButton")));
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), QStringLiteral("proxySettingsPage"), 20000);
        verifyNothingBusy();
        navigator()->pop();
        QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("appsPage"));
        QTRY_VERIFY(tile(QStringLiteral("PressProxy")));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        E2eSite::removePrinterQueue();
        m_station.amqpClient().shutdown();
        // A part prints the figures of the rows it ran.
        if (m_rows > 0)
            std::printf("%d/%d rows held\n", m_held, m_rows);
        if (m_convergenceRows > 0)
            std::printf("%d/%d operations converge\n", m_converged, m_convergenceRows);
        std::fflush(stdout);
    }

    void init()
    {
        if (!inThisPart())
            QSKIP("another part of the matrix");
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        QVERIFY2(m_app, "the station is gone");
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        // Each row starts from a quiet station: an earlier row's print confirmation, shown late,
        // would be read as this row's message.
        QTRY_VERIFY2_WITH_TIMEOUT(noPrintUnderWay(), "a print job of an earlier row is still under way", 30000);
        clearMessages();
        // A row that failed may have left the station signed out; the next row starts signed in.
        if (navigator()->currentRoute() == QLatin1String("loginPage")) {
            QTRY_VERIFY_WITH_TIMEOUT(upkeep().isListening(), kTwoUpkeepTicksMs);
            signIn();
        }
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("appsPage"));
    }

    void cleanup()
    {
        if (!inThisPart())
            return;
        // The convergence rows count for themselves.
        const QLatin1String function(QTest::currentTestFunction());
        if (function != QLatin1String("operationsConverge") && function != QLatin1String("printsConverge")) {
            ++m_rows;
            if (!QTest::currentTestFailed())
                ++m_held;
        }
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        if (QTest::currentTestFailed() && m_app) {
            // A row that failed must not take the next rows down with it.
            clearMessages();
            for (int i = 0; i < 6 && navigator()->currentRoute() != QLatin1String("appsPage"); ++i)
                navigator()->pop();
        }
    }

    void orderManagement_data() { faultRows(); }
    void orderManagement() { serviceRow(QStringLiteral("order management")); }
    void identity_data() { faultRows(); }
    void identity() { serviceRow(QStringLiteral("identity")); }
    void dravo_data() { faultRows(); }
    void dravo() { serviceRow(QStringLiteral("Dravo")); }
    void kelvane_data() { faultRows(); }
    void kelvane() { serviceRow(QStringLiteral("Kelvane")); }
    void varrick_data() { faultRows(); }
    void varrick() { serviceRow(QStringLiteral("Varrick")); }
    void sableway_data() { faultRows(); }
    void sableway() { serviceRow(QStringLiteral("Sableway")); }
    void s3_data() { faultRows(); }
    void s3() { serviceRow(QStringLiteral("S3")); }
    void labelPrinterEndpoint_data() { faultRows(); }
    void labelPrinterEndpoint() { serviceRow(QStringLiteral("label printer endpoint")); }

    void operationsConverge_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("method");
        // The error answer; the late answer and the reset connection of a service that did the work.
        const int kinds[] = {1, 6, 7};
        for (const Step &step : kSteps) {
            for (const int fault : kinds) {
                if (fault != kinds[0] && !step.lateAnswer)
                    continue;
                QTest::addRow("%s: %s, %s", step.operation, step.step, kFaults[fault].name)
                    << QString::fromLatin1(step.operation) << QString::fromLatin1(step.path) << fault
                    << QString::fromLatin1(step.method ? step.method : "");
            }
        }
    }
    void operationsConverge()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(int, fault);
        QFETCH(QString, method);
        const Operation &op = operations().value(operation);
        ++m_convergenceRows;
        if (!m_cleanState.contains(operation))
            runClean(operation);
        QVERIFY(!QTest::currentTestFailed());

        m_sim.reset();
        op.open(*this);
        addFault(path, "services", kFaults[fault], method);
        op.first(*this);
        const QString shown = op.failureShown ? op.failureShown(*this) : messageShown();
        qInfo().noquote() << "shown:" << shown;
        QVERIFY2(!shown.isEmpty(), "no message was shown");
        verifyNothingBusy();
        if (!op.showsWhatWentThrough)
            QVERIFY2(!op.finished(*this), "the operation finished despite the fault");

        // The fault is gone; the operator taps the same button once more.
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        clearMessages();
        m_sim.clearRequests();
        m_routesSinceRetry.emplace();
        const auto stopWatching = qScopeGuard([this] { m_routesSinceRetry.reset(); });
        const int sentBefore = m_printJobsSent;
        op.retry(*this);
        QTRY_VERIFY2_WITH_TIMEOUT(op.finished(*this), qPrintable(where()), 20000);
        if (op.printsOnTheStationPrinter)
            awaitPrintConfirmations(sentBefore);
        const ordered_json after = op.left(*this);
        const ordered_json clean = m_cleanState.value(operation);
        QVERIFY2(after == clean, qPrintable(QStringLiteral("the site holds %1 where a run without the fault leaves %2")
                                               .arg(QString::fromStdString(after.dump()), QString::fromStdString(clean.dump()))));
        QCOMPARE(m_sim.printJobs().size(), m_cleanPrintJobs.value(operation));
        const ordered_json log = m_sim.request("GET", QStringLiteral("/_sim/requests"));
        for (const ordered_json &request : log.is_object() ? log["requests"] : log)
            QVERIFY2(request.value("status", 0) != 409, request.dump().c_str());
        backToTheAppsPage();
        if (!QTest::currentTestFailed())
            ++m_converged;
    }

    // Every print step, failing once at the printer: lpr refused (the queue does not take jobs),
    // CUPS gave up on a job the printer had begun (the printer took it and printed nothing, then the
    // job was cancelled), the label printer service answering 500. The operator's Try again (and
    // the confirmation it asks for when pages may come out twice) prints it once; the site is as
    // after a run without the fault and the printer got as many jobs.
    void printsConverge_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("fault");
        for (const char *operation : {"shipping label", "packing list of a bin"}) {
            for (const char *fault : {"lpr refusal", "CUPS abort"})
                QTest::addRow("%s: %s", operation, fault) << operation << fault;
        }
        QTest::addRow("ZPL label: label printer service 500") << "ZPL label" << "label printer service 500";
    }
    void printsConverge()
    {
        QFETCH(QString, operation);
        QFETCH(QString, fault);
        ++m_convergenceRows;
        const auto printerRunsAgain = qScopeGuard([this] {
            m_sim.request("POST", QStringLiteral("/_sim/printer-port"), {{"mode", "normal"}});
            queueCommand(QStringLiteral("cupsaccept"), {E2eSite::printerQueue});
        });
        if (operation == QLatin1String("ZPL label")) {
            m_sim.reset();
            const auto printZpl = [this] {
                QPushButton *print = nullptr;
                for (QPushButton *button : navigator()->currentPage()->findChildren<QPushButton *>()) {
                    if (button->text().startsWith(QLatin1String("Print on ")))
                        print = button;
                }
                tap(print);
            };
            [[maybe_unused]] auto printing = navigator()->push(Routes::printingZplPage, QStringLiteral("^XA^FDConverge^FS^XZ"));
            waitForPage(QStringLiteral("printingZplPage"));
            addFault(QStringLiteral("/label-printer/"), "services", kFaults[1]);
            printZpl();
            const QString shown = messageShown();
            qInfo().noquote() << "shown:" << shown;
            QVERIFY2(shown.contains(QLatin1String("Cannot sent label to printer")), qPrintable(shown));
            verifyNothingBusy();
            QCOMPARE(navigator()->currentRoute(), QStringLiteral("printingZplPage"));
            m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
            clearMessages();
            printZpl();
            QTRY_VERIFY_WITH_TIMEOUT(navigator()->currentRoute() != QLatin1String("printingZplPage"), 20000);
            QCOMPARE(m_sim.printJobs(), QList<QByteArray>{"^XA^FDConverge^FS^XZ"});
            QCOMPARE(m_station.printJournal().entries().first().state, PrintJournalEntry::State::Printed);
            backToTheAppsPage();
            if (!QTest::currentTestFailed())
                ++m_converged;
            return;
        }

        const Operation &op = operations().value(operation);
        // The station prints on the simulator's queue; a refused job clears the station's printer, and
        // the next row prints on the one it had.
        const auto samePrinter = qScopeGuard([this, printer = settings().printer.name] { settings().printer.name = printer; });
        settings().printer.name = E2eSite::printerQueue;
        if (m_cleanPrintJobs.value(operation) != 1)
            runClean(operation);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(m_cleanPrintJobs.value(operation), 1);
        m_sim.reset();
        const int sentBefore = m_printJobsSent;
        op.open(*this);
        if (fault == QLatin1String("lpr refusal"))
            QVERIFY(queueCommand(QStringLiteral("cupsreject"), {E2eSite::printerQueue}));
        else
            m_sim.request("POST", QStringLiteral("/_sim/printer-port"), {{"mode", "jam"}});
        op.first(*this);
        QTRY_VERIFY_WITH_TIMEOUT(m_printJobsSent > sentBefore, 20000);
        const int entryId = m_station.printJournal().entries().first().id;
        if (fault == QLatin1String("CUPS abort")) {
            // The printer took the connection and prints nothing; the job is given up on in CUPS.
            QTRY_VERIFY_WITH_TIMEOUT(journalState(entryId) == PrintJournalEntry::State::Printing, 20000);
            const int cupsJob = m_station.printJournal().entry(entryId)->printSystemJobId;
            QVERIFY(cupsJob > 0);
            QVERIFY(queueCommand(QStringLiteral("cancel"), {QString::number(cupsJob)}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(journalState(entryId) == PrintJournalEntry::State::Failed, 20000);
        m_sim.request("POST", QStringLiteral("/_sim/printer-port"), {{"mode", "normal"}});
        QVERIFY(queueCommand(QStringLiteral("cupsaccept"), {E2eSite::printerQueue}));
        QCOMPARE(m_sim.printJobs().size(), 0);

        // The operator presses Try again on the job's banner, and confirms when asked.
        const int jobsBefore = m_printJobsSent;
        tapTryAgain();
        if (fault == QLatin1String("CUPS abort")) {
            QTRY_VERIFY_WITH_TIMEOUT(overlays()->topDialog(), 20000);
            QStringList texts;
            for (const QLabel *label : overlays()->topDialog()->findChildren<QLabel *>())
                texts << label->text();
            qInfo().noquote() << "asked:" << texts.join(QLatin1Char(' '));
            QVERIFY2(texts.join(QLatin1Char(' ')).contains(QLatin1String("twice")), qPrintable(texts.join(QLatin1Char(' '))));
            overlays()->topDialog()->finish(true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_printJobsSent > jobsBefore, 20000);
        const int againId = m_station.printJournal().entries().first().id;
        QTRY_COMPARE_WITH_TIMEOUT(journalState(againId), PrintJournalEntry::State::Printed, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim.printJobs().size(), m_cleanPrintJobs.value(operation), 20000);
        clearMessages();
        const ordered_json after = op.left(*this);
        QVERIFY2(after == m_cleanState.value(operation),
                 qPrintable(QStringLiteral("the site holds %1 where a run without the fault leaves %2")
                                .arg(QString::fromStdString(after.dump()),
                                     QString::fromStdString(m_cleanState.value(operation).dump()))));
        backToTheAppsPage();
        if (!QTest::currentTestFailed())
            ++m_converged;
    }

    void brokerStoppedDuringSignIn()
    {
        m_app.reset();
        const auto restart = qScopeGuard([] { TestBroker::ctl({QStringLiteral("start_app")}); });
        QVERIFY(TestBroker::ctl({QStringLiteral("stop_app")}));
        m_sim.request("DELETE", QStringLiteral("/_sim/log-lines"));
        m_app = std::make_unique<QuillonStationApp>(m_station, QStringLiteral("Quillon-Station"));
        m_app->resize(1280, 800);
        m_app->show();
        // The sign-in code still shows; the listener's failure names the broker.
        QTRY_VERIFY_WITH_TIMEOUT(loginPage() && !upkeep().appCode().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.logged(QStringLiteral("Failed to connect to amqp ")
                                        + TestBroker::rabbitSettings(E2eSite::exchange).host),
                                 30000);
        QVERIFY(!upkeep().isListening());
        verifyNothingBusy();

        QVERIFY(TestBroker::ctl({QStringLiteral("start_app")}));
        QTRY_VERIFY_WITH_TIMEOUT(upkeep().isListening(), kTwoUpkeepTicksMs);
        signIn();
        verifyNextScanWorks();
    }

    void brokerStoppedWhileSignedInAndStartedAgain()
    {
        const auto restart = qScopeGuard([] { TestBroker::ctl({QStringLiteral("start_app")}); });
        QVERIFY(upkeep().isListening());
        QVERIFY(TestBroker::ctl({QStringLiteral("stop_app")}));
        m_sim.request("DELETE", QStringLiteral("/_sim/log-lines"));
        QTRY_VERIFY_WITH_TIMEOUT(!upkeep().isListening(), 20000);
        tick();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.logged(QStringLiteral("Failed to connect to amqp ")), 20000);
        // The operator works on meanwhile.
        verifyNextScanWorks();

        QVERIFY(TestBroker::ctl({QStringLiteral("start_app")}));
        m_sim.request("DELETE", QStringLiteral("/_sim/print-jobs"));
        // Within two upkeep ticks of the restart the station takes print jobs again.
        QTRY_VERIFY_WITH_TIMEOUT(upkeep().isListening(), kTwoUpkeepTicksMs);
        const QByteArray label("^XA^FO40,40^FDAfter the restart^FS^XZ");
        sendPhonePrintJob(E2eSite::printerQueue, label);
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.printJobs().contains(label), 20000);
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("appsPage"));
    }

    void brokerRefusingTheLogin()
    {
        const RabbitSettings broker = TestBroker::rabbitSettings(E2eSite::exchange);
        const auto restorePassword = [&] {
            TestBroker::ctl({QStringLiteral("change_password"), broker.username, broker.password});
        };
        auto restore = qScopeGuard(restorePassword);
        QVERIFY(TestBroker::ctl({QStringLiteral("change_password"), broker.username, QStringLiteral("not-any-more")}));
        // Open connections stay; the station's next login is the one refused.
        QVERIFY(TestBroker::ctl({QStringLiteral("close_all_connections"), QStringLiteral("fault row")}));
        m_sim.request("DELETE", QStringLiteral("/_sim/log-lines"));
        QTRY_VERIFY_WITH_TIMEOUT(!upkeep().isListening(), 20000);
        tick();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.logged(QStringLiteral("Failed to connect to amqp ")), 20000);
        const QStringList lines = m_sim.logLines();
        const auto refusal = std::find_if(lines.begin(), lines.end(), [](const QString &line) {
            return line.contains(QLatin1String("Failed to connect to amqp "));
        });
        qInfo().noquote() << "logged:" << *refusal;
        QVERIFY2(refusal->contains(QLatin1String("ACCESS_REFUSED"), Qt::CaseInsensitive)
                     || refusal->contains(QLatin1String("login"), Qt::CaseInsensitive)
                     || refusal->contains(QLatin1String("refused"), Qt::CaseInsensitive),
                 qPrintable(*refusal));
        QVERIFY(!refusal->contains(broker.password));
        verifyNextScanWorks();

        restorePassword();
        restore.dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(upkeep().isListening(), kTwoUpkeepTicksMs);
    }

    void storeObjectWithAWrongChecksum()
    {
        tap(tile(QStringLiteral("ShiftReport"))->findChild<QPushButton *>(QStringLiteral("installButton")));
        const QString shown = messageShown();
        qInfo().noquote() << "shown:" << shown;
        QVERIFY2(shown.contains(QLatin1String("checksum"), Qt::CaseInsensitive), qPrintable(shown));
        verifyNothingBusy();
        QTRY_VERIFY(tile(QStringLiteral("ShiftReport")));
        QVERIFY(!tile(QStringLiteral("ShiftReport"))->app().isInstalled);
        const QDir folder(QDir(programsFolder()).filePath(QStringLiteral("ShiftReport")));
        QVERIFY2(!folder.exists() || folder.isEmpty(), "a download that failed its checksum left files behind");
        verifyNextScanWorks();
    }

    void archiveWithAnEntryOutsideItsFolder()
    {
        m_sim.request("DELETE", QStringLiteral("/_sim/log-lines"));
        tap(tile(QStringLiteral("LabelDesigner"))->findChild<QPushButton *>(QStringLiteral("installButton")));
        QTRY_VERIFY_WITH_TIMEOUT(tile(QStringLiteral("LabelDesigner")) && tile(QStringLiteral("LabelDesigner"))->app().isInstalled,
                                 20000);
        verifyNothingBusy();
        // The entry that would land outside is named in the log; nothing outside the folder is written.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.logged(QStringLiteral("../outside.txt")), 10000);
        QVERIFY(!QFile::exists(QDir(programsFolder()).filePath(QStringLiteral("outside.txt"))));
        QVERIFY(!QFile::exists(QDir(m_home.path()).filePath(QStringLiteral("outside.txt"))));
        QVERIFY(QFile::exists(QDir(programsFolder()).filePath(QStringLiteral("LabelDesigner/LabelDesigner.exe"))));
        verifyNextScanWorks();
    }

    void printerQueueRejectingJobs()
    {
        m_sim.request("DELETE", QStringLiteral("/_sim/print-jobs"));
        sendPhonePrintJob(QStringLiteral("Refusing1"), "^XA^FDRefused^FS^XZ");
        const QString shown = messageShown();
        qInfo().noquote() << "shown:" << shown;
        QVERIFY2(shown.contains(QLatin1String("Refusing1")), qPrintable(shown));
        verifyNothingBusy();
        // The next job, on a queue that takes it, prints.
        const QByteArray label("^XA^FDNext job^FS^XZ");
        sendPhonePrintJob(E2eSite::printerQueue, label);
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.printJobs().contains(label), 20000);
        // The station confirms it once the print system has finished it; its banner must not be
        // taken for the next row's message.
        QTRY_VERIFY_WITH_TIMEOUT(!m_station.printJournal().entries().isEmpty()
                                     && m_station.printJournal().entries().first().printer == E2eSite::printerQueue
                                     && m_station.printJournal().entries().first().state == PrintJournalEntry::State::Printed,
                                 20000);
        verifyNextScanWorks();
    }

    void programFolderNotWritable()
    {
        const QString folder = QDir(programsFolder()).filePath(QStringLiteral("Scanner"));
        auto unmounted = qScopeGuard([&] { unmount(folder); });
        const QString problem = mountReadOnly(folder);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        tap(tile(QStringLiteral("Scanner"))->findChild<QPushButton *>(QStringLiteral("installButton")));
        const QString shown = messageShown();
        qInfo().noquote() << "shown:" << shown;
        QVERIFY2(shown.contains(folder), qPrintable(shown));
        verifyNothingBusy();
        QTRY_VERIFY(tile(QStringLiteral("Scanner")));
        QVERIFY(!tile(QStringLiteral("Scanner"))->app().isInstalled);
        verifyNextScanWorks();
        // Writable again, the same tile installs.
        unmount(folder);
        unmounted.dismiss();
        tap(tile(QStringLiteral("Scanner"))->findChild<QPushButton *>(QStringLiteral("installButton")));
        QTRY_VERIFY_WITH_TIMEOUT(tile(QStringLiteral("Scanner")) && tile(QStringLiteral("Scanner"))->app().isInstalled,
                                 20000);
    }

    void uvFolderOnAReadOnlyFileSystem()
    {
        const QString folder = m_home.filePath(QStringLiteral("uv-files"));
        const auto unmounted = qScopeGuard([&] { unmount(folder); });
        const QString problem = mountReadOnly(folder);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The folder the operator chose for this substrate size on an earlier shift.
        Global::saveUvFilesPath(folder, 12, 18);
        scan(QStringLiteral("10003"));
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), QStringLiteral("uvCoaterPage"), 20000);
        const QString shown = messageShown();
        qInfo().noquote() << "shown:" << shown;
        QVERIFY2(shown.contains(folder), qPrintable(shown));
        verifyNothingBusy();
        QVERIFY(QDir(folder).isEmpty());
        verifyNextScanWorks();
    }

    // Last: lines the burst's dropped sends cost must not hide another row's log line.
    void logSinkFailingDuringABurstOfScans_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addRow("refusing connections") << "refuse";
        QTest::addRow("swallowing connections") << "swallow";
    }
    void logSinkFailingDuringABurstOfScans()
    {
        QFETCH(QString, mode);
        const auto takeLinesAgain = [&] {
            m_sim.request("POST", QStringLiteral("/_sim/log-sink"), {{"mode", "normal"}});
        };
        auto normal = qScopeGuard(takeLinesAgain);
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/log-sink"), {{"mode", mode.toStdString()}}, &status);
        QCOMPARE(status, 200);
        // Links are ignored at once: each scan is all key strokes and log lines, no request.
        auto *apps = appsPage();
        QSignalSpy scanned(apps, &BaseScaffold::codeScanned);
        for (int i = 0; i < 100; ++i) {
            scan(QStringLiteral("https://quillon.example.com/scan/%1").arg(i));
            QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), QStringLiteral("appsPage"), 10000);
        }
        QCOMPARE(scanned.size(), 100);
        verifyNothingBusy();
        verifyNextScanWorks();

        // Once the sink takes lines again, the station's lines arrive again.
        takeLinesAgain();
        normal.dismiss();
        // Lines sent while the sends of the burst are still timing out are dropped, as the client
        // promises; within a few seconds a scan's lines arrive again.
        bool arrived = false;
        for (int attempt = 0; attempt < 15 && !arrived; ++attempt) {
            const QString code = QStringLiteral("https://quillon.example.com/after/%1").arg(attempt);
            scan(code);
            arrived = QTest::qWaitFor([&] { return m_sim.logged(code); }, 2000);
        }
        QVERIFY2(arrived, "no log line arrived after the sink took connections again");
    }
};

STATION_TEST_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
