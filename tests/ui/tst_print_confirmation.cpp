/*
 * Checks what the operator is told once a print job has ended. One data-driven test feeds
 * hand-made journal entries to PrintConfirmation::message and compares the wording. The other
 * sends a real label through the printing menu to a CUPS queue that was first left alone, stopped
 * or set to reject, then compares the queued banners, the journal and the jobs captured at the
 * printer's end. That queue is shared between rows, so cleanup() puts it back into working order
 * after each one.
 */
#include "cups_peer.h"
#include "screenshot.h"
#include "station_window.h"
#include "test_main.h"

#include "core/data/printing_data.h"
#include "core/printing/print_job_follower.h"
#include "core/printing/print_journal.h"
#include "ui/shell/app_style.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/print_confirmation.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using JobOutcome = PrintJournalEntry::State;

// Runs a CUPS administration command and waits for it. True means that it started, ended within 30
// seconds and returned 0; a command that is not found gives false as well.
bool confirmationQueueCommand(const QString &command, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // These commands often live in /usr/sbin, which an ordinary user's PATH may lack, so that
    // place is tried before the plain name.
    const QString inSbin = QStringLiteral("/usr/sbin/") + command;
    process.start(QFile::exists(inSbin) ? inSbin : command, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

PrintingData confirmationLabel(const QString &printer, const QByteArray &data)
{
    PrintingData job;
    job.printer = printer;
    job.dataFormat = DataFormat::zpl;
    job.data = data;
    // The description turns up again as the journal entry's `what`, which bannerAfterTheJobEnds
    // compares.
    job.description = QStringLiteral("Shipping label SB30003");
    return job;
}

PrintJournalEntry journalEntry(const QString &printer, JobOutcome state, const QString &reason, int jobId)
{
    PrintJournalEntry e;
    e.printer = printer;
    e.state = state;
    e.reason = reason;
    e.printSystemJobId = jobId;
    return e;
}

} // namespace

class TstPrintConfirmation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setStyleSheet(appStyleSheet()); }
    void cleanup();

    void messageSaysHowTheJobEnded_data();
    void messageSaysHowTheJobEnded();
    void bannerAfterTheJobEnds_data();
    void bannerAfterTheJobEnds();

private:
    // Empty when the variable is not set; cleanup() then leaves CUPS alone.
    QString m_queue = qEnvironmentVariable("QUILLON_TEST_CUPS_QUEUE");
};

void TstPrintConfirmation::cleanup()
{
    // The shared queue prints and takes jobs again, whatever a test did to it.
    if (!m_queue.isEmpty()) {
        // cupsenable undoes cupsdisable and cupsaccept undoes cupsreject. Both run whichever was
        // used, since a test may fail half way.
        confirmationQueueCommand(QStringLiteral("cupsenable"), {m_queue});
        confirmationQueueCommand(QStringLiteral("cupsaccept"), {m_queue});
    }
}

void TstPrintConfirmation::messageSaysHowTheJobEnded_data()
{
    QTest::addColumn<PrintJournalEntry>("entry");
    QTest::addColumn<QString>("message");
    QTest::addRow("printed") << journalEntry("Zebra1", JobOutcome::Printed, "", 12) << "Printed on Zebra1";
    QTest::addRow("printed on the default queue") << journalEntry("", JobOutcome::Printed, "", 12)
                                                  << "Printed on the default printer";
    QTest::addRow("stopped") << journalEntry("Zebra1", JobOutcome::Stopped, "Paused", 12)
                             << "Zebra1: stopped — Paused — the job is kept";
    // This row and the next share the state Failed. They differ in reason and job id, 0 here
    // against 12 there, and the wording goes from "refused" to "not printed".
    QTest::addRow("refused") << journalEntry("Zebra1", JobOutcome::Failed, "Rejecting Jobs", 0)
                             << "Zebra1: refused — Rejecting Jobs — nothing was printed";
    QTest::addRow("cancelled in CUPS") << journalEntry("Zebra1", JobOutcome::Failed, "cancelled", 12)
                                       << "Zebra1: not printed — cancelled";
    // A job that has not ended yet has no message.
    QTest::addRow("still under way") << journalEntry("Zebra1", JobOutcome::Printing, "", 12) << "";
}

void TstPrintConfirmation::messageSaysHowTheJobEnded()
{
    QFETCH(PrintJournalEntry, entry);
    QFETCH(QString, message);
    QCOMPARE(PrintConfirmation::message(entry), message);
}

void TstPrintConfirmation::bannerAfterTheJobEnds_data()
{
    QTest::addColumn<QString>("queueCommand");   // what is done to Zebra1 before the label goes out
    QTest::addColumn<QStringList>("banners");    // queued in this order; "$Q" is the queue
    QTest::addColumn<bool>("tryAgain");          // the last banner offers Try again
    QTest::addColumn<QString>("screenshot");
    QTest::addRow("completed") << "" << QStringList{"Printed on $Q"} << false << "print_confirmation_printed";
    QTest::addRow("queue stopped") << "cupsdisable" << QStringList{"$Q: stopped — Paused — the job is kept"} << true
                                   << "print_confirmation_stopped";
    // Two banners are expected here, so the test returns before it reaches the "Try again" button
    // and needs no screenshot name.
    QTest::addRow("queue rejects")
        << "cupsreject" << QStringList{"Cannot print on $Q", "$Q: refused — Rejecting Jobs — nothing was printed"}
        << true << "";
}

// A label goes out from the printers page through the printing menu, which closes at once; how the
// job ended turns up afterwards on the page below, whatever page that is.
void TstPrintConfirmation::bannerAfterTheJobEnds()
{
    REQUIRE_CUPS();
    QFETCH(QString, queueCommand);
    QFETCH(QStringList, banners);
    QFETCH(bool, tryAgain);
    QFETCH(QString, screenshot);
    banners.replaceInStrings(QStringLiteral("$Q"), m_queue);

    StationWindow window({QStringLiteral("printersListPage"), QStringLiteral("printingMenuPage")});
    window.open(QStringLiteral("printersListPage"), QVariant::fromValue(PrintingData{}));
    QTRY_COMPARE(window.navigator->currentRoute(), QStringLiteral("printersListPage"));
    OverlayHost *host = OverlayHost::forWidget(window.navigator);
    // The spy has to listen before the label goes out, or an early banner would be missed.
    QSignalSpy queued(host, &OverlayHost::bannerQueued);
    if (!queueCommand.isEmpty())
        QVERIFY(confirmationQueueCommand(queueCommand, {m_queue}));
    // Other tests may have left jobs behind, so captures are compared with this earlier list and
    // not with an empty one.
    const QStringList before = CupsPeer::capturedJobs();
    const QByteArray label("^XA^FO50,50^ADN,36,20^FDSB30003^FS^XZ");

    window.open(QStringLiteral("printingMenuPage"), QVariant::fromValue(confirmationLabel(m_queue, label)));
    QTRY_COMPARE_WITH_TIMEOUT(queued.count(), banners.size(), 15000);
    QStringList texts;
    for (const QList<QVariant> &arguments : std::as_const(queued))
        texts << arguments.at(0).toString();
    QCOMPARE(texts, banners);
    QCOMPARE(window.navigator->currentRoute(), QStringLiteral("printersListPage"));

    const PrintJournal &journal = window.station.printJournal();
    QCOMPARE(journal.entries().size(), 1);
    // This is a copy of the entry. After "Try again" the state is read from the journal again,
    // because this copy would still say Stopped.
    const PrintJournalEntry job = journal.entries().first();
    QCOMPARE(job.what, QStringLiteral("Shipping label SB30003"));
    if (!tryAgain) {
        QCOMPARE(job.state, JobOutcome::Printed);
        QCOMPARE(window.banner(), banners.last());
        saveScreenshot(&window.window, qPrintable(screenshot));
        // The capture may lag behind the banner, so the count is polled.
        QTRY_COMPARE_WITH_TIMEOUT(CupsPeer::capturedJobs().size(), before.size() + 1, 15000);
        return;
    }
    QVERIFY(job.state == JobOutcome::Stopped || job.state == JobOutcome::Failed);
    // Gives a job that was sent by mistake time to show up before the captures are compared.
    QTest::qWait(500);
    QCOMPARE(CupsPeer::capturedJobs(), before);
    if (banners.size() > 1)
        return; // the Part's own banner is up first; Try again on a refused job is the core test's
    QCOMPARE(window.banner(), banners.last());
    auto *button = window.window.findChild<QPushButton *>(QStringLiteral("bannerAction"));
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Try again"));
    QVERIFY(button->height() >= 56);
    saveScreenshot(&window.window, qPrintable(screenshot));

    // The queue runs again: Try again finds the kept job printed (CUPS let it out) and says so; it
    // never sends it a second time.
    QVERIFY(confirmationQueueCommand(QStringLiteral("cupsenable"), {m_queue}));
    QTest::mouseClick(button, Qt::LeftButton);
    // The journal must still hold one entry after this: the retry brings the kept job's entry to
    // Printed and does not add a second one.
    QTRY_COMPARE_WITH_TIMEOUT(window.banner(), QStringLiteral("Printed on ") + m_queue, 15000);
    QCOMPARE(journal.entries().size(), 1);
    QCOMPARE(journal.entries().first().state, JobOutcome::Printed);
    QTRY_COMPARE_WITH_TIMEOUT(CupsPeer::capturedJobs().size(), before.size() + 1, 15000);
    // Reaching one more capture is not enough; the extra wait would let a duplicate arrive and
    // break the count below.
    QTest::qWait(1500);
    QCOMPARE(CupsPeer::capturedJobs().size(), before.size() + 1);
    QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()), label);
}

STATION_TEST_MAIN(TstPrintConfirmation)
#include "tst_print_confirmation.moc"
