/*
 * Runs the station's main window for real and checks its shell: the route stack, dialogs, banners,
 * drop-down rows and the loading overlay. Each test starts from a new window on the login page,
 * with a log listener attached before the window is built. Tests act through the navigator or the
 * overlay host, click the real buttons, then compare the visible state and the captured log. Where
 * a result matters, the task of a push or dialog is kept and awaited after the step that completes
 * it; awaiting it earlier would block. The station object is shared, so configuration set on it
 * outlives a test.
 */
#include "log_listener.h"
#include "core/platform/platform.h"
#include "core/settings/deployment_config.h"
#include "core/station/station.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/app_style.h"
#include "ui/shell/busy_overlay.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/not_found_page.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/page.h"
#include "app/quillon_station_app.h"
#include "ui/shell/route_table.h"
#include "app/routers.h"
#include "test_main.h"

#include <QCoro/QCoroTask>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Compares the whole text, case included, and returns the first match among all descendants, or
// null. Hidden buttons match as well, so a caller that cares about visibility has to check it
// itself.
QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private:
    // No deployment values: the shell works without a site.
    Station m_station{DeploymentConfig{}};
    // Declared after m_station, so that even without cleanup() the window and the listener would
    // be destroyed before the station they were built from.
    std::unique_ptr<QuillonStationApp> m_app;
    std::unique_ptr<LogListener> m_log;

    Navigator *navigator() const { return m_app->navigator(); }

private Q_SLOTS:
    // Runs before every test function and every data row. The listener has to exist before the
    // app, because the log line for the login page is written while the app starts and would
    // otherwise be missed. Showing the window matters too: the isVisible() checks below fail under
    // a hidden parent.
    void init()
    {
        m_log = std::make_unique<LogListener>(m_station.paperTrail());
        m_app = std::make_unique<QuillonStationApp>(m_station, QStringLiteral("Quillon-Station"));
        m_app->resize(1280, 800);
        m_app->show();
    }

    // Takes things down in the reverse order of init(), so the listener is still there for
    // whatever the window logs while it closes.
    void cleanup()
    {
        m_app.reset();
        m_log.reset();
    }

    void startsOnTheLoginPage()
    {
        QCOMPARE(navigator()->routeNames(), QStringList{QStringLiteral("loginPage")});
        auto *page = qobject_cast<Page *>(navigator()->currentPage());
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Login Page"));
        // Nothing stands between "version:" and the comma: with an empty version the line keeps
        // its shape instead of dropping that part.
        QVERIFY(m_log->waitForMessage(QStringLiteral("App version: , Page: loginPage")));
    }

    void loginPageSaysWhyItCannotSignIn()
    {
        // No deployment configuration: the page names the problem instead of showing a dead QR code.
        const DeploymentConfig missing = DeploymentConfig::loadFile(QStringLiteral("/nonexistent/deployment.json"));
        QVERIFY(!missing.isLoaded());
        // The old window goes before the configuration changes, and the new one is built from the
        // changed station. This way the login page reads the failed configuration at start-up, as
        // it would on a station without the file.
        m_app.reset();
        m_station.setDeploymentConfig(missing);
        m_app = std::make_unique<QuillonStationApp>(m_station, QStringLiteral("Quillon-Station"));
        m_app->show();
        auto *message = navigator()->currentPage()->findChild<QLabel *>(QStringLiteral("loginMessage"));
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), missing.error);
        QVERIFY(message->text().contains(QStringLiteral("/nonexistent/deployment.json")));
        // The QR widget must exist and be hidden: the lookup is dereferenced here, so a page that
        // stopped creating it would crash the test rather than pass it.
        QVERIFY(!navigator()->currentPage()->findChild<QWidget *>(QStringLiteral("appCodeQr"))->isVisible());
        QVERIFY(!qobject_cast<Page *>(navigator()->currentPage())->isLoading());
    }

    void unknownRoutesShowNoPageFound_data()
    {
        QTest::addColumn<QString>("route");
        // Differs from the real route "loginPage" in its first letter only, which pins that route
        // names are matched with case.
        QTest::addRow("different case") << "LoginPage";
        QTest::addRow("unknown") << "noSuchPage";
    }
    void unknownRoutesShowNoPageFound()
    {
        QFETCH(QString, route);
        navigator()->push(route);
        QVERIFY(qobject_cast<NotFoundPage *>(navigator()->currentPage()));
        // Takes the first label found anywhere in the page, so the check relies on the message
        // coming before any other label in the widget tree.
        QVERIFY(navigator()->currentPage()->findChild<QLabel *>()->text() == QStringLiteral("No Page Found"));
        QTest::mouseClick(buttonWithText(navigator()->currentPage(), QStringLiteral("Back")), Qt::LeftButton);
        QCOMPARE(navigator()->currentRoute(), QStringLiteral("loginPage"));
    }

    void routeLogLineKeepsOnlyShortArguments_data()
    {
        // The limit lies between the rows of 199 and 200 characters: an argument is logged while
        // it is shorter than 200, and a longer one is left out whole, not cut. An invalid QVariant
        // means no argument and drops the "arguments" part, while a valid but empty string keeps
        // it with nothing behind the colon.
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("line");
        QTest::addRow("none") << QVariant() << "App version: 1.2, Page: p";
        QTest::addRow("199 characters") << QVariant(QString(199, QLatin1Char('x')))
                                        << "App version: 1.2, Page: p, arguments: " + QString(199, QLatin1Char('x'));
        QTest::addRow("200 characters") << QVariant(QString(200, QLatin1Char('x'))) << "App version: 1.2, Page: p";
        QTest::addRow("flag") << QVariant(true) << "App version: 1.2, Page: p, arguments: true";
        QTest::addRow("number") << QVariant(4711) << "App version: 1.2, Page: p, arguments: 4711";
        QTest::addRow("empty text") << QVariant(QString()) << "App version: 1.2, Page: p, arguments: ";
    }
    void routeLogLineKeepsOnlyShortArguments()
    {
        QFETCH(QVariant, argument);
        QFETCH(QString, line);
        QCOMPARE(Routers::routeLogLine(QStringLiteral("1.2"), QStringLiteral("p"), argument), line);
    }

    void pushResolvesWithThePoppedResult()
    {
        // The page is on the stack as soon as push() returns, so the depth is 2 (login page and
        // "first") without running the event loop. The task stays open until pop() hands it the
        // result.
        auto task = navigator()->push(QStringLiteral("first"), QStringLiteral("arg"));
        QCOMPARE(navigator()->depth(), 2);
        navigator()->pop(QStringLiteral("result"));
        QCOMPARE(navigator()->depth(), 1);
        QCOMPARE(QCoro::waitFor(std::move(task)).toString(), QStringLiteral("result"));
    }

    void replaceCompletesTheReplacedRoute()
    {
        // Follows two tasks over one stack position. The replacement ends the first task with
        // "replaced", the last argument of replace(), while {} gives the new route no argument.
        // The later pop(7) then reaches the second task alone.
        auto first = navigator()->push(QStringLiteral("first"));
        auto second = navigator()->replace(navigator()->currentPage(), QStringLiteral("second"), {},
                                           QStringLiteral("replaced"));
        QCOMPARE(navigator()->routeNames(), QStringList({"loginPage", "second"}));
        QCOMPARE(QCoro::waitFor(std::move(first)).toString(), QStringLiteral("replaced"));
        navigator()->pop(7);
        QCOMPARE(QCoro::waitFor(std::move(second)).toInt(), 7);
    }

    void replaceByAPageThatCannotBeBuiltKeepsTheStack()
    {
        auto first = navigator()->push(QStringLiteral("first"));
        // Kept to compare identity later: a page rebuilt under the same route name would pass the
        // check of the names but not this one.
        QWidget *shown = navigator()->currentPage();
        // A scanner page argument of the wrong kind (a title, not a request): the route table refuses
        // to build the page, right at the call.
        QVERIFY_THROWS_EXCEPTION(RouteArgumentError,
                                 navigator()->replace(shown, QStringLiteral("scannerPage"), QStringLiteral("Scan")));
        QCOMPARE(navigator()->routeNames(), QStringList({"loginPage", "first"}));
        QCOMPARE(navigator()->currentPage(), shown);
        // The refused replacement must not have completed the first task either. It is still open
        // here and takes 3 from this ordinary pop.
        navigator()->pop(3);
        QCOMPARE(QCoro::waitFor(std::move(first)).toInt(), 3);
    }

    void popUntilFirstKeepsTheLoginPage()
    {
        navigator()->push(QStringLiteral("a"));
        navigator()->push(QStringLiteral("b"));
        navigator()->popUntilFirst();
        QCOMPARE(navigator()->routeNames(), QStringList{QStringLiteral("loginPage")});
        // With a single route left, pop() does nothing, so the depth stays at 1 and the window
        // never runs out of pages.
        navigator()->pop();
        QCOMPARE(navigator()->depth(), 1);
    }

    void infoDialogLogsTitleMessageAndChoice()
    {
        QWidget *page = navigator()->currentPage();
        // The message comes before the title in the call, but the log puts the title first: "QC
        // Dialog: Mark as QC?". The dialog is already open when the call returns, which is why
        // topDialog() can be checked without waiting.
        auto task = Dialogs::showInfoDialog(page, QStringLiteral("Mark as QC?"), QStringLiteral("QC Dialog"));
        OverlayHost *host = OverlayHost::forWidget(page);
        QVERIFY(host->topDialog());
        QTest::mouseClick(buttonWithText(host->topDialog(), QStringLiteral("Ok")), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(std::move(task)), true);
        QVERIFY(m_log->waitForMessage(QStringLiteral("QC Dialog: Mark as QC?")));
        QVERIFY(m_log->waitForMessage(QStringLiteral("QC Dialog: Ok")));
        QCOMPARE(host->openDialogs(), 0);
    }

    void dialogWithoutOkTextOffersOnlyCancel()
    {
        QWidget *page = navigator()->currentPage();
        auto task = Dialogs::showInfoDialog(page, QStringLiteral("Nothing to do"), QStringLiteral("Info"), QString());
        DialogFrame *dialog = OverlayHost::forWidget(page)->topDialog();
        QPushButton *cancel = buttonWithText(dialog, QStringLiteral("Cancel"));
        QVERIFY(cancel && cancel->isVisible());
        const auto buttons = dialog->findChildren<QPushButton *>();
        // Counts visible buttons instead of the list's size, since a button for the empty OK text
        // may exist in the frame as long as it is hidden.
        QCOMPARE(std::count_if(buttons.begin(), buttons.end(), [](QPushButton *b) { return b->isVisible(); }), 1);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
        QVERIFY(m_log->waitForMessage(QStringLiteral("Info: Cancel")));
    }

    void warningDialogClosesOnATapOutsideAndGivesFocusBack()
    {
        QWidget *page = navigator()->currentPage();
        page->setFocus();
        auto task = Dialogs::showWarningDialog(page, QStringLiteral("Cannot find 'X'"));
        QVERIFY(m_log->waitForMessage(QStringLiteral("Cannot find 'X'")));
        QVERIFY(m_log->lines().last().contains(QStringLiteral(" WARNING | ")));
        // The click goes to the widget around the dialog frame, near its top left corner, and so
        // counts as a tap outside. Focus was put on the page beforehand so that there is something
        // to give back.
        QTest::mouseClick(OverlayHost::forWidget(page)->topDialog()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoro::waitFor(std::move(task));
        QTRY_VERIFY(page->hasFocus());
    }

    void bannersQueueOneAfterTheOther()
    {
        QWidget *page = navigator()->currentPage();
        showWarningNotification(page, QStringLiteral("first"));
        showInfoNotification(page, QStringLiteral("second"));
        OverlayHost *host = OverlayHost::forWidget(page);
        QCOMPARE(host->visibleBannerText(), QStringLiteral("first"));
        QCOMPARE(host->queuedBanners(), 1);
        // The second banner has to wait out the first one's full time; the extra 2000 ms is slack
        // for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(host->visibleBannerText(), QStringLiteral("second"), OverlayHost::kBannerMs + 2000);
        QCOMPARE(host->queuedBanners(), 0);
        QVERIFY(m_log->waitForMessage(QStringLiteral("first")));
        QVERIFY(m_log->waitForMessage(QStringLiteral("second")));
    }

    // A burst of banners leaves only the newest few waiting; one with a button (Try again) stays.
    void aBurstOfBannersKeepsTheNewestWaiting()
    {
        QWidget *page = navigator()->currentPage();
        OverlayHost *host = OverlayHost::forWidget(page);
        bool tried = false;
        // The first banner is shown at once and does not count as waiting. Of the 21 that follow,
        // five may wait: the one with a button and the newest four, X17 to X20. X1 to X16 are
        // dropped.
        host->enqueueBanner(QStringLiteral("shown"), true);
        host->enqueueBanner(QStringLiteral("stopped"), true, QStringLiteral("Try again"), [&tried] { tried = true; });
        for (int i = 1; i <= 20; ++i)
            host->enqueueBanner(QStringLiteral("Cannot find 'X%1'").arg(i), true);
        QCOMPARE(host->queuedBanners(), OverlayHost::kMaxWaitingBanners);
        QCOMPARE(host->visibleBannerText(), QStringLiteral("shown"));
        QStringList seen;
        for (int i = 0; i < OverlayHost::kMaxWaitingBanners; ++i) {
            // The shown banner's time is up: the next one comes.
            QVERIFY(QMetaObject::invokeMethod(host->findChild<QTimer *>(QStringLiteral("bannerTimer")), "timeout"));
            seen << host->visibleBannerText();
        }
        QCOMPARE(seen, QStringList({QStringLiteral("stopped"), QStringLiteral("Cannot find 'X17'"), QStringLiteral("Cannot find 'X18'"),
                                    QStringLiteral("Cannot find 'X19'"), QStringLiteral("Cannot find 'X20'")}));
        QVERIFY(!tried);
    }

    // Every drop-down list of the station opens with rows a gloved finger can hit: as tall as a button.
    void dropDownRowsAreAsTallAsButtons()
    {
        applyStationStyle(*qApp);
        // The combo box and the button are children of the window but live on the stack. They are
        // destroyed at the end of this function, before cleanup() deletes the window, so the
        // parent never tries to delete them.
        QComboBox combo(m_app.get());
        combo.addItems({QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")});
        QPushButton button(QStringLiteral("OK"), m_app.get());
        combo.show();
        button.show();
        combo.showPopup();
        QTRY_VERIFY(combo.view()->isVisible());
        // Row 1 is a row that is not the current one, and its rectangle is meaningful only once
        // the popup is laid out, hence the wait above.
        const int rowHeight = combo.view()->visualRect(combo.model()->index(1, 0)).height();
        QVERIFY2(rowHeight >= button.sizeHint().height(),
                 qPrintable(QStringLiteral("row %1, button %2").arg(rowHeight).arg(button.sizeHint().height())));
        combo.hidePopup();
        // The style sheet belongs to the application object, which outlives this test, so it is
        // emptied for the tests that follow.
        qApp->setStyleSheet(QString());
    }

    void busyOverlayShowsHowFarADownloadHasCome()
    {
        Page page(PageContext{*navigator(), m_app->scans()}, QStringLiteral("Apps page"));
        page.resize(1280, 800);
        page.show();
        page.setLoading(true);
        // A megabyte counts as 1024 * 1024 bytes here: 1572864 / 1048576 = 1.5 and 12582912 /
        // 1048576 = 12.0, the two numbers in the text below.
        page.setLoadingProgress(1572864, 12582912);
        QCOMPARE(page.busyOverlay()->progressTotal(), qint64(12582912));
        QCOMPARE(BusyOverlay::progressText(1572864, 12582912), QStringLiteral("1.5 of 12.0 MB"));
        if (const QString shots = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR"); !shots.isEmpty())
            page.grab().save(shots + QStringLiteral("/busy-progress.png"));
        // The next busy spell (a plain request) starts as a spinner again, not at the old share.
        page.setLoading(false);
        page.setLoading(true);
        // A total of 0 stands for "no known size", the state in which the overlay is a plain
        // spinner.
        QCOMPARE(page.busyOverlay()->progressTotal(), qint64(0));
    }
};

STATION_TEST_MAIN(TestShell)
#include "tst_shell.moc"
