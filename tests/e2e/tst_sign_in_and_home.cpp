// The whole station signed in the way a shop floor does it: the simulator plays the site and the
// phone, a private RabbitMQ node carries approvals and print jobs, a private cupsd prints.
#include "cups_peer.h"
#include "e2e_site.h"
#include "site_sim.h"
#include "test_broker.h"

#include "core/api/dravo/dravo_api.h"
#include "core/api/quillon/orders_api.h"
#include "ui/apps/app_tile.h"
#include "ui/apps/apps_page.h"
#include "ui/login/login_page.h"
#include "core/messaging/amqp_client.h"
#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "core/platform/platform.h"
#include "core/printing/print_job_follower.h"
#include "core/printing/print_journal.h"
#include "core/settings/deployment_config.h"
#include "core/station/network_clients.h"
#include "core/station/scan_journal.h"
#include "core/station/station.h"
#include "core/station/station_upkeep.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/qr_code_view.h"
#include "app/quillon_station_app.h"
#include "test_main.h"
#include "widget_finders.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <set>

namespace {


// A label with every byte value a job may carry, so any re-encoding on the way shows.
QByteArray labelBytes()
{
    // The \xe9 is a lone Latin-1 byte, which is not valid UTF-8. A step that treats the label as
    // text would replace or widen it, and the byte comparison at the printer would then fail.
    QByteArray data("^XA^CI28^FO40,40^A0N,40,40^FDQuillon \xe9tiquette^FS^FO40,100^BCN,80^FDSG30001^FS");
    // The 256 values include NUL and both line-end characters, so a C-string copy or a line-end
    // conversion on the way would change the data as well.
    for (int value = 0; value < 256; ++value)
        data.append(char(value));
    data.append("^XZ");
    return data;
}

// Builds a real PDF in memory, because the preview has to open it; label bytes under a pdf format
// would not do.
QByteArray onePagePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first and the writer after it, which completes the
        // document in the buffer. Reading buffer.data() while they still live could return a PDF
        // without its end.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Tag sheet 700001"));
    }
    return buffer.data();
}

} // namespace

// Each test builds a QuillonStationApp window on the shared m_station, lets the simulator or a raw
// AMQP peer act as the phone, and then watches routes, banner, journals, broker connections and
// the simulator's log. Most work finishes in the event loop, so checks poll with a timeout and
// compare directly only once the awaited state is there. What one test leaves in the station is
// visible to the next, which is why init() puts settings and programs back and cleanup() waits for
// running print jobs.
class TestSignInAndHome : public QObject
{
    Q_OBJECT

private:
    SiteSim m_sim;
    // Why the site could not be prepared; empty when it could. initTestCase() fills it and init()
    // reports it.
    QString m_problem;
    QTemporaryDir m_home;
    // One station for the whole run, as on the shop floor; every test starts its window afresh.
    Station m_station{DeploymentConfig{}};
    // Declared after m_station, so it is destroyed before the station it works on. It is null
    // between tests, and the accessors below dereference it unchecked, so they may be called only
    // after the test has created its window.
    std::unique_ptr<QuillonStationApp> m_app;

    Navigator *navigator() const { return m_app->navigator(); }
    LoginPage *loginPage() const { return m_app->findChild<LoginPage *>(); }
    StationUpkeep &upkeep() const { return m_app->upkeep(); }
    AppSettings &settings() { return m_station.appSettings(); }
    NetworkClients &clients() { return m_station.networkClients(); }
    // Null whenever another page is on top. tile() and utilityTile() use the result unchecked, so
    // the apps page must be current when they are called.
    AppsPage *appsPage() const { return qobject_cast<AppsPage *>(navigator()->currentPage()); }
    QString banner() const { return OverlayHost::forWidget(m_app.get())->visibleBannerText(); }
    QString programsFolder() const { return m_home.filePath(QStringLiteral("quillon-stations")); }

    bool logged(const QString &part) { return m_sim.logged(part); }

    void startStation() { E2eSite::startStation(m_app, m_station); }

    // Runs one upkeep round and returns when its listener check has reported. wait() counts
    // signals that arrive while it is waiting, so this relies on the check ending after
    // upkeep().tick() has returned. Other work of the round, such as a token renewal or a program
    // start, may still be going on, and callers poll for that.
    void tick()
    {
        QSignalSpy checked(&upkeep(), &StationUpkeep::listenerChecked);
        upkeep().tick();
        // A failed QVERIFY or QCOMPARE in a helper returns from the helper alone: the test is
        // marked as failed but its next lines still run. The same holds for the other helpers with
        // checks in them.
        QVERIFY(checked.wait(30000));
    }

    // Approves the app code the station has at this moment, so the window must already have
    // obtained one. An empty location is left out of the request altogether instead of being sent
    // as an empty string.
    void approve(const QString &email, const QString &location = {})
    {
        nlohmann::ordered_json body{{"appCode", upkeep().appCode().toStdString()}, {"email", email.toStdString()}};
        if (!location.isEmpty())
            body["location"] = location.toStdString();
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/approve"), body, &status);
        QCOMPARE(status, 200);
    }

    // Returns with the apps page on top, but its tiles may still be loading. Tests that touch
    // tiles or the menu wait for isLoading() to end first.
    void signIn(const QString &location = {})
    {
        approve(E2eSite::operatorEmail, location);
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), QStringLiteral("appsPage"), 20000);
    }

    // Sends a job through the simulator as the phone would. An empty printer name is sent as it is
    // and leaves the choice to the station. The location is fixed to LV, the site that init()
    // gives the station.
    void sendPrintingJob(const QString &printer, const QString &format, const QByteArray &data)
    {
        // Base64 keeps the data intact inside JSON, whose strings must be valid UTF-8; the bytes
        // of labelBytes() are not.
        const nlohmann::ordered_json job{{"appId", settings().appId.toStdString()},
                                         {"printer", printer.toStdString()},
                                         {"dataFormat", format.toStdString()},
                                         {"data", data.toBase64().toStdString()}};
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/printing"), {{"location", "LV"}, {"printingData", job}}, &status);
        QCOMPARE(status, 200);
    }

    /// The last job the simulator's printer port received; null before the first.
    QByteArray lastSimPrintJob()
    {
        const QList<QByteArray> jobs = m_sim.printJobs();
        // The default QByteArray is null and not merely empty, so a caller can wait with isNull()
        // for the first job to arrive.
        return jobs.isEmpty() ? QByteArray() : jobs.last();
    }

    // Identifies the broker's connections by the client's TCP port. A reconnect normally comes
    // from another port, so equal sets before and after mean that the same connections were kept.
    // The set covers every client of the broker and is empty when the command gives no output.
    std::set<int> brokerConnectionPorts()
    {
        QString output;
        TestBroker::ctl({QStringLiteral("list_connections"), QStringLiteral("-q"), QStringLiteral("peer_port")},
                        &output);
        std::set<int> ports;
        for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // A line that is not a number, such as a heading, is skipped; without the check
            // toInt() would add it as port 0.
            bool ok = false;
            const int port = line.trimmed().toInt(&ok);
            if (ok)
                ports.insert(port);
        }
        return ports;
    }

    /// Keeps a picture of the window when QUILLON_SCREENSHOT_DIR names a folder.
    void screenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // Delivers layout and update events that are still queued, so the picture shows the state
        // the test has just reached.
        QCoreApplication::sendPostedEvents();
        m_app->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    /// The operator closes the apps page, as a shift ends.
    void closeTheAppsPage()
    {
        QVERIFY(appsPage());
        // Goes through the page's own button and not navigator()->pop(), so the sign-out is tested
        // along the path an operator takes.
        QTest::mouseClick(appsPage()->findChild<QPushButton *>(QStringLiteral("backButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->routeNames(), QStringList{QStringLiteral("loginPage")}, 10000);
        // The sign-out follows the page's leaving.
        QTRY_VERIFY(!upkeep().wexleyToken());
    }

    /// A code typed as a wedge scanner ending its codes with Enter does.
    void wedge(QWidget *page, const QString &code)
    {
        // Keys go to the given page itself and not to a focused input field, so this also covers a
        // scan that arrives while no field is selected.
        QTest::keyClicks(page, code);
        QTest::keyClick(page, Qt::Key_Return);
    }

    // Finds a tile by its program's name on the current page, or returns null. Tests look a tile
    // up again after an install instead of keeping the pointer, since the page may replace its
    // tiles when it reloads.
    AppTile *tile(const QString &name) const
    {
        for (AppTile *candidate : appsPage()->findChildren<AppTile *>(QStringLiteral("appTile"))) {
            if (candidate->app().name == name)
                return candidate;
        }
        return nullptr;
    }
    AppTile *utilityTile(const QString &name) const
    {
        // Utilities differ from programs just by the object name of their tiles, so a program
        // never turns up here, nor a utility in tile().
        for (AppTile *candidate : appsPage()->findChildren<AppTile *>(QStringLiteral("utilityTile"))) {
            if (candidate->app().name == name)
                return candidate;
        }
        return nullptr;
    }

private Q_SLOTS:
    // A problem here is stored and not raised, so that init() can fail each test with the actual
    // cause. The printer queue is added only when the site itself was prepared.
    void initTestCase()
    {
        qApp->setStyleSheet(appStyleSheet());
        m_problem = E2eSite::prepare(m_sim, m_station, m_home.path());
        if (m_problem.isEmpty())
            m_problem = E2eSite::addPrinterQueue(m_sim);
    }

    void cleanupTestCase()
    {
        E2eSite::removePrinterQueue();
        // The AMQP client belongs to the station, which outlives every window, so no test closes
        // it. It is shut down here, while the application object still exists.
        m_station.amqpClient().shutdown();
    }

    void init()
    {
        // Failing in init() keeps the test function from running against a half-prepared site.
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        m_sim.reset();
        // Lifetimes long enough that no token or code runs out during an ordinary test. The two
        // tests about expiry post shorter ones before they start the station, because a lifetime
        // counts from the moment of issue.
        m_sim.request("POST", QStringLiteral("/_sim/identity"),
                      {{"tokenLifetimeSeconds", 3600}, {"appCodeLifetimeSeconds", 120}});
        AppSettings &stationSettings = settings();
        // The settings live in the shared station, and tests change them: one moves the site to
        // QTX, and a finished print job changes the printer. The empty printer makes the next
        // window choose one afresh.
        stationSettings.defaultLocation = QStringLiteral("LV");
        stationSettings.printer = PrinterSettings{};
        // With the folder gone, every program and utility counts as not installed, which the
        // install tests take as their starting point.
        QDir(programsFolder()).removeRecursively();
    }

    void cleanup()
    {
        // The window goes first and the wait comes after it, because the follower belongs to the
        // station and carries on without a window.
        m_app.reset();
        // The station follows a function's print jobs to their end before the next function opens
        // its window: a late "Printed on …" would otherwise hold that window's banner for ten
        // seconds a report, and a message the next function waits for would queue behind it.
        QTRY_COMPARE_WITH_TIMEOUT(m_station.printJobFollower().followedJobs(), 0, 30000);
    }

    void approvalOpensTheAppsPageAtTheApprovedLocation_data()
    {
        QTest::addColumn<QString>("location");
        // The server location is what the orders API must end up with, the side location what the
        // Dravo API must end up with. For KY2 they differ: KY2 and KY.
        QTest::addColumn<QString>("serverLocation");
        QTest::addColumn<QString>("sideLocation");
        QTest::addRow("station's own site") << "" << "LV" << "LV";
        QTest::addRow("KY2: its own server, KY's side services") << "KY2" << "KY2" << "KY";
    }
    void approvalOpensTheAppsPageAtTheApprovedLocation()
    {
        QFETCH(QString, location);
        QFETCH(QString, serverLocation);
        QFETCH(QString, sideLocation);
        startStation();
        const QString code = upkeep().appCode();
        auto *qr = loginPage()->findChild<QrCodeView *>(QStringLiteral("appCodeQr"));
        QVERIFY(qr->isVisible());
        QCOMPARE(qr->text(), code);
        // Set when at least one issued code matches both the shown code and this station's id.
        // Either match alone would not show that the code on screen belongs to this station.
        bool issuedForThisStation = false;
        for (const auto &entry : m_sim.request("GET", QStringLiteral("/_sim/app-codes")))
            issuedForThisStation |= entry["code"] == code.toStdString()
                                    && entry["appId"] == settings().appId.toStdString();
        QVERIFY(issuedForThisStation);
        screenshot(QStringLiteral("login-page"));

        // For information in the test output; the limit that can fail the test is the 20 seconds
        // inside signIn().
        QElapsedTimer signingIn;
        signingIn.start();
        signIn(location);
        qInfo("signed in %lld ms after the approval was published", signingIn.elapsed());
        QCOMPARE(upkeep().wexleyToken()->payload.email, E2eSite::operatorEmail);
        QCOMPARE(clients().ordersApi().location(), serverLocation);
        QCOMPARE(clients().dravoApi().location(), sideLocation);
        QCOMPARE(clients().quillonRestClient().user(), E2eSite::operatorEmail);
        const QString signedInAs = appsPage()->findChild<QLabel *>(QStringLiteral("signedInAs"))->text();
        QVERIFY2(signedInAs.contains(E2eSite::operatorEmail) && signedInAs.contains(serverLocation), qPrintable(signedInAs));
        // The operator's own token now reaches the site's server.
        const QString bearer = clients().quillonRestClient().accessToken();
        // Checked before the comparison, since two empty tokens would also be equal.
        QVERIFY(!bearer.isEmpty());
        QCOMPARE(bearer, upkeep().wexleyToken()->accessToken);
    }

    void approvalWithoutLocationKeepsTheStationsSite()
    {
        startStation();
        // Changed after the start on purpose: the listener is already bound for LV, so the
        // approval still arrives there, while the sign-in has to read the new default, QTX.
        settings().defaultLocation = QStringLiteral("QTX");
        RawAmqpPeer phone(QStringLiteral("/"));
        // The double braces around the e-mail make an object of one pair. With single braces the
        // JSON library would build an array of two strings, and the message would have no
        // user.email.
        const nlohmann::ordered_json body{{"appId", settings().appId.toStdString()},
                                          {"user", {{"email", E2eSite::operatorEmail.toStdString()}}}};
        // The station still listens where it signed up: LV.
        phone.publish(E2eSite::exchange, QStringLiteral("tx.lv.quillon-mobile.auth"), QByteArray::fromStdString(body.dump()));
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), QStringLiteral("appsPage"), 20000);
        QCOMPARE(settings().defaultLocation, QStringLiteral("QTX"));
        QCOMPARE(clients().ordersApi().location(), QStringLiteral("QTX"));
    }

    void otherStationsAndRefusedUsersStayOnTheLoginPage()
    {
        startStation();
        RawAmqpPeer phone(QStringLiteral("/"));
        const nlohmann::ordered_json otherStation{{"appId", "1111111111111"},
                                                  {"user", {{"email", E2eSite::operatorEmail.toStdString()}}},
                                                  {"location", "LV"}};
        // Published before the refused approval. Once the second message has had its effect, the
        // test can also ask what became of this one.
        phone.publish(E2eSite::exchange, QStringLiteral("tx.lv.quillon-mobile.auth"),
                      QByteArray::fromStdString(otherStation.dump()));
        // An approval the identity service refuses to turn into a token.
        const nlohmann::ordered_json refused{{"appId", settings().appId.toStdString()},
                                             {"user", {{"email", "not-an-email"}}},
                                             {"location", "LV"}};
        phone.publish(E2eSite::exchange, QStringLiteral("tx.lv.quillon-mobile.auth"), QByteArray::fromStdString(refused.dump()));
        // Staying on the login page is not an event to wait for. The logged refusal gives the test
        // a point at which the approval has been handled, so the route checks after it mean
        // something.
        QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("WARNING")) && logged(QStringLiteral("E_IMPERSONATE")), 20000);
        QCOMPARE(navigator()->routeNames(), QStringList{QStringLiteral("loginPage")});
        QVERIFY(!upkeep().wexleyToken());
        // Both messages were seen: the other station's one only made its log line.
        QVERIFY(logged(QStringLiteral("1111111111111")));
    }

    void emailApprovalIsSentFromTheStation()
    {
        startStation();
        RawAmqpPeer phone(QStringLiteral("/"));
        // The queue must be bound before the button is clicked, because an exchange drops a
        // message that no queue is bound for at that moment.
        phone.listen(E2eSite::exchange, QStringLiteral("tx.quillon-station.auth"));
        QTest::mouseClick(loginPage()->findChild<QPushButton *>(QStringLiteral("cannotScanLink")), Qt::LeftButton);
        auto *email = loginPage()->findChild<QLineEdit *>(QStringLiteral("emailInput"));
        screenshot(QStringLiteral("login-page-email"));
        auto *approveButton = loginPage()->findChild<QPushButton *>(QStringLiteral("approveButton"));
        QVERIFY(email->isVisible());
        // The button must be disabled while the field is empty and enabled once an address is
        // typed.
        QVERIFY(!approveButton->isEnabled());
        QTest::keyClicks(email, E2eSite::operatorEmail);
        QVERIFY(approveButton->isEnabled());
        QTest::mouseClick(approveButton, Qt::LeftButton);
        const std::optional<RawAmqpPeer::Message> message = phone.next(15000);
        // next() returns an empty optional when nothing came in time. This check leaves the test
        // before the optional is dereferenced below.
        QVERIFY2(message, "the approval request never reached the broker");
        const auto body = nlohmann::ordered_json::parse(message->body.toStdString());
        QCOMPARE(QString::fromStdString(body["email"].get<std::string>()), E2eSite::operatorEmail);
        QCOMPARE(QString::fromStdString(body["appCode"].get<std::string>()), upkeep().appCode());
        // After the request is sent, the form closes and empties itself and the link returns, so
        // the next person does not find the previous address.
        QTRY_VERIFY(!email->isVisible());
        QVERIFY(email->text().isEmpty());
        QVERIFY(loginPage()->findChild<QPushButton *>(QStringLiteral("cannotScanLink"))->isVisible());
    }

    void labelJobsFromThePhoneReachThePrinterByteExact()
    {
        startStation();
        // The station chose the last installed queue as its printer.
        QCOMPARE(settings().printer.name, QStringLiteral("Zebra1"));
        const QByteArray data = labelBytes();

        // Without a printer named: the station's own, Zebra1, whose port the test captures.
        const QStringList before = CupsPeer::capturedJobs();
        sendPrintingJob(QString(), QStringLiteral("zpl"), data);
        QTRY_VERIFY_WITH_TIMEOUT(CupsPeer::capturedJobs().size() > before.size(), 30000);
        QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()), data);

        // Named: the queue that prints on the simulator's printer port.
        m_sim.request("DELETE", QStringLiteral("/_sim/print-jobs"));
        // The same bytes under another format name: the station must pass them on unchanged and
        // must not interpret them by format.
        sendPrintingJob(E2eSite::printerQueue, QStringLiteral("epl"), data);
        QTRY_VERIFY_WITH_TIMEOUT(!lastSimPrintJob().isNull(), 30000);
        QCOMPARE(lastSimPrintJob(), data);
        // The printer that printed becomes the station's printer.
        QTRY_COMPARE(settings().printer.name, E2eSite::printerQueue);
    }

    void otherJobsFromThePhone_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("route");
        // An empty banner or log text means that the row does not check it.
        QTest::addColumn<QString>("bannerText");
        QTest::addColumn<QString>("logText");
        QTest::addRow("pdf opens the preview") << "" << "pdf" << "printingPage" << "" << "";
        QTest::addRow("queue refusing jobs") << "Refusing1" << "zpl" << "loginPage" << "Cannot print on Refusing1" << "";
        QTest::addRow("unknown format") << "" << "pcl" << "loginPage" << ""
                                        << "Cannot support to print with format pcl";
    }
    void otherJobsFromThePhone()
    {
        QFETCH(QString, printer);
        QFETCH(QString, format);
        QFETCH(QString, route);
        QFETCH(QString, bannerText);
        QFETCH(QString, logText);
        startStation();
        const QByteArray data = format == QLatin1String("pdf") ? onePagePdf() : labelBytes();
        sendPrintingJob(printer, format, data);
        // The login page is already current, so waiting for it would succeed before the job
        // arrived. For those rows the banner or log wait shows that the job was handled, and the
        // last comparison then checks that the route did not change.
        if (route != QLatin1String("loginPage"))
            QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), route, 20000);
        if (!bannerText.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(banner(), bannerText, 20000);
        if (!logText.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("WARNING")) && logged(logText), 20000);
        QCOMPARE(navigator()->currentRoute(), route);
    }

    void healthyListenerIsKeptAndALostOneReopened()
    {
        startStation();
        const std::set<int> listening = brokerConnectionPorts();
        // Without this, a broker command that failed both times would compare two empty sets and
        // pass.
        QVERIFY(!listening.empty());
        // Three rounds in a row, so that a listener replaced on the second or third pass would
        // show as a changed port.
        for (int round = 0; round < 3; ++round)
            tick();
        QCOMPARE(brokerConnectionPorts(), listening);

        // The broker drops the station: the next round opens a new listener, and approvals arrive again.
        QVERIFY(TestBroker::ctl({QStringLiteral("close_all_connections"), QStringLiteral("test")}));
        // The client has to notice the loss first. A round started earlier would find it still
        // listening and leave it alone.
        QTRY_VERIFY_WITH_TIMEOUT(!m_station.amqpClient().isListening(), 15000);
        tick();
        // The upkeep's own timer may have started that listener a moment before this round.
        QTRY_VERIFY_WITH_TIMEOUT(upkeep().isListening(), 20000);
        // The new connection has a new port, so the set differs from the first one. This shows a
        // real reconnect and not a flag that was merely set back.
        QVERIFY(brokerConnectionPorts() != listening);
        signIn();
    }

    void tokenIsRenewedAfterHalfItsLife()
    {
        // Must come before the sign-in, as the lifetime is fixed when the token is issued.
        m_sim.request("POST", QStringLiteral("/_sim/identity"), {{"tokenLifetimeSeconds", 10}});
        startStation();
        signIn();
        // A copy, because the renewal replaces the station's token and the old values are needed
        // for the comparison.
        const WexleyToken first = *upkeep().wexleyToken();
        QCOMPARE(first.expiresIn, qint64(10));
        // A round within the first half of the token's life must leave it alone. With 10 seconds
        // of life, that is the first five.
        tick();
        QCOMPARE(upkeep().wexleyToken()->accessToken, first.accessToken);
        // Waits until the second half has begun. A token expiring at second 1010 gives 1010 - 10 /
        // 2 = 1005, so the wait ends at second 1006, while the old token is still valid for about
        // four seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > first.payload.exp - first.expiresIn / 2, 10000);
        tick();
        // tick() returns with the listener check, and the renewal may finish later, so the new
        // token is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(upkeep().wexleyToken()->accessToken != first.accessToken, 15000);
        // The REST client must have received the new token too; otherwise its requests would go on
        // with the old one until that expired.
        QCOMPARE(clients().quillonRestClient().accessToken(), upkeep().wexleyToken()->accessToken);
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("appsPage"));
    }

    void qrCodeGivesWayBeforeTheCodeExpires()
    {
        // Codes that live 13 s: the station hides each one after 3 s.
        m_sim.request("POST", QStringLiteral("/_sim/identity"), {{"appCodeLifetimeSeconds", 13}});
        startStation();
        QElapsedTimer shown;
        shown.start();
        const QString first = upkeep().appCode();
        auto *qr = loginPage()->findChild<QrCodeView *>(QStringLiteral("appCodeQr"));
        auto *showButton = loginPage()->findChild<QPushButton *>(QStringLiteral("showQrCodeButton"));
        // A round inside the first 3 seconds must leave the code on screen, which shows that
        // hiding depends on age and not on any round that runs.
        tick();
        QVERIFY(qr->isVisible());
        QVERIFY(!showButton->isVisible());
        // Four seconds is past the 3-second mark and leaves the 13-second code about nine seconds
        // to live, so the code is hidden well before it expires.
        QTRY_VERIFY_WITH_TIMEOUT(shown.elapsed() > 4000, 6000);
        tick();
        QVERIFY(!qr->isVisible());
        QVERIFY(showButton->isVisible());
        QTest::mouseClick(showButton, Qt::LeftButton);
        // The button has to fetch a new code; showing the old one again would bring back a code
        // that is about to expire.
        QTRY_VERIFY_WITH_TIMEOUT(upkeep().appCode() != first, 15000);
        QVERIFY(qr->isVisible());
        QCOMPARE(qr->text(), upkeep().appCode());
    }

    void programsInstallAndStartFromTheirTiles()
    {
        startStation();
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!appsPage()->isLoading(), 20000);
        QStringList names;
        for (const AppInfo &app : appsPage()->applications())
            names << app.name;
        // Compares the order as well as the names. The utilities AnyDesk and StationAgent are not
        // in this list, although upkeep installs them into the same folder.
        QCOMPARE(names, QStringList({"Calibrator", "LabelDesigner", "PressProxy", "Scanner", "ShiftReport"}));
        screenshot(QStringLiteral("apps-page"));

        // A grey tile does nothing when tapped; its button installs.
        QVERIFY(!tile(QStringLiteral("Scanner"))->app().isInstalled);
        QTest::mouseClick(tile(QStringLiteral("Scanner")), Qt::LeftButton);
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("appsPage"));
        QVERIFY(!tile(QStringLiteral("Scanner"))->findChild<QPushButton *>(QStringLiteral("settingsButton")));
        QTest::mouseClick(tile(QStringLiteral("Scanner"))->findChild<QPushButton *>(QStringLiteral("installButton")),
                          Qt::LeftButton);
        // The tile is looked up again at every poll, and the null check covers a moment in which
        // the reloading page has no such tile.
        QTRY_VERIFY_WITH_TIMEOUT(tile(QStringLiteral("Scanner")) && tile(QStringLiteral("Scanner"))->app().isInstalled,
                                 20000);
        AppTile *scanner = tile(QStringLiteral("Scanner"));
        QCOMPARE(scanner->property("installed").toBool(), true);
        QVERIFY(!scanner->findChild<QPushButton *>(QStringLiteral("installButton")));
        QVERIFY(!scanner->findChild<QLabel *>(QStringLiteral("appDate")));
        // An installed tile has the button even when there is nothing to set; it is then disabled.
        // PressProxy further down shows the enabled case.
        QVERIFY(!scanner->findChild<QPushButton *>(QStringLiteral("settingsButton"))->isEnabled());
        // The newest release of the folder is the one installed.
        QFile version(QDir(programsFolder()).filePath(QStringLiteral("Scanner/VERSION")));
        QVERIFY(version.open(QIODevice::ReadOnly));
        QCOMPARE(version.readAll().trimmed(), QByteArray("1.5.0"));

        // Starting a program runs it: the calibrator fails, and says why.
        QTest::mouseClick(tile(QStringLiteral("Calibrator"))->findChild<QPushButton *>(QStringLiteral("installButton")),
                          Qt::LeftButton);
        // The tile must count as installed before it is tapped, because a tap on a tile that is
        // not installed does nothing.
        QTRY_VERIFY_WITH_TIMEOUT(tile(QStringLiteral("Calibrator")) && tile(QStringLiteral("Calibrator"))->app().isInstalled,
                                 20000);
        QTest::mouseClick(tile(QStringLiteral("Calibrator")), Qt::LeftButton);
        // Only the end of the banner is compared: the program's name followed by the reason it
        // gave itself.
        QTRY_VERIFY_WITH_TIMEOUT(banner().endsWith(QStringLiteral("Calibrator.exe calibration target not found")), 20000);

        screenshot(QStringLiteral("apps-page-installed"));

        // A program with a settings file opens its settings right after the install.
        QTest::mouseClick(tile(QStringLiteral("PressProxy"))->findChild<QPushButton *>(QStringLiteral("installButton")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), QStringLiteral("proxySettingsPage"), 20000);
        const QString settingsFile =
            QDir(programsFolder()).filePath(QStringLiteral("PressProxy/appsettings.Production.json"));
        // The logged argument shows that the page was opened for the file inside PressProxy's own
        // folder, which the route name alone would not tell.
        QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("Page: proxySettingsPage, arguments: ") + settingsFile), 10000);
        // tile() reads the current page, so the settings page has to be closed before the tiles
        // can be looked up again.
        navigator()->pop();
        QTRY_VERIFY(tile(QStringLiteral("PressProxy")));
        QVERIFY(tile(QStringLiteral("PressProxy"))->findChild<QPushButton *>(QStringLiteral("settingsButton"))->isEnabled());

        // A download that fails its checksum installs nothing.
        QTest::mouseClick(tile(QStringLiteral("ShiftReport"))->findChild<QPushButton *>(QStringLiteral("installButton")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(banner().contains(QStringLiteral("checksum"), Qt::CaseInsensitive), 20000);
        QVERIFY(!tile(QStringLiteral("ShiftReport"))->app().isInstalled);
        // QDir::isEmpty() is also true for a folder that does not exist, so this accepts both no
        // folder and an empty one, but no leftover of the refused download.
        QVERIFY(QDir(QDir(programsFolder()).filePath(QStringLiteral("ShiftReport"))).isEmpty());
    }

    void utilitiesAreInstalledOnceAndKeptRunning()
    {
        startStation();
        const QString anyDesk = QDir(programsFolder()).filePath(QStringLiteral("AnyDesk/AnyDesk.exe"));
        const QString running = QDir(programsFolder()).filePath(QStringLiteral("AnyDesk/.running"));
        // Nobody is signed in yet: upkeep installs utilities on its own, and the login page is
        // enough for that.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(anyDesk), 20000);
        // The .running file stands for a started program. Its absence here separates the round
        // that installs from the later one that starts.
        QVERIFY(!QFile::exists(running));
        // The next round finds it installed and not running, and starts it.
        tick();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(running), 20000);

        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!appsPage()->isLoading(), 20000);
        QVERIFY(utilityTile(QStringLiteral("AnyDesk")));
        QVERIFY(utilityTile(QStringLiteral("AnyDesk"))->property("installed").toBool());
    }

    void refusedServiceLoginIsShownWithItsCause()
    {
        const DeploymentConfig deployed = m_station.deploymentConfig();
        // The station is shared, so the working secret must return even when a check below leaves
        // the function early. The guard captures by reference and is therefore declared after the
        // configuration it restores.
        const auto restore = qScopeGuard([&] { m_station.setDeploymentConfig(deployed); });
        DeploymentConfig revoked = deployed;
        revoked.wexleyClientSecret = QStringLiteral("revoked");
        // Set before the window is created, so that its first service sign-in already uses the
        // revoked secret.
        m_station.setDeploymentConfig(revoked);
        m_app = std::make_unique<QuillonStationApp>(m_station, QStringLiteral("Quillon-Station"));
        m_app->show();
        QTRY_VERIFY_WITH_TIMEOUT(banner().contains(QLatin1String("cannot sign in at")), 20000);
        // The banner must name the account that was refused and the HTTP status, so the reader can
        // tell which login to correct.
        QVERIFY2(banner().contains(settings().wexley.userEmail) && banner().contains(QLatin1String("401")),
                 qPrintable(banner()));
        // A refused service login must not be reported as a missing access right of some user.
        QVERIFY2(!banner().contains(QLatin1String("don't have the access")), qPrintable(banner()));
    }

    void aRunningUtilityIsNotStartedAgain()
    {
        const QString agent = QDir(programsFolder()).filePath(QStringLiteral("StationAgent"));
        const QString starts = QDir(agent).filePath(QStringLiteral("starts"));
        startStation();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(agent).filePath(QStringLiteral("StationAgent.exe"))), 20000);
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!appsPage()->isLoading(), 20000);
        // The first start must be on record before the passes are counted; otherwise one of them
        // could be the pass that makes the first, legitimate start.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(starts), 20000);

        // Every pass finds it installed; none may start a second copy while the first runs.
        QSignalSpy checked(&upkeep(), &StationUpkeep::utilitiesChecked);
        for (int pass = 1; pass <= 5; ++pass) {
            upkeep().tick();
            // Each pass is awaited before the next begins. The comparison is >= and not ==,
            // because upkeep's own timer can add a pass in between.
            QTRY_VERIFY_WITH_TIMEOUT(checked.size() >= pass, 20000);
        }
        QFile startsFile(starts);
        QVERIFY(startsFile.open(QIODevice::ReadOnly));
        // The file holds one process id per start. It is trimmed first, because "4711\n" would
        // otherwise split into "4711" and an empty entry and count as two starts.
        const QList<QByteArray> pids = startsFile.readAll().trimmed().split('\n');
        QCOMPARE(pids.size(), 1);
        // The one recorded process must still be alive. If it had ended, a single start would not
        // show that a running copy is left alone.
        QVERIFY2(QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pids.first())), pids.first().constData());
    }

    void appsPageMenu_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("route");
        QTest::addRow("Scan") << "Scan" << "checkBarcodeOrQrCodePage";
        QTest::addRow("Binning") << "Binning" << "binningMenuPage";
        QTest::addRow("Shipping") << "Shipping" << "shipGroupsListPage";
        QTest::addRow("Labels") << "Labels" << "labelsMenuPage";
        QTest::addRow("Tables") << "Tables" << "packerTablesListPage";
    }
    void appsPageMenu()
    {
        QFETCH(QString, button);
        QFETCH(QString, route);
        startStation();
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!appsPage()->isLoading(), 20000);
        QTest::mouseClick(buttonWithText(appsPage(), button), Qt::LeftButton);
        // Index 2 is the page above loginPage and appsPage. value() gives an empty string while
        // the stack is still shorter, so polling never reads out of range.
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->routeNames().value(2), route, 10000);
    }

    void wedgeScanOnTheAppsPageOpensTheScanAndRoutePage()
    {
        startStation();
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!appsPage()->isLoading(), 20000);
        // Drops the requests made while signing in and loading, so the list checked at the end
        // holds those made from the scan onwards.
        m_sim.clearRequests();
        // Typed as a wedge scanner ending its codes with Enter does: the code, then Return.
        QTest::keyClicks(appsPage(), QStringLiteral("SG30001"));
        QTest::keyClick(appsPage(), Qt::Key_Return);
        // The scan page is checked through the log because it soon gives way to binInfoPage at the
        // same stack position, and polling the route could miss it.
        QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("Page: checkBarcodeOrQrCodePage, arguments: SG30001")), 10000);
        // The ship group being binned is found under its own code and opens its bin.
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->routeNames().value(2), QStringLiteral("binInfoPage"), 10000);
        const QStringList requests = m_sim.serviceRequests();
        QVERIFY2(requests.contains(QStringLiteral("GET /quillon/lv/api/ship-groups/SG30001")), qPrintable(requests.join(QLatin1Char('\n'))));
    }

    void closingTheAppsPageSignsTheOperatorOut()
    {
        startStation();
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!appsPage()->isLoading(), 20000);
        // Kept for comparison: a code that has already been used for a sign-in must not be offered
        // to the next operator.
        const QString usedCode = upkeep().appCode();
        // The operator's own rows: a scan and a phone's label printed while signed in.
        wedge(appsPage(), QStringLiteral("A12"));
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->routeNames().value(2), QStringLiteral("binInfoPage"), 15000);
        navigator()->pop();
        const qsizetype printsSignedIn = m_station.printJournal().entries().size();
        sendPrintingJob(E2eSite::printerQueue, QStringLiteral("zpl"), QByteArray("^XA^FDsigned in^FS^XZ"));
        QTRY_COMPARE_WITH_TIMEOUT(m_station.printJournal().entries().size(), printsSignedIn + 1, 20000);
        // Journals put their newest entry first. Both rows must carry the operator now; otherwise
        // the checks for empty e-mails after the sign-out would pass without anything having been
        // removed.
        QCOMPARE(m_station.scanJournal().entries().first().operatorEmail, E2eSite::operatorEmail);
        QCOMPARE(m_station.printJournal().entries().first().operatorEmail, E2eSite::operatorEmail);

        closeTheAppsPage();
        // closeTheAppsPage() has already waited for the token to go, so what remains in the
        // clients can be compared without polling.
        QCOMPARE(clients().user(), QString());
        for (RestClient *client : {&clients().quillonRestClient(), &clients().kelvaneRestClient(),
                                   &clients().varrickRestClient(), &clients().dravoRestClient()}) {
            // Each of the four REST clients holds its own copy of token and user. One left filled
            // would let later requests go out in the name of the operator who has gone.
            QCOMPARE(client->accessToken(), QString());
            QCOMPARE(client->user(), QString());
        }
        // The station lives through every test of this class: rows of earlier ones may stay, not the operator's.
        for (const ScanJournalEntry &entry : m_station.scanJournal().entries())
            QVERIFY2(entry.operatorEmail.isEmpty(), qPrintable(entry.code));
        for (const PrintJournalEntry &entry : m_station.printJournal().entries())
            QVERIFY2(entry.operatorEmail.isEmpty(), qPrintable(entry.what));
        auto *note = loginPage()->findChild<QLabel *>(QStringLiteral("signedOutNote"));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), E2eSite::operatorEmail + QStringLiteral(" was signed out"));
        // A fresh code for the next operator, and the listener still there for the approval.
        QTRY_VERIFY_WITH_TIMEOUT(upkeep().appCode() != usedCode, 15000);
        QVERIFY(upkeep().isListening());
        screenshot(QStringLiteral("login-page-signed-out"));

        // The phones still print through the station while nobody is signed in.
        m_sim.request("DELETE", QStringLiteral("/_sim/print-jobs"));
        // Taken after the sign-out, so the comparison below counts just the job printed while
        // nobody is signed in.
        const qsizetype printsBefore = m_station.printJournal().entries().size();
        const QByteArray label("^XA^FDnobody signed in^FS^XZ");
        sendPrintingJob(E2eSite::printerQueue, QStringLiteral("zpl"), label);
        QTRY_COMPARE_WITH_TIMEOUT(lastSimPrintJob(), label, 30000);
        QCOMPARE(m_station.printJournal().entries().size(), printsBefore + 1);
        QCOMPARE(m_station.printJournal().entries().first().operatorEmail, QString());

        // A second sign-in on the same window shows that the sign-out left the station usable, and
        // that the note about the previous operator disappears.
        signIn();
        QVERIFY(!note->isVisible());
        QCOMPARE(upkeep().wexleyToken()->payload.email, E2eSite::operatorEmail);
    }

    void scansBeforeSignInSaySignInFirst_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addRow("wedge on the status page") << "status page";
        QTest::addRow("tap on the scan journal") << "journal";
    }
    void scansBeforeSignInSaySignInFirst()
    {
        QFETCH(QString, where);
        startStation();
        QTest::mouseClick(loginPage()->findChild<QPushButton *>(QStringLiteral("stationStatusButton")), Qt::LeftButton);
        QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("stationStatusPage"));
        m_sim.clearRequests();
        if (where == QLatin1String("status page")) {
            wedge(navigator()->currentPage(), QStringLiteral("SG30001"));
        } else {
            // Puts an entry in the journal directly, as if scanned earlier, and keeps its id.
            // Other entries may have the same code, so the row is later found by this id.
            const int earlier = m_station.scanJournal().record(QStringLiteral("SG30001"), ScanJournalEntry::Source::Scanner);
            // The result is kept but not awaited, as the test has to go on and tap a row while the
            // journal page is still open.
            [[maybe_unused]] auto journal = navigator()->push(Routes::scanJournalPage);
            QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("scanJournalPage"));
            QPushButton *row = nullptr;
            for (QPushButton *candidate : navigator()->currentPage()->findChild<QWidget *>(QStringLiteral("scanRows"))
                                              ->findChildren<QPushButton *>(QStringLiteral("listRow"))) {
                if (candidate->property("scanId").toInt() == earlier)
                    row = candidate;
            }
            QVERIFY(row);
            QTest::mouseClick(row, Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(banner(), QStringLiteral("Sign in first"), 10000);
        // In the journal case this also shows that the journal page has closed again; in the wedge
        // case the status page was never left.
        QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("stationStatusPage"));
        // The refused scan is recorded as well, as the newest entry, with the same reason the
        // banner showed.
        const ScanJournalEntry scan = m_station.scanJournal().entries().first();
        QCOMPARE(scan.code, QStringLiteral("SG30001"));
        QCOMPARE(scan.outcome, ScanJournalEntry::Outcome::Failed);
        QCOMPARE(scan.text, QStringLiteral("Sign in first"));
        const QStringList requests = m_sim.serviceRequests();
        // The scan must be stopped in the station: no request carrying the code may reach a
        // service while nobody is signed in.
        QVERIFY2(!requests.join(QLatin1Char(' ')).contains(QLatin1String("SG30001")), qPrintable(requests.join(QLatin1Char('\n'))));
        QVERIFY(!logged(QStringLiteral("don't have the access")));
    }

    void stationWithoutAPrinterListensAndSaysWhatItCannotPrint()
    {
        // Replaces the lookup of installed printers with a coroutine that returns an empty list,
        // so the station behaves as if it had no queue although the private cupsd has several.
        m_app = std::make_unique<QuillonStationApp>(m_station, QStringLiteral("Quillon-Station"), nullptr,
                                                    []() -> QCoro::Task<QStringList> { co_return QStringList(); });
        m_app->resize(1280, 800);
        m_app->show();
        QTRY_VERIFY_WITH_TIMEOUT(!upkeep().appCode().isEmpty(), 20000);
        // A missing printer must not keep the station from listening; approvals and the refused
        // job below both arrive through that listener.
        QTRY_VERIFY_WITH_TIMEOUT(upkeep().isListening(), 30000);
        QCOMPARE(settings().printer.name, QString());
        const QString cannotPrint =
            QStringLiteral("Cannot print the job from the phone: this station has no printer installed");
        sendPrintingJob(QString(), QStringLiteral("zpl"), QByteArray("^XA^FDno printer^FS^XZ"));
        QTRY_COMPARE_WITH_TIMEOUT(banner(), cannotPrint, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("WARNING")) && logged(cannotPrint), 10000);
        // The QR code it shows can be approved.
        signIn();
    }

    void signedOutOperatorIsInNoLaterLogLine()
    {
        startStation();
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!appsPage()->isLoading(), 20000);
        // Copied before the sign-out, since the station no longer has the token afterwards and the
        // log lines are searched for it.
        const QString token = upkeep().wexleyToken()->accessToken;
        // Shows that the address does appear in the log while the operator is signed in; without
        // that, its absence later would say nothing.
        QVERIFY(logged(E2eSite::operatorEmail));
        closeTheAppsPage();
        // This line divides the log, so it must have reached the simulator before the activity
        // below adds more lines.
        QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("Signed out")), 10000);

        // What a station does next: upkeep passes, a scan, a phone's print job, another station's
        // approval naming the same operator.
        tick();
        QTest::mouseClick(loginPage()->findChild<QPushButton *>(QStringLiteral("stationStatusButton")), Qt::LeftButton);
        QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("stationStatusPage"));
        wedge(navigator()->currentPage(), QStringLiteral("PB20001"));
        QTRY_COMPARE_WITH_TIMEOUT(banner(), QStringLiteral("Sign in first"), 10000);
        const qsizetype printsBefore = m_station.printJournal().entries().size();
        sendPrintingJob(E2eSite::printerQueue, QStringLiteral("zpl"), QByteArray("^XA^FDafter sign-out^FS^XZ"));
        RawAmqpPeer phone(QStringLiteral("/"));
        const nlohmann::ordered_json otherStation{{"appId", "1111111111111"},
                                                  {"user", {{"email", E2eSite::operatorEmail.toStdString()}}},
                                                  {"location", "LV"}};
        phone.publish(E2eSite::exchange, QStringLiteral("tx.lv.quillon-mobile.auth"),
                      QByteArray::fromStdString(otherStation.dump()));
        QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("Ignored a message for station 1111111111111")), 20000);
        // Waits for the final report of the job, not just its journal row, so that the lines
        // logged while it prints are among those examined.
        QTRY_VERIFY_WITH_TIMEOUT(m_station.printJournal().entries().size() == printsBefore + 1
                                     && m_station.printJournal().entries().first().isFinal(),
                                 30000);
        tick();

        const QStringList lines = m_sim.logLines();
        // Takes the first line that ends with the marker, so everything the station logged after
        // that point is examined.
        const auto signedOut = std::find_if(lines.begin(), lines.end(), [](const QString &line) {
            return line.endsWith(QLatin1String("Signed out"));
        });
        QVERIFY(signedOut != lines.end());
        int later = 0;
        for (auto line = signedOut + 1; line != lines.end(); ++line, ++later) {
            // Compared without regard to case, because an address written in another case would
            // still name the operator.
            QVERIFY2(!line->contains(E2eSite::operatorEmail, Qt::CaseInsensitive), qPrintable(*line));
            QVERIFY2(!line->contains(token), qPrintable(*line));
        }
        qInfo("%d log lines after the sign-out, none with the operator's e-mail or token", later);
        // Guards against an empty pass: with no lines after the marker the loop would check
        // nothing. At least six are required, which the activity above must produce.
        QVERIFY(later > 5);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so its generated moc code has to be
// included below, where the class is already complete.
STATION_TEST_MAIN(TestSignInAndHome)
#include "tst_sign_in_and_home.moc"
