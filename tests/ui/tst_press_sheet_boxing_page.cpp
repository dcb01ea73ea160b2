// The press-sheet boxing page against the site simulator: sheet 10002's lots, box and component,
// taps to the product item page (list read again on its return) and to the single operation page
// (its answer kept), and a sheet not ready for boxing.
#include "await_task.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/api/quillon/product_boxes_api.h"
#include "core/station/network_clients.h"
#include "ui/packing/press_sheet_boxing_page.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "test_main.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// Each entry's quantity line, then "RUSH" and "boxed" where they apply.
QStringList entryTexts(const PressSheetBoxingPage &page)
{
    // Cuts each entry button down to one comparable line. An accessible name whose first line is "
    // QTY: 400" and which has a "RUSH" line becomes "  QTY: 400 | RUSH"; other lines, such as the
    // expiry, are dropped.
    QStringList texts;
    for (const QPushButton *button : page.entryButtons()) {
        const QStringList lines = button->accessibleName().split(QLatin1Char('\n'));
        // split() keeps empty parts, so even an empty name gives one element and first() has
        // something to return.
        QString text = lines.first();
        if (lines.contains(QStringLiteral("RUSH")))
            text += QStringLiteral(" | RUSH");
        // The boxed state is read from a property of the button, not from its text; a button
        // without the property counts as not boxed.
        if (button->property("boxed").toBool())
            text += QStringLiteral(" | boxed");
        texts << text;
    }
    return texts;
}

} // namespace

class TestPressSheetBoxingPage : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;
    // A reference into m_site, so it has to stay declared after it: members are initialised in
    // declaration order.
    SiteSim &m_sim = m_site.sim;

    PressSheetBoxingPage *openPage(StationWindow &station, int sheet)
    {
        return m_site.open<PressSheetBoxingPage>(station, QStringLiteral("pressSheetBoxingPage"), QVariant(sheet));
    }

private Q_SLOTS:
    void initTestCase() { m_site.start(); }

    // Runs before each test. A problem reported by prepare() fails the test here, and its body is
    // then not run.
    void init()
    {
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void listsLotsThenWhatIsBoxed()
    {
        StationWindow station({QStringLiteral("pressSheetBoxingPage")});
        PressSheetBoxingPage *page = openPage(station, 10002);
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Press Sheet 10002"));
        // The order matters as much as the texts: three lots first, then the two boxed entries.
        // The other tests tap by these positions, at(0) for the rush lot and at(3) for the box.
        QCOMPARE(entryTexts(*page), (QStringList{"  QTY: 400 | RUSH", "  QTY: 200", "  QTY: 150",
                                                 "Box: S  QTY: 300 | boxed", "  QTY: 80 | boxed"}));
        const QString expiry = page->entryButtons().first()->accessibleName().section(QLatin1Char('\n'), -1);
        // The expected text is built from the entry's own time in local time, so the test does not
        // depend on the machine's time zone.
        QCOMPARE(expiry, QStringLiteral("Expires: ")
                             + page->entries().first().item.expiresAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // Needed beside the comparison above: an invalid time formats as an empty string on both
        // sides and would compare equal.
        QVERIFY2(QRegularExpression(QStringLiteral("^Expires: \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$")).match(expiry).hasMatch(),
                 qPrintable(expiry));
        QVERIFY(station.opened.isEmpty());
        QTest::qWait(300);
        saveScreenshot(&station.window, "press-sheet-boxing");
    }

    void lotOpensTheProductItemPageAndTheListIsReadAgain()
    {
        StationWindow station({QStringLiteral("pressSheetBoxingPage")});
        PressSheetBoxingPage *page = openPage(station, 10002);
        QVERIFY(page);
        QTest::mouseClick(page->entryButtons().at(0), Qt::LeftButton);
        QTRY_COMPARE(station.opened.size(), 1);
        QCOMPARE(station.opened.first().route, QStringLiteral("packerItemInfoPage"));
        // The argument travels as JSON text. The sheet number arrives in it as the string "10002",
        // not as a number.
        const auto argument = nlohmann::ordered_json::parse(station.opened.first().argument.toString().toStdString());
        QCOMPARE(argument.value("tableName", std::string()), std::string("10002"));
        const ProductItem lot = ProductItem::fromJson(argument["productItem"]);
        QCOMPARE(lot.order, 5003);
        QCOMPARE(lot.orderItem, 1);
        QCOMPARE(lot.quantity, 400);
        QCOMPARE(lot.positions, (QList<int>{1, 2}));
        QVERIFY(lot.isRush);

        // A box may have been made up there: coming back reads the sheet again.
        m_sim.clearRequests();
        // The requests were cleared just before, so the GET found below can only come from this
        // return and not from the first loading.
        station.navigator->pop();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.serviceRequests().contains(QStringLiteral("GET /quillon/lv/api/press-sheets/10002")),
                                 PageSite::kServerMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
    }

    void boxedEntryOpensItsPageAndKeepsWhatItReturns()
    {
        StationWindow station({QStringLiteral("pressSheetBoxingPage")});
        PressSheetBoxingPage *page = openPage(station, 10002);
        QVERIFY(page);
        // Index 3 is the first boxed entry, "Box: S  QTY: 300", right after the three lots.
        QTest::mouseClick(page->entryButtons().at(3), Qt::LeftButton);
        QTRY_COMPARE(station.opened.size(), 1);
        QCOMPARE(station.opened.first().route, QStringLiteral("singleOperationPage"));
        QCOMPARE(StationWindow::describe(station.opened.first().argument), QStringLiteral("ProductBox PB10002A"));

        // value() hands out a copy; 290 differs from the listed 300, so the check below can only
        // pass once the page has taken over the popped answer.
        ProductBox changed = station.opened.first().argument.value<ProductBox>();
        changed.quantity = 290;
        station.navigator->pop(QVariant::fromValue(changed));
        // Yields -1 when the box is missing or the entry holds no product box, so a lost entry
        // fails the comparison instead of being dereferenced. QTRY_COMPARE calls it again on each
        // poll.
        const auto kept = [page] {
            const auto box = page->boxed().constFind(QStringLiteral("PB10002A"));
            return box != page->boxed().constEnd() && box->productBox() ? box->productBox()->quantity : -1;
        };
        QTRY_COMPARE(kept(), 290);
    }

    void sheetNotReadyForBoxingShowsWhatIsMissingOnTop()
    {
        StationWindow station({QStringLiteral("pressSheetBoxingPage")});
        QVERIFY(m_site.signIn(station));
        station.open(QStringLiteral("pressSheetBoxingPage"), QVariant(10001));
        // Sheet 10001 makes the page open one more route by itself, without a tap, and hand it the
        // sheet with its positions.
        QTRY_COMPARE_WITH_TIMEOUT(station.opened.size(), 1, PageSite::kServerMs);
        QCOMPARE(StationWindow::describe(station.opened.first().argument), QStringLiteral("PressSheet 10001 with its positions"));
        // The list is there underneath when the operator comes back.
        station.navigator->pop();
        PressSheetBoxingPage *page = station.page<PressSheetBoxingPage>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
        QVERIFY(!page->entries().isEmpty());
    }

    void failedLoadingIsReported()
    {
        StationWindow station({QStringLiteral("pressSheetBoxingPage")});
        QVERIFY(m_site.signIn(station));
        // The fault has to be in place before the page opens, because opening starts the loading.
        // It hits the components request alone.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/components"}, {"status", 500}});
        station.open(QStringLiteral("pressSheetBoxingPage"), QVariant(10002));
        PressSheetBoxingPage *page = station.page<PressSheetBoxingPage>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
        QTRY_VERIFY(station.banner().contains(QLatin1String("500")));
        // One failed request leaves the whole list empty; no partly loaded entries are shown.
        QVERIFY(page->entries().isEmpty());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
STATION_TEST_MAIN(TestPressSheetBoxingPage)
#include "tst_press_sheet_boxing_page.moc"
