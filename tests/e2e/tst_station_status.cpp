// The station status page as IT meets it: opened from the login page before anyone signs in and
// from the apps page after, against the simulator with everything reachable, with services that
// do not answer or refuse, a stopped broker and a stopped CUPS queue; never a secret on it.
#include "cups_peer.h"
#include "e2e_site.h"
#include "screenshot.h"
#include "site_sim.h"
#include "test_broker.h"
#include "test_main.h"
#include "widget_finders.h"

#include "app/quillon_station_app.h"
#include "core/network/rest_client.h"
#include "core/settings/deployment_config.h"
#include "core/station/network_clients.h"
#include "core/station/service_status.h"
#include "core/station/station.h"
#include "core/station/station_status.h"
#include "core/station/station_upkeep.h"
#include "ui/apps/apps_page.h"
#include "ui/login/login_page.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"
#include "ui/status/station_status_page.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

using ordered_json = nlohmann::ordered_json;

// Every check waits at most five seconds; they run side by side.
constexpr int kCheckMs = 30000;

/// One row of the page: its title, the state word and every text in it.
struct Row {
    // Text of the label named statusTitle. It stays empty in the default Row that the lookups
    // return when no row matches.
    QString title;
    // Text of the label named statusBadge. A missing row gives an empty state, which equals none
    // of the words the tests expect, so a lookup that finds nothing fails the comparison instead
    // of passing.
    QString state;
    // Every label of the row in turn, title and state included, with a newline after each. The
    // newline keeps a substring check from matching across the end of one label and the start of
    // the next.
    QString text;
};

// Copies the texts out of the widgets, because rows are rebuilt when the state changes: the copies
// outlive the frames, but they go stale and must be read again after each check.
QList<Row> rowsOf(QWidget *page)
{
    QList<Row> rows;
    for (QFrame *frame : page->findChildren<QFrame *>(QStringLiteral("statusRow"))) {
        Row row;
        for (QLabel *label : frame->findChildren<QLabel *>()) {
            if (label->objectName() == QLatin1String("statusTitle"))
                row.title = label->text();
            else if (label->objectName() == QLatin1String("statusBadge"))
                row.state = label->text();
            row.text += label->text() + QLatin1Char('\n');
        }
        rows.append(row);
    }
    return rows;
}

// Compares the whole title, so "Order management KY" does not pick up the row of "Order management
// KY2".
Row rowTitled(QWidget *page, const QString &title)
{
    for (const Row &row : rowsOf(page)) {
        if (row.title == title)
            return row;
    }
    return {};
}

/// The row of a printer queue, whatever marks its title carries ("default", "label printer").
Row queueRow(QWidget *page, const QString &queue)
{
    for (const Row &row : rowsOf(page)) {
        // The " (" belongs to the match: for Zebra1 it accepts "Queue Zebra1" and "Queue Zebra1
        // (default)", but not the row of a queue called Zebra10.
        if (row.title == QStringLiteral("Queue ") + queue || row.title.startsWith(QStringLiteral("Queue %1 (").arg(queue)))
            return row;
    }
    return {};
}

/// True once every row is laid out and shown (rows are made anew with every change).
bool rowsShown(QWidget *page)
{
    const QList<QFrame *> rows = page->findChildren<QFrame *>(QStringLiteral("statusRow"));
    // std::all_of is true for an empty range, so the emptiness test is what makes this fail while
    // the page has no rows yet.
    return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [](QFrame *row) {
        return row->isVisible() && row->height() > 0;
    });
}

/// Scrolls the page so that the row with this title shows at the top (what a finger does).
void scrollTo(QWidget *page, const QString &title)
{
    auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("statusScroll"));
    for (QFrame *frame : page->findChildren<QFrame *>(QStringLiteral("statusRow"))) {
        auto *label = frame->findChild<QLabel *>(QStringLiteral("statusTitle"));
        // A prefix is enough here, so callers may pass part of a long title, such as "Sign-ins and
        // print jobs". mapTo gives the position within the scrolled content whatever the current
        // scroll offset, and 8 pixels are left above the row. The scroll bar clamps the value: a
        // row at 0 asks for -8 and gets 0, and a row near the end stops at the maximum.
        if (label && label->text().startsWith(title))
            scroll->verticalScrollBar()->setValue(frame->mapTo(scroll->widget(), QPoint(0, 0)).y() - 8);
    }
}

// Takes the text of labels and buttons whether or not they are visible, so the search for secrets
// also covers widgets that are hidden at that moment.
QString allShownText(QWidget *page)
{
    QStringList texts;
    for (QLabel *label : page->findChildren<QLabel *>())
        texts << label->text();
    for (QPushButton *button : page->findChildren<QPushButton *>())
        texts << button->text();
    return texts.join(QLatin1Char('\n'));
}

bool cupsCommand(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    // The administration tools of CUPS often live in /usr/sbin, which may be absent from a normal
    // user's PATH. The bare name is the fallback and is looked up in PATH.
    const QString program = QFile::exists(QStringLiteral("/usr/sbin/") + tool) ? QStringLiteral("/usr/sbin/") + tool : tool;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started or runs past 30 seconds.
    // The exit status is asked as well because the exit code means nothing after a crash.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestStationStatus : public QObject
{
    Q_OBJECT

private:
    // One simulator serves the whole run; init resets it before each test so that requests and
    // faults of one test do not reach the next.
    SiteSim m_sim;
    // Why the site could not be prepared, or empty when it could. init and cleanup both look at it
    // before they touch the simulator.
    QString m_problem;
    QTemporaryDir m_home;
    // Starts with an empty configuration and is handed to E2eSite::prepare before the first test.
    // The tests share this one station, while the app on top of it is made anew.
    Station m_station{DeploymentConfig{}};
    // Set by init and destroyed by cleanup. It is declared after the station, so if it still
    // exists at the end of the run it is destroyed before the station it was started with.
    std::unique_ptr<QuillonStationApp> m_app;

    // This and upkeep() dereference m_app, so they may be used only while a test has its app
    // running.
    Navigator *navigator() const { return m_app->navigator(); }
    StationUpkeep &upkeep() const { return m_app->upkeep(); }

    /// Taps the big button of the page on top and waits for the status page's first check to end.
    StationStatusPage *openStatusFrom(QWidget *page)
    {
        // A null page is accepted, so callers can pass the result of a failed qobject_cast and get
        // null back. The QVERIFY macros return without a value and cannot be used in this
        // function; the caller has to verify the pointer.
        auto *button = page ? page->findChild<QPushButton *>(QStringLiteral("stationStatusButton")) : nullptr;
        if (!button || !button->isVisible() || button->text() != QLatin1String("Station status")) {
            qWarning("no \"Station status\" button on the page");
            return nullptr;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return navigator()->currentRoute() == QLatin1String("stationStatusPage"); }, 5000))
            return nullptr;
        auto *status = qobject_cast<StationStatusPage *>(navigator()->currentPage());
        // The page is handed out only once its first check has ended, so callers can read the rows
        // straight away.
        if (status && !waitForChecks(status))
            return nullptr;
        return status;
    }

    static bool waitForChecks(StationStatusPage *page)
    {
        // The check starts right after the page shows.
        QTest::qWait(50);
        // isChecking() is false before a check begins as well as after it ends. Without the pause
        // above, this wait could be over at once and the rows would be read without results.
        return QTest::qWaitFor([page] { return !page->status()->isChecking(); }, kCheckMs);
    }

    /// Taps "Check now": busy at once, the page usable meanwhile, done within the checks' time.
    void checkNow(StationStatusPage *page)
    {
        // A failing QVERIFY returns from this helper only. The test is still marked as failed, but
        // the caller carries on with its next line.
        QVERIFY(page->checkNowButton()->isEnabled());
        QTest::mouseClick(page->checkNowButton(), Qt::LeftButton);
        // Asserted with no wait after the click, so the click itself has to mark the check as
        // running and disable the button; a start put off to a later event would fail here.
        QVERIFY(page->status()->isChecking());
        QVERIFY(!page->checkNowButton()->isEnabled());
        QVERIFY(!page->isLoading());
        auto *checking = page->findChild<QLabel *>(QStringLiteral("checkingLabel"));
        QVERIFY(checking && checking->isVisible());
        // No pause is needed as in waitForChecks, because the check has already been seen running.
        QVERIFY(QTest::qWaitFor([page] { return !page->status()->isChecking(); }, kCheckMs));
        QVERIFY(page->checkNowButton()->isEnabled());
        QVERIFY(!checking->isVisible());
    }

    /// No secret of the deployment, nor a token the station holds, in anything the page shows.
    void verifyNoSecret(QWidget *page)
    {
        // Secrets and tokens are read at the time of the call, so the same helper serves before
        // sign-in and after it. A new secret in the deployment configuration has to be added to
        // this list to be covered.
        const DeploymentConfig &config = m_station.deploymentConfig();
        QStringList secrets{config.wexleyClientSecret, config.wexleyUserPassword, config.rabbitPassword,
                            config.s3AccessKey, config.s3SecretKey};
        for (const SablewayClient &client : config.sablewayClients)
            secrets << client.apiKey;
        NetworkClients &clients = m_station.networkClients();
        secrets << clients.wexleyRestClient().accessToken() << clients.quillonRestClient().accessToken();
        // Before sign-in there may be no token, hence the test before it is dereferenced.
        if (upkeep().wexleyToken())
            secrets << upkeep().wexleyToken()->accessToken;
        const QString shown = allShownText(page);
        for (const QString &secret : std::as_const(secrets)) {
            // contains() is true for an empty string, so a secret that is not set would otherwise
            // count as shown.
            if (!secret.isEmpty())
                QVERIFY2(!shown.contains(secret), qPrintable(QStringLiteral("a secret is shown:\n") + shown));
        }
    }

    QString siteFaultPath(const QString &site) const
    {
        // Faults are matched by path, so scheme and host are dropped from the site's URL.
        return QUrl(m_station.deploymentConfig().quillonHostByLocation.value(site)).path();
    }

    void addFault(const ordered_json &fault)
    {
        // Starts at 0 so that a status left unset cannot pass for 200. A fault stays in force
        // until it is deleted, which the tests and cleanup do.
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/faults"), fault, &status);
        QCOMPARE(status, 200);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qApp->setStyleSheet(appStyleSheet());
        // The problem is kept instead of failing here, so that init can report it for each test by
        // name.
        m_problem = E2eSite::prepare(m_sim, m_station, m_home.path());
    }

    void init()
    {
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        // The simulator is reset before the app starts, so that the requests of the starting
        // station already belong to this test.
        m_sim.reset();
        E2eSite::startStation(m_app, m_station);
    }

    void cleanup()
    {
        // The app goes first, so it no longer sends requests while the faults are lifted. After a
        // failed init the pointer is null and the reset does nothing.
        m_app.reset();
        // Lifts faults also when a test returned early from a failed check.
        if (m_problem.isEmpty())
            m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
    }

    void fromTheLoginPageBeforeSignIn()
    {
        auto *login = qobject_cast<LoginPage *>(navigator()->currentPage());
        QVERIFY(login);
        saveScreenshot(m_app.get(), "station_status_button_login");
        StationStatusPage *page = openStatusFrom(login);
        QVERIFY(page);

        // Every service of the configuration, the station's own site first, and all reachable.
        QStringList titles;
        // The order is read from the status object behind the page; only the first two titles are
        // fixed by the comparison below.
        for (const ServiceStatus &service : page->status()->services())
            titles << service.title;
        QCOMPARE(titles.mid(0, 2), (QStringList{"Deployment configuration", "Order management LV"}));
        QCOMPARE(rowTitled(page, QStringLiteral("Deployment configuration")).state, QStringLiteral("loaded"));
        for (const char *title : {"Order management KY", "Order management KY2", "Order management QTX",
                                  "Order management DE", "Order management TRNW", "Identity service",
                                  "Message broker and exchange", "Program store", "Log destination",
                                  "Print provider LV", "Print provider DE"}) {
            const Row row = rowTitled(page, QString::fromLatin1(title));
            QVERIFY2(row.state == QLatin1String("reachable"), qPrintable(QString::fromLatin1(title) + QStringLiteral(": ") + row.text));
            QVERIFY2(row.text.contains(QStringLiteral("Last answer ")), qPrintable(row.text));
            // The answer time is followed by what was asked in brackets, such as "(Check now)" or
            // "(GET ".
            QVERIFY2(row.text.contains(QStringLiteral(" ms (")), qPrintable(row.text));
        }
        QVERIFY(rowTitled(page, QStringLiteral("Identity service")).text.contains(m_station.deploymentConfig().wexleyHost));
        // The site's label printers need an operator's token.
        const Row printers = rowTitled(page, QStringLiteral("Label printers"));
        QCOMPARE(printers.state, QStringLiteral("not checked"));
        QVERIFY(printers.text.contains(QStringLiteral("once an operator has signed in")));

        const QString shown = allShownText(page);
        QVERIFY(shown.contains(QStringLiteral("nobody signed in")));
        QVERIFY(shown.contains(m_sim.configPath()));
        QVERIFY(shown.contains(QStringLiteral("1.4.2")));
        QVERIFY(shown.contains(m_station.appSettings().appId));
        const Row listener = rowTitled(page, QStringLiteral("Sign-ins and print jobs from Quillon-Mobile"));
        QCOMPARE(listener.state, QStringLiteral("listening"));
        QVERIFY2(listener.text.contains(QStringLiteral("tx.lv.quillon-mobile.*")), qPrintable(listener.text));
        // Looked up by queue name because the title also carries the "default" mark checked below,
        // which an exact title would miss.
        const Row zebra = queueRow(page, QStringLiteral("Zebra1"));
        QVERIFY2(zebra.state == QLatin1String("idle"), qPrintable(allShownText(page)));
        QVERIFY2(zebra.title.contains(QStringLiteral("default")), qPrintable(zebra.title));
        const Row refusing = queueRow(page, QStringLiteral("Refusing1"));
        QVERIFY2(refusing.text.contains(QStringLiteral("Rejects new jobs: ")), qPrintable(refusing.text));
        verifyNoSecret(page);

        // Readable on the station's screen: the rows scroll, the state words keep their width.
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("statusScroll"));
        QVERIFY(scroll);
        // Retried because the layout settles in the event loop after the rows are made. The
        // content has to be taller than the viewport for scrolling to be needed.
        QTRY_VERIFY(scroll->widget()->height() > scroll->viewport()->height());
        QVERIFY(page->checkNowButton()->height() >= 64);
        QTRY_VERIFY(rowsShown(page));
        // The number of checks is left open. The label printers still "not checked" and the queue
        // that rejects jobs are on the page at this point, and neither may turn the summary into a
        // problem.
        QVERIFY2(QRegularExpression(QStringLiteral("^All \\d+ checks pass$")).match(page->summaryText()).hasMatch(),
                 qPrintable(page->summaryText()));
        saveScreenshot(m_app.get(), "station_status_login");

        // The first check ran by itself when the page opened; this one covers the button.
        checkNow(page);
        QCOMPARE(rowTitled(page, QStringLiteral("Program store")).state, QStringLiteral("reachable"));

        // Back where IT came from: the sign-in code is still there.
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("backButton")), Qt::LeftButton);
        QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("loginPage"));
    }

    void fromTheAppsPageSignedIn()
    {
        // Plays the operator's approval: the simulator gets the code of this station and the
        // operator's email, and the station then has to leave the login page by itself.
        const ordered_json body{{"appCode", upkeep().appCode().toStdString()},
                                {"email", E2eSite::operatorEmail.toStdString()}};
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/approve"), body, &status);
        QCOMPARE(status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentRoute(), QStringLiteral("appsPage"), 20000);
        QVERIFY(upkeep().wexleyToken());

        auto *apps = qobject_cast<AppsPage *>(navigator()->currentPage());
        QVERIFY(apps);
        QTRY_VERIFY_WITH_TIMEOUT(!apps->isLoading(), 20000);
        saveScreenshot(m_app.get(), "station_status_button_apps");
        StationStatusPage *page = openStatusFrom(apps);
        QVERIFY(page);
        // Each label printer of the site, asked without printing anything.
        int labelPrinters = 0;
        for (const Row &row : rowsOf(page)) {
            // The space at the end matters: it lets through the rows of single printers and leaves
            // out the summary row "Label printers".
            if (!row.title.startsWith(QStringLiteral("Label printer ")))
                continue;
            ++labelPrinters;
            QVERIFY2(row.state == QLatin1String("reachable"), qPrintable(row.text));
        }
        // Without this, a page that lists no label printer would pass the loop unchecked.
        QVERIFY(labelPrinters > 0);
        QVERIFY(m_sim.serviceRequests(QStringLiteral("POST")).filter(QStringLiteral("/label-printer/")).isEmpty());

        // The station's own requests to its site: the listing of the printers went through them.
        const Row site = rowTitled(page, QStringLiteral("Order management LV"));
        QCOMPARE(site.state, QStringLiteral("reachable"));
        // Either source may have given the latest answer: the station's own GET or the page's
        // check, whichever came last.
        QVERIFY2(site.text.contains(QStringLiteral("(GET ")) || site.text.contains(QStringLiteral("(Check now)")),
                 qPrintable(site.text));
        const QString shown = allShownText(page);
        QVERIFY(shown.contains(E2eSite::operatorEmail));
        const QDateTime renews = page->status()->facts().tokenRenewsAt;
        // An invalid date formats to an empty string, and the search below would then be satisfied
        // by the words "renews after " alone.
        QVERIFY(renews.isValid());
        QVERIFY(shown.contains(QStringLiteral("renews after ") + renews.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        verifyNoSecret(page);
        QTRY_VERIFY(rowsShown(page));
        saveScreenshot(m_app.get(), "station_status_signed_in");
        scrollTo(page, QStringLiteral("Print provider DE"));
        saveScreenshot(m_app.get(), "station_status_signed_in_printers");

        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("backButton")), Qt::LeftButton);
        QTRY_COMPARE(navigator()->currentRoute(), QStringLiteral("appsPage"));
    }

    void servicesDownOrRefusing()
    {
        auto *login = qobject_cast<LoginPage *>(navigator()->currentPage());
        StationStatusPage *page = openStatusFrom(login);
        QVERIFY(page);
        // The state before the fault, so that "not reachable" further down can be put down to the
        // fault.
        QCOMPARE(rowTitled(page, QStringLiteral("Order management KY")).state, QStringLiteral("reachable"));

        // KY's server drops every connection (KY2's stays up); the print provider refuses every client.
        addFault({{"path", siteFaultPath(QStringLiteral("KY")).toStdString() + "/"}, {"reset", true}});
        const QString shipping = QUrl(m_station.deploymentConfig().sablewayHost).path() + QStringLiteral("/api/v1/shipping");
        addFault({{"path", shipping.toStdString()}, {"status", 401}, {"body", "{\"message\":\"Unknown client\"}"}});
        // Lifts the faults when a failed check leaves the test before the explicit DELETE below.
        const auto removeFaults = qScopeGuard([this] { m_sim.request("DELETE", QStringLiteral("/_sim/faults")); });
        checkNow(page);
        const Row ky = rowTitled(page, QStringLiteral("Order management KY"));
        QCOMPARE(ky.state, QStringLiteral("not reachable"));
        QVERIFY2(ky.text.contains(QStringLiteral("Last error ")), qPrintable(ky.text));
        QCOMPARE(rowTitled(page, QStringLiteral("Order management KY2")).state, QStringLiteral("reachable"));
        const Row de = rowTitled(page, QStringLiteral("Print provider DE"));
        QCOMPARE(de.state, QStringLiteral("not reachable"));
        // Both halves are wanted: the kind of refusal, and the message taken from the JSON body of
        // the 401 set above.
        QVERIFY2(de.text.contains(QStringLiteral("Unauthorised: ")) && de.text.contains(QStringLiteral("Unknown client")),
                 qPrintable(de.text));
        verifyNoSecret(page);
        QTRY_VERIFY(rowsShown(page));
        scrollTo(page, QStringLiteral("Order management KY"));
        saveScreenshot(m_app.get(), "station_status_faults");
        scrollTo(page, QStringLiteral("Print provider LV"));
        saveScreenshot(m_app.get(), "station_status_faults_provider");
        // Lifted before the broker is stopped, since the summary further down must name exactly
        // two problems and KY must be reachable again.
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));

        // A stopped broker: the check says so in the broker's words, and so does the listener.
        const auto restart = qScopeGuard([] { TestBroker::ctl({QStringLiteral("start_app")}); });
        QVERIFY(TestBroker::ctl({QStringLiteral("stop_app")}));
        // The station notices the lost connection in its own time, so this waits for it before the
        // page is asked to check.
        QTRY_VERIFY_WITH_TIMEOUT(!upkeep().isListening(), 20000);
        checkNow(page);
        const Row broker = rowTitled(page, QStringLiteral("Message broker and exchange"));
        QCOMPARE(broker.state, QStringLiteral("not reachable"));
        QVERIFY2(broker.text.contains(QStringLiteral("Last error ")), qPrintable(broker.text));
        QCOMPARE(rowTitled(page, QStringLiteral("Order management KY")).state, QStringLiteral("reachable"));
        // The listener says it is down and why (between its tries to come back).
        const auto listenerDown = [page] {
            // The row is looked up on each try, because the state word changes while the station
            // tries to reconnect and the frames are replaced with it.
            const Row row = rowTitled(page, QStringLiteral("Sign-ins and print jobs from Quillon-Mobile"));
            return row.state != QLatin1String("listening") && row.text.contains(QStringLiteral("Last error: "));
        };
        QTRY_VERIFY_WITH_TIMEOUT(listenerDown(), 40000);
        verifyNoSecret(page);
        // Both problems named first thing on the page, each a tap away from its row, which leads its section.
        QTRY_COMPARE(page->summaryText(), QStringLiteral("2 problems: Message broker, Bus listener"));
        QTRY_VERIFY(rowsShown(page));
        saveScreenshot(m_app.get(), "station_status_broker_stopped");
        // Rows are made anew with every change of state: looked up each time.
        const auto rowTop = [page](const QString &title) {
            for (QFrame *row : page->findChildren<QFrame *>(QStringLiteral("statusRow")))
                if (auto *label = row->findChild<QLabel *>(QStringLiteral("statusTitle")); label && label->text() == title)
                    return row->mapTo(page->findChild<QScrollArea *>(QStringLiteral("statusScroll"))->widget(), QPoint(0, 0)).y();
            return -1;
        };
        const QString brokerTitle = QStringLiteral("Message broker and exchange");
        // With everything reachable the station's own site comes right after the configuration;
        // now the failed broker has to stand above the sites.
        for (const char *site : {"LV", "KY", "KY2", "QTX", "DE", "TRNW"})
            QTRY_VERIFY2(rowTop(QStringLiteral("Order management ") + QLatin1String(site)) > rowTop(brokerTitle), site);
        QPushButton *listenerLink = nullptr;
        for (QPushButton *link : page->findChildren<QPushButton *>(QStringLiteral("problemLink")))
            if (link->text() == QLatin1String("Bus listener"))
                listenerLink = link;
        QVERIFY(listenerLink && listenerLink->isVisible());
        QTest::mouseClick(listenerLink, Qt::LeftButton);
        QScrollBar *scrollBar = page->findChild<QScrollArea *>(QStringLiteral("statusScroll"))->verticalScrollBar();
        // A row near the end cannot reach the top of the viewport: with a row at 900 and a maximum
        // of 700, the bar stops at 700. Both sides are worked out again on each try, since rows
        // may move or be rebuilt meanwhile. Unlike scrollTo, the link leaves no margin above the
        // row.
        QTRY_COMPARE(scrollBar->value(),
                     std::min(rowTop(QStringLiteral("Sign-ins and print jobs from Quillon-Mobile")), scrollBar->maximum()));

        QVERIFY(TestBroker::ctl({QStringLiteral("start_app")}));
        // Nothing is tapped here: the station has to reconnect by itself, and the wait leaves time
        // for its pause between tries.
        QTRY_VERIFY_WITH_TIMEOUT(upkeep().isListening(), 40000);
        checkNow(page);
        QCOMPARE(rowTitled(page, QStringLiteral("Message broker and exchange")).state, QStringLiteral("reachable"));
        // Retried because the row may be redrawn a moment after the listener is back.
        QTRY_COMPARE(rowTitled(page, QStringLiteral("Sign-ins and print jobs from Quillon-Mobile")).state,
                     QStringLiteral("listening"));
    }

    void stoppedCupsQueue()
    {
        REQUIRE_CUPS();
        const QString queue = qEnvironmentVariable("QUILLON_TEST_CUPS_QUEUE");
        // Made before the queue is disabled, so the queue is enabled again however the test ends,
        // even if disabling reports a failure.
        const auto enable = qScopeGuard([queue] { cupsCommand(QStringLiteral("cupsenable"), {queue}); });
        // The text after -r is the reason CUPS keeps with the stopped queue; the page has to
        // repeat it as "Stopped: Out of labels".
        QVERIFY(cupsCommand(QStringLiteral("cupsdisable"), {QStringLiteral("-r"), QStringLiteral("Out of labels"), queue}));

        auto *login = qobject_cast<LoginPage *>(navigator()->currentPage());
        StationStatusPage *page = openStatusFrom(login);
        QVERIFY(page);
        const Row stopped = queueRow(page, queue);
        QCOMPARE(stopped.state, QStringLiteral("stopped"));
        QVERIFY2(stopped.text.contains(QStringLiteral("Stopped: Out of labels")), qPrintable(stopped.text));
        QTRY_VERIFY(rowsShown(page));
        scrollTo(page, QStringLiteral("Sign-ins and print jobs"));
        saveScreenshot(m_app.get(), "station_status_stopped_queue");

        // Enabled by hand here to see the row recover; the guard repeats the command at the end,
        // which changes nothing on a queue already enabled.
        QVERIFY(cupsCommand(QStringLiteral("cupsenable"), {queue}));
        checkNow(page);
        QCOMPARE(queueRow(page, queue).state, QStringLiteral("idle"));
    }
};

STATION_TEST_MAIN(TestStationStatus)
#include "tst_station_status.moc"
