// The scan journal against the site simulator: scans by wedge, typed and camera on the scanner
// page, and scans a page takes for itself, each with what came of it (a page opened, "Cannot
// find", a failing service, a page's own warning); the good and bad feedback with the app bar's
// flash; a tap on a row scanning again; the journal button on other pages; the tone switch and
// volume; the tones without a sound output.
#include "key_typing.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/data/bin.h"
#include "core/printing/print_job_follower.h"
#include "core/printing/print_journal.h"
#include "core/station/scan_feedback.h"
#include "core/station/scan_journal.h"
#include "ui/journal/scan_journal_page.h"
#include "ui/journal/scan_tone_player.h"
#include "ui/scan/scanner_page.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/page.h"
#include "test_main.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Passed to each StationWindow in these tests. The first test also reaches singleOperationPage and
// chooseSheetsCountPage, which are not listed here, and looks at no more than their route names.
// The journal text for singleOperationPage is then that bare name, where a listed page gives a
// title such as "Bin: A12".
const QStringList kRealRoutes{QStringLiteral("checkBarcodeOrQrCodePage"), QStringLiteral("scannerPage"),
                              QStringLiteral("scanJournalPage"), QStringLiteral("binInfoPage"),
                              QStringLiteral("tagInfoPage")};

/// A scan as a test expects to find it in the journal.
struct Expected {
    // The members are filled by position, as in {"A12", Source::Scanner, Outcome::Opened, "Bin:
    // A12"}, so their order is part of every expected row.
    QString code;
    ScanJournalEntry::Source source;
    ScanJournalEntry::Outcome outcome;
    // For an opened page its title or route name, for a page's own scan the words of its answer,
    // otherwise the message about what went wrong.
    QString text;
};

// Puts the four compared fields into one string, so a failing QCOMPARE prints both scans whole.
// The outcome appears as its enum number. The time and the id are left out, so two entries that
// differ only there compare equal.
QString describe(const ScanJournalEntry &entry)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(entry.code, ScanJournalEntry::sourceText(entry.source))
        .arg(int(entry.outcome))
        .arg(entry.text);
}

// Goes through a real entry so that both sides of a comparison share one format; a change to the
// format cannot make them differ. The fields left unset are not printed.
QString describe(const Expected &expected)
{
    ScanJournalEntry entry;
    entry.code = expected.code;
    entry.source = expected.source;
    entry.outcome = expected.outcome;
    entry.text = expected.text;
    return describe(entry);
}

} // namespace

// Every test that scans builds its own StationWindow and counts on its journal starting empty. The
// simulator is shared by the whole class: started once, prepared again before each test.
class TestScanJournalPage : public QObject
{
    Q_OBJECT

private:
    using Source = ScanJournalEntry::Source;
    using Outcome = ScanJournalEntry::Outcome;

    PageSite m_site;
    // Bound to a member of m_site, so m_site has to be declared first: members are initialised in
    // the order of their declaration.
    SiteSim &m_sim = m_site.sim;

    /// The wedge scanner: the code's keys at scanner pace and Return, into the page in front.
    static void wedge(StationWindow &station, const QString &code)
    {
        // The page is looked up at the moment of the call, so the test first waits until the page
        // meant to get the code is in front.
        KeyTyping::typeKeys(station.currentPage(), code, KeyTyping::kScannerMs, true);
    }

    // True once the route is in front and its page has finished loading, false when the time runs
    // out. A widget that is no Page has no loading state and counts as ready as soon as the route
    // matches.
    static bool waitForRoute(StationWindow &station, const QString &route)
    {
        return QTest::qWaitFor(
            [&] {
                // Looked up again on each poll: the page in front changes while a scan is being
                // routed, and a pointer kept from before could be to a page already gone.
                auto *page = qobject_cast<Page *>(station.currentPage());
                return station.navigator->currentRoute() == route && (!page || !page->isLoading());
            },
            PageSite::kServerMs);
    }

    /// Waits until the newest scan has its outcome.
    static bool settled(StationWindow &station)
    {
        // Looks at the newest entry alone. If the scan before has settled and the new one is not
        // recorded yet, this is true at once; where that could happen, the test first waits for
        // the journal to grow.
        return QTest::qWaitFor(
            [&] {
                const QList<ScanJournalEntry> &entries = station.station.scanJournal().entries();
                return !entries.isEmpty() && entries.first().outcome != Outcome::Pending;
            },
            PageSite::kServerMs);
    }

    // Gives "good" or "bad" while the flash lasts, so it is read straight after the scan settles.
    // The words for a page without an app bar make a failed comparison explain itself.
    static QString flashOnTop(StationWindow &station)
    {
        auto *page = qobject_cast<Page *>(station.currentPage());
        return page ? page->appBar()->flashing() : QStringLiteral("(no app bar)");
    }

private Q_SLOTS:
    void initTestCase() { m_site.start(); }

    void init()
    {
        // prepare() answers with the problem as text, empty when the site is ready. A failure in
        // init() makes Qt Test skip the test function, so no test runs against a site that is not
        // ready.
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    // One session whose journal grows from scan to scan. The steps depend on each other: each
    // starts on the page the one before left in front, and the lists at the end hold all eight
    // scans in order.
    void theJournalHoldsEveryScanWithWhatCameOfIt()
    {
        StationWindow station(kRealRoutes);
        QVERIFY(m_site.signIn(station));
        // Both signals write into one list, so the order between good and bad scans is checked
        // too. They are connected before the first scan, or its feedback would be missed.
        QStringList told;
        connect(&station.station.scanFeedback(), &ScanFeedback::good, this,
                [&](const ScanJournalEntry &entry) { told << QStringLiteral("good ") + entry.code; });
        connect(&station.station.scanFeedback(), &ScanFeedback::bad, this,
                [&](const ScanJournalEntry &entry) { told << QStringLiteral("bad ") + entry.code; });

        // A bin's code by the wedge, on the journal itself: the bin's page takes its place.
        station.open(QStringLiteral("scanJournalPage"));
        QVERIFY(waitForRoute(station, QStringLiteral("scanJournalPage")));
        wedge(station, QStringLiteral("A12"));
        QVERIFY2(waitForRoute(station, QStringLiteral("binInfoPage")), qPrintable(station.navigator->routeNames().join(',')));
        QVERIFY(settled(station));
        QCOMPARE(flashOnTop(station), QStringLiteral("good"));
        saveScreenshot(&station.window, "app-bar-flash-good");
        // Neither the journal nor the scan-and-route page stays beneath the bin's page, so going
        // back from it leads home.
        QCOMPARE(station.navigator->routeNames(), (QStringList{"home", "binInfoPage"}));

        // Nothing by that code: the station's own words, back on the bin's page, flashing red.
        wedge(station, QStringLiteral("NOPE-7"));
        // The entry for A12 has already settled and would satisfy settled() at once, so the second
        // entry has to be there first.
        QVERIFY(QTest::qWaitFor([&] { return station.station.scanJournal().entries().size() == 2; }, 1000));
        QVERIFY(settled(station));
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("binInfoPage"));
        QCOMPARE(flashOnTop(station), QStringLiteral("bad"));
        saveScreenshot(&station.window, "app-bar-flash-bad");
        // Retried, because the banner may come up a little after the outcome is in the journal.
        QTRY_COMPARE(station.banner(), QStringLiteral("Cannot find 'NOPE-7'"));

        // A service that fails: the ship group is found, its bin cannot be read.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/bins/"}, {"status", 500}});
        wedge(station, QStringLiteral("SG30001"));
        QVERIFY(QTest::qWaitFor([&] { return station.station.scanJournal().entries().size() == 3; }, 1000));
        QVERIFY(settled(station));
        // Lifted only after the scan has settled, since lifting it earlier could let the bin be
        // read after all, and before the next scans, which need a working service.
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        // Unlike a code that is not found, a failure leaves the scan-and-route page in front with
        // a dialog over it. Both have to be cleared away below before the test can go on.
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("checkBarcodeOrQrCodePage"));
        QCOMPARE(flashOnTop(station), QStringLiteral("bad"));
        // A copy, since the scans that follow put new entries in front of this one; the text is
        // needed again for the dialog and for the expected list.
        const QString failure = station.station.scanJournal().entries().first().text;
        // Only the beginning is fixed; what follows the colon is left open. The ship group's bin
        // is named, which shows that the group itself was read before the failure.
        QVERIFY2(failure.startsWith(QStringLiteral("Cannot open bin 'A12' of ship group SG30001: ")), qPrintable(failure));
        QCOMPARE(station.dialogMessage(), failure);
        OverlayHost::forWidget(station.navigator)->topDialog()->finish(false);
        station.navigator->pop();

        // Typed on the scanner page the "Scan" button opens.
        station.open(QStringLiteral("checkBarcodeOrQrCodePage"));
        // Opened without a code, the scan-and-route page leads on to the scanner page; other tests
        // pass it a code, which it looks up directly.
        QVERIFY(waitForRoute(station, QStringLiteral("scannerPage")));
        auto *scanner = station.page<ScannerPage>();
        QVERIFY(scanner && scanner->manualInputAllowed());
        // The text is set in one go, so no key timing is involved, and the send button hands it
        // over. That path is what gives the entry the source Typed.
        scanner->findChild<QLineEdit *>(QStringLiteral("manualInput"))->setText(QStringLiteral("TG70000116"));
        QTest::mouseClick(scanner->findChild<QPushButton *>(QStringLiteral("manualSend")), Qt::LeftButton);
        QVERIFY(waitForRoute(station, QStringLiteral("tagInfoPage")));
        QVERIFY(settled(station));

        // Read by the camera of the scanner page.
        station.open(QStringLiteral("checkBarcodeOrQrCodePage"));
        QVERIFY(waitForRoute(station, QStringLiteral("scannerPage")));
        // Hands the code over as if the camera had read it, so no camera is needed; the second
        // argument is what the journal's source Camera comes from.
        station.page<ScannerPage>()->sendCode(QStringLiteral("PB20012"), QStringLiteral("camera"));
        QVERIFY(waitForRoute(station, QStringLiteral("singleOperationPage")));
        QVERIFY(settled(station));

        // Codes a page asks the scanner page for are that page's, settled with what it answers: one
        // it keeps, one it refuses, one that opens the page of its work while a print job fails.
        QObject asker;
        // Opens the scanner page on behalf of `asker`, waits for it and scans the code there by
        // the wedge. `then` gets the code and its answer becomes the scan's outcome: accepted
        // gives Taken, refused gives Refused. The asker has to outlive the scan, or the scan is
        // refused without `then` being called.
        const auto askFor = [&](const QString &code, std::function<ScanAnswer(const QString &)> then) {
            scanThen(*station.navigator, station.scans, &asker, QStringLiteral("Scan Box"), std::move(then));
            QVERIFY(waitForRoute(station, QStringLiteral("scannerPage")));
            wedge(station, code);
        };
        askFor(QStringLiteral("S"), [](const QString &) { return ScanAnswer::accepted(QStringLiteral("Kept")); });
        QVERIFY(settled(station));
        // An accepted answer opens nothing by itself: the scanner page closes and the page beneath
        // it is in front again.
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("singleOperationPage"));
        // The page shows its warning itself and gives the same text as its answer; the journal
        // entry carries that text.
        askFor(QStringLiteral("X2"), [&](const QString &code) {
            const QString text = QStringLiteral("Wrong box '") + code + QLatin1Char('\'');
            showWarningNotification(station.navigator, text);
            return ScanAnswer::refused(text);
        });
        QVERIFY(settled(station));
        // A print job that stops while the scan is on its way is the print job's news, not the scan's.
        PrintJournalEntry stopped;
        stopped.printer = QStringLiteral("Zebra1");
        stopped.state = PrintJournalEntry::State::Failed;
        stopped.reason = QStringLiteral("Paper out");
        stopped.printSystemJobId = 7;
        // Created after the refused scan, whose own warning would otherwise be counted with the
        // banners of the next one.
        QSignalSpy banners(OverlayHost::forWidget(station.navigator), &OverlayHost::bannerQueued);
        askFor(QStringLiteral("M"), [&](const QString &) {
            // Emitted inside the callback, while the scan has no answer yet. The entry must still
            // end as Taken with "Sheets for box M", and the printer's message must appear only as
            // a banner.
            Q_EMIT station.station.printJobFollower().settled(stopped);
            // A page opened before the answer is given does not make the outcome Opened: the
            // answer decides, and the new page stays in front.
            [[maybe_unused]] auto opening = station.navigator->push(QStringLiteral("chooseSheetsCountPage"));
            return ScanAnswer::accepted(QStringLiteral("Sheets for box M"));
        });
        QVERIFY(settled(station));
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("chooseSheetsCountPage"));
        // The one banner is the print job's, so the accepted scan queued none of its own.
        QCOMPARE(banners.size(), 1);
        QCOMPARE(banners.first().first().toString(), QStringLiteral("Zebra1: not printed \u2014 Paper out"));

        // Newest first, the reverse of the order of scanning. The source tells how the code was
        // read, not where: a wedge scan on the scanner page is Scanner, just as on the bin's page.
        const QList<Expected> expected{
            {"M", Source::Scanner, Outcome::Taken, "Sheets for box M"},
            {"X2", Source::Scanner, Outcome::Refused, "Wrong box 'X2'"},
            {"S", Source::Scanner, Outcome::Taken, "Kept"},
            {"PB20012", Source::Camera, Outcome::Opened, "singleOperationPage"},
            {"TG70000116", Source::Typed, Outcome::Opened, "Tag TG70000116"},
            {"SG30001", Source::Scanner, Outcome::Failed, failure},
            {"NOPE-7", Source::Scanner, Outcome::NotFound, "Cannot find 'NOPE-7'"},
            {"A12", Source::Scanner, Outcome::Opened, "Bin: A12"},
        };
        const QList<ScanJournalEntry> &entries = station.station.scanJournal().entries();
        // Compared before the loop, so that a journal of another length ends the test here and
        // `expected` is never read past its end.
        QCOMPARE(entries.size(), expected.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            QCOMPARE(describe(entries.at(i)), describe(expected.at(i)));
        // Begins at the second entry, as each is compared with the one before it. Equal times are
        // allowed, since two scans can fall within one tick of the clock.
        for (qsizetype i = 1; i < entries.size(); ++i)
            QVERIFY(entries.at(i - 1).time >= entries.at(i).time);
        // Oldest first, unlike the journal, with one signal for each scan. Opened and Taken are
        // told as good; NotFound, Failed and Refused as bad.
        QCOMPARE(told, (QStringList{"good A12", "bad NOPE-7", "bad SG30001", "good TG70000116", "good PB20012",
                                    "good S", "bad X2", "good M"}));
    }

    void aScanForAPageThatHasGoneIsRefused()
    {
        StationWindow station(kRealRoutes);
        // Held by pointer so that it can be destroyed in the middle of the test, while the scanner
        // page it asked for is still open.
        auto asker = std::make_unique<QObject>();
        bool answered = false;
        scanThen(*station.navigator, station.scans, asker.get(), QStringLiteral("Scan Box"), [&](const QString &) {
            answered = true;
            return ScanAnswer::accepted(QStringLiteral("Kept"));
        });
        QVERIFY(waitForRoute(station, QStringLiteral("scannerPage")));
        // Must come before the scan: the case is an asker that vanishes between asking and
        // reading.
        asker.reset();
        wedge(station, QStringLiteral("PB20001"));
        QVERIFY(settled(station));
        // The callback may use what belonged to the asker, so it must not run. The scan is still
        // settled, as Refused with a reason, and does not stay Pending.
        QVERIFY(!answered);
        const ScanJournalEntry scan = station.station.scanJournal().entries().first();
        QCOMPARE(describe(scan), describe({"PB20001", Source::Scanner, Outcome::Refused, "The page that asked for it has closed"}));
    }

    void aTapOnARowScansItAgain()
    {
        StationWindow station(kRealRoutes);
        QVERIFY(m_site.signIn(station));
        // With a code as its argument the scan-and-route page looks it up and records it as a
        // scan, which gives the journal its one row.
        station.open(QStringLiteral("checkBarcodeOrQrCodePage"), QStringLiteral("A12"));
        QVERIFY(waitForRoute(station, QStringLiteral("binInfoPage")));
        QVERIFY(settled(station));
        // Back to home, so that the list of routes checked at the end holds nothing from this
        // first visit to the bin's page.
        station.navigator->popUntilFirst();

        station.open(QStringLiteral("scanJournalPage"));
        QVERIFY(waitForRoute(station, QStringLiteral("scanJournalPage")));
        auto *journal = station.page<ScanJournalPage>();
        // On the journal's own page the button that leads to it is hidden.
        QVERIFY(!journal->appBar()->journalButton()->isVisible());
        const QList<QPushButton *> rows = journal->scanRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->findChild<QLabel *>(QStringLiteral("journalMain"))->text(), QStringLiteral("A12"));
        QCOMPARE(rows.first()->findChild<QLabel *>(QStringLiteral("journalOutcome"))->text(), QStringLiteral("Bin: A12"));
        QTest::mouseClick(rows.first(), Qt::LeftButton);

        // Where a scan of it lands, in the journal's place.
        QVERIFY(waitForRoute(station, QStringLiteral("binInfoPage")));
        QVERIFY(settled(station));
        QCOMPARE(station.navigator->routeNames(), (QStringList{"home", "binInfoPage"}));
        const QList<ScanJournalEntry> &entries = station.station.scanJournal().entries();
        // The tap adds a new entry with the source Journal and leaves the first one in place, so
        // there are now two for the same code.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(describe(entries.first()), describe({"A12", Source::Journal, Outcome::Opened, "Bin: A12"}));
    }

    void theJournalIsOneTapFromAnyPage()
    {
        StationWindow station(kRealRoutes);
        QVERIFY(m_site.signIn(station));
        station.open(QStringLiteral("checkBarcodeOrQrCodePage"), QStringLiteral("TG70000116"));
        QVERIFY(waitForRoute(station, QStringLiteral("tagInfoPage")));
        QVERIFY(settled(station));
        // A print job beside the scans.
        PrintJournal &prints = station.station.printJournal();
        // Added straight to the print journal, with no printer involved. The stopped job is added
        // last, so it is the first row of the print jobs tab.
        prints.add(QStringLiteral("Zebra1"), QStringLiteral("Shipping label SG30003"), PrintJournalEntry::State::Printed);
        prints.add(QStringLiteral("Zebra1"), QStringLiteral("Box name label M"), PrintJournalEntry::State::Stopped,
                   QStringLiteral("Paused"));
        station.open(QStringLiteral("checkBarcodeOrQrCodePage"), QStringLiteral("NOPE-3"));
        QVERIFY(settled(station));
        QVERIFY(waitForRoute(station, QStringLiteral("tagInfoPage")));
        // Waits until the flash of the scan that found nothing is over, so that the screenshot
        // shows the app bar in its normal state.
        QTest::qWait(AppBar::kFlashMs + 100);
        saveScreenshot(&station.window, "journal-button-on-a-page");

        auto *page = qobject_cast<Page *>(station.currentPage());
        QPushButton *button = page->appBar()->journalButton();
        QVERIFY(button->isVisible());
        // The least height that keeps the button easy to hit with a finger.
        QVERIFY(button->height() >= 64);
        // It leaves the title its room.
        QVERIFY(page->appBar()->findChild<QLabel *>(QStringLiteral("appBarTitle"))->width() > page->appBar()->width() / 2);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(waitForRoute(station, QStringLiteral("scanJournalPage")));
        auto *journal = station.page<ScanJournalPage>();
        // The two scans, TG70000116 and NOPE-3; the print jobs are not mixed in with them but
        // counted on their own tab.
        QCOMPARE(journal->scanRows().size(), 2);
        QTest::qWait(300);
        saveScreenshot(&station.window, "scan-journal");
        QCOMPARE(journal->findChild<QPushButton *>(QStringLiteral("printJobsTab"))->text(), QStringLiteral("Print jobs (2)"));
        QTest::mouseClick(journal->findChild<QPushButton *>(QStringLiteral("printJobsTab")), Qt::LeftButton);
        QCOMPARE(journal->currentTab(), 1);
        QCOMPARE(journal->printJobRows().size(), 2);
        QCOMPARE(journal->printJobRows().first()->findChild<QLabel *>(QStringLiteral("journalOutcome"))->text(),
                 QStringLiteral("stopped \u2014 Paused"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "scan-journal-print-jobs");

        // A print job finishing while the journal is in front shows at once.
        prints.update(prints.entries().first().id, PrintJournalEntry::State::Printed);
        QCOMPARE(journal->printJobRows().first()->findChild<QLabel *>(QStringLiteral("journalOutcome"))->text(),
                 QStringLiteral("printed"));
        // The journal was opened on top of the tag's page, so going back returns to it.
        station.back();
        QVERIFY(waitForRoute(station, QStringLiteral("tagInfoPage")));
    }

    void tonesSwitchAndVolume()
    {
        StationWindow station(kRealRoutes);
        // A reference, so the checks further down read the values as the buttons have changed
        // them. The copy in the preferences and the texts on the page are checked against the same
        // steps.
        const ScanToneSettings &tones = station.station.preferences().scanTones();
        // Set up before the first click, since the count at the end covers every change made in
        // the test.
        QSignalSpy changes(&station.station.preferences(), &StationPreferences::changed);
        QCOMPARE(tones.enabled, true);
        QCOMPARE(tones.volume, 60);
        station.open(QStringLiteral("scanJournalPage"));
        auto *journal = station.page<ScanJournalPage>();
        QVERIFY(journal);
        auto *toneSwitch = journal->findChild<QPushButton *>(QStringLiteral("tonesSwitch"));
        auto *up = journal->findChild<QPushButton *>(QStringLiteral("volumeUp"));
        auto *down = journal->findChild<QPushButton *>(QStringLiteral("volumeDown"));
        auto *volume = journal->findChild<QLabel *>(QStringLiteral("volumeValue"));
        QCOMPARE(toneSwitch->text(), QStringLiteral("Tones on"));
        QCOMPARE(volume->text(), QStringLiteral("60 %"));
        // Two clicks more than needed: 60, 70, 80, 90, 100 takes four, and the last two must
        // neither pass 100 nor count as a change.
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(tones.volume, 100);
        QVERIFY(!up->isEnabled());
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(volume->text(), QStringLiteral("90 %"));
        QTest::mouseClick(toneSwitch, Qt::LeftButton);
        QCOMPARE(tones.enabled, false);
        QCOMPARE(toneSwitch->text(), QStringLiteral("Tones off"));
        // With the tones off the volume cannot be changed, but it is kept: switched on again, it
        // is still 90.
        QVERIFY(!up->isEnabled() && !down->isEnabled());
        QTest::mouseClick(toneSwitch, Qt::LeftButton);
        QCOMPARE(tones.enabled, true);
        QCOMPARE(tones.volume, 90);
        QVERIFY(up->isEnabled() && down->isEnabled());
        // Four steps up to the top, one down, the switch twice: each one a change of the tones.
        QCOMPARE(changes.size(), 7);
        // The signal's first argument names the preference that changed, so a change reported
        // under another name fails here.
        for (const QList<QVariant> &change : std::as_const(changes))
            QCOMPARE(change.first().value<StationPreferences::Preference>(), StationPreferences::Preference::scanTones);
    }

    void theTwoTonesAreBuiltIn()
    {
        // Short 16-bit mono PCM, the bad one longer than the good one.
        qint64 lengths[2] = {0, 0};
        // Follows the order of the list below: 0 is the good tone, 1 the bad one.
        int i = 0;
        for (const QString &source : {ScanTonePlayer::kGoodSource, ScanTonePlayer::kBadSource}) {
            QFile file(source.mid(3)); // "qrc:/…" is ":/…" to QFile
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(source));
            const QByteArray wav = file.readAll();
            QCOMPARE(wav.left(4), QByteArray("RIFF"));
            QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
            // Reads a 16-bit number stored low byte first, as WAV does: the bytes 16 and 0 give 16
            // + 0 * 256 = 16. The cast to quint8 keeps a byte above 127 from turning negative.
            const auto u16 = [&](int at) { return int(quint8(wav[at])) | int(quint8(wav[at + 1])) << 8; };
            QCOMPARE(u16(20), 1);  // PCM
            QCOMPARE(u16(22), 1);  // mono
            QCOMPARE(u16(34), 16); // bits per sample
            // Samples, not bytes: the 44 bytes of the header are taken off and each 16-bit mono
            // sample is two bytes, so a file of 2044 bytes has 1000 samples.
            lengths[i++] = (wav.size() - 44) / 2;
        }
        QVERIFY(lengths[0] > 0 && lengths[0] < lengths[1]);
        // At most 11024 samples, just under half a second at 22050 samples a second. The good tone
        // is shorter still, by the check above.
        QVERIFY(lengths[1] < 22050 / 2);
    }

    void tonesWithoutASoundOutput()
    {
        // Whatever the machine has (CI has no sound output), a tone never warns, blocks or fails.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        StationWindow station(kRealRoutes);
        ScanJournal &journal = station.station.scanJournal();
        // Declared after the station, so it is destroyed first, while the feedback and the
        // settings it was given still exist.
        ScanTonePlayer player(station.station.scanFeedback(), station.station.preferences().scanTones());
        QCOMPARE(player.lastTone(), QString());
        // Recorded and settled directly on the journal, without a page or a key: settling alone
        // has to reach the player through the scan feedback.
        journal.settle(journal.record(QStringLiteral("A12"), ScanJournalEntry::Source::Scanner), Outcome::Opened,
                       QStringLiteral("Bin: A12"));
        QCOMPARE(player.lastTone(), QStringLiteral("good"));
        journal.settle(journal.record(QStringLiteral("NOPE"), ScanJournalEntry::Source::Scanner), Outcome::NotFound,
                       QStringLiteral("Cannot find 'NOPE'"));
        QCOMPARE(player.lastTone(), QStringLiteral("bad"));
        // Off: no tone at all.
        station.station.preferences().setScanTonesEnabled(false);
        // A good scan on purpose: the last tone was "bad", so had a tone been played, lastTone()
        // would now say "good". The same holds for the volume of 0 below.
        journal.settle(journal.record(QStringLiteral("B07"), ScanJournalEntry::Source::Scanner), Outcome::Opened,
                       QStringLiteral("Bin: B07"));
        QCOMPARE(player.lastTone(), QStringLiteral("bad"));
        // Switched on, but with the volume at 0: that counts as silent too, and no tone is noted.
        station.station.preferences().setScanTones({true, 0});
        journal.settle(journal.record(QStringLiteral("B08"), ScanJournalEntry::Source::Scanner), Outcome::Opened,
                       QStringLiteral("Bin: B08"));
        QCOMPARE(player.lastTone(), QStringLiteral("bad"));
        station.station.preferences().setScanTones({true, 40});
        // Twenty tones with no return to the event loop between them, so each is asked for right
        // after the one before. The last, i = 19, is odd and so Opened, which is why "good" is
        // expected after the "bad" held until now.
        for (int i = 0; i < 20; ++i)
            journal.settle(journal.record(QStringLiteral("C%1").arg(i), ScanJournalEntry::Source::Scanner),
                           i % 2 ? Outcome::Opened : Outcome::Failed, QStringLiteral("x"));
        QCOMPARE(player.lastTone(), QStringLiteral("good"));
        // Keeps the event loop running a while longer, so that a warning the sound output raises
        // late still falls within this test and fails it.
        QTest::qWait(500);
    }
};

STATION_TEST_MAIN(TestScanJournalPage)
#include "tst_scan_journal_page.moc"
