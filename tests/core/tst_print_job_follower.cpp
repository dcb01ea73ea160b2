/*
 * Sends jobs to a real CUPS queue and checks that the print journal ends up saying what became of
 * them. A job handed over by LprService gets a journal entry; the follower watches the job,
 * updates the entry and emits settled, which most CUPS tests wait for; tryAgain then resumes or
 * resends it. The objects are new for each test but the queue is shared, so cleanup sets it
 * working again. Two tests need no print server: they drive the journal and the label printer
 * answers directly.
 */
#include "cups_peer.h"
#include "core/network/paper_trail_client.h"
#include "core/platform/platform.h"
#include "core/printing/cups_jobs.h"
#include "core/printing/lpr_service.h"
#include "core/printing/print_job_follower.h"
#include "core/printing/print_journal.h"

#include "await_task.h"
#include "test_main.h"

#include <QCoroTask>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class FollowerTestPlatform : public Platform
{
public:
    explicit FollowerTestPlatform(QString temp) : m_temp(std::move(temp)) {}
    Os os() const override { return Os::Linux; }
    QString tempPath() const override { return m_temp; }

private:
    QString m_temp;
};

/// Runs one of CUPS's queue commands (cupsdisable, cupsenable, cupsreject, cupsaccept) on the
/// private server; true when it succeeded.
bool followerQueueCommand(const QString &command, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // These commands often live in /usr/sbin, which may not be on an ordinary user's PATH. One
    // that is not found there is started by its bare name instead.
    const QString inSbin = QStringLiteral("/usr/sbin/") + command;
    process.start(QFile::exists(inSbin) ? inSbin : command, arguments);
    // False also when the program could not be started or took longer than 30 s. The exit code
    // means something only after a normal exit, so the exit status is asked first.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

using JobOutcome = PrintJournalEntry::State;

} // namespace

class TstPrintJobFollower : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void journalKeepsTheLatestNewestFirst();
    void completedJobIsPrinted();
    void stoppedQueueKeepsTheJobAndTryAgainPrintsItOnce_data();
    void stoppedQueueKeepsTheJobAndTryAgainPrintsItOnce();
    void rejectingQueuePrintsNothingAndTryAgainSendsIt();
    void heldJobIsStoppedAndTryAgainReleasesIt();
    void cancelledDocumentTriedAgain_data();
    void cancelledDocumentTriedAgain();
    void labelPrinterAnswerSaysWhatIsKnown_data();
    void labelPrinterAnswerSaysWhatIsKnown();

private:
    /// The settled outcome of the next job, waited for.
    PrintJournalEntry nextOutcome(QSignalSpy &settled, int timeoutMs = 15000);

    QString m_queue;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<FollowerTestPlatform> m_platform;
    PaperTrailClient m_log;
    std::unique_ptr<PrintJournal> m_journal;
    std::unique_ptr<PrintJobFollower> m_follower;
    std::unique_ptr<LprService> m_lpr;
};

void TstPrintJobFollower::init()
{
    m_queue = qEnvironmentVariable("QUILLON_TEST_CUPS_QUEUE");
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_platform = std::make_unique<FollowerTestPlatform>(m_temp->path());
    m_journal = std::make_unique<PrintJournal>();
    m_follower = std::make_unique<PrintJobFollower>(*m_journal);
    m_lpr = std::make_unique<LprService>(*m_platform, m_log);
    m_lpr->setFollower(m_follower.get());
}

void TstPrintJobFollower::cleanup()
{
    // Every test leaves the shared queue printing and taking jobs, whatever it did to it.
    if (!m_queue.isEmpty()) {
        // Qt Test runs cleanup after a failed test too, so a check that returns early cannot leave
        // the queue stopped for the next one.
        followerQueueCommand(QStringLiteral("cupsenable"), {m_queue});
        followerQueueCommand(QStringLiteral("cupsaccept"), {m_queue});
    }
    // Reverse order of init: the sender was given the follower and the platform, and the follower
    // was built on the journal, so users go before what they use.
    m_lpr.reset();
    m_follower.reset();
    m_journal.reset();
    m_platform.reset();
    m_temp.reset();
}

// Waits for a signal that arrives after the call; one already in the spy does not count. So it
// must be called before the event loop gets a chance to deliver the outcome. On timeout a default
// entry comes back and the caller's own checks have to tell.
PrintJournalEntry TstPrintJobFollower::nextOutcome(QSignalSpy &settled, int timeoutMs)
{
    const int before = settled.count();
    if (!QTest::qWaitFor([&] { return settled.count() > before; }, timeoutMs))
        return {};
    return settled.at(before).at(0).value<PrintJournalEntry>();
}

void TstPrintJobFollower::journalKeepsTheLatestNewestFirst()
{
    PrintJournal journal;
    QSignalSpy added(&journal, &PrintJournal::entryAdded);
    QSignalSpy changed(&journal, &PrintJournal::entryChanged);
    int first = 0;
    // Labels run from 0 to kMaxEntries + 4, five more than fit, so labels 0 to 4 are dropped and
    // Label 5 is the oldest left.
    for (int i = 0; i < PrintJournal::kMaxEntries + 5; ++i) {
        const int id = journal.add(QStringLiteral("Zebra1"), QStringLiteral("Label %1").arg(i));
        if (i == 0)
            first = id;
    }
    QCOMPARE(journal.entries().size(), PrintJournal::kMaxEntries);
    QCOMPARE(added.count(), PrintJournal::kMaxEntries + 5);
    QCOMPARE(journal.entries().first().what, QStringLiteral("Label %1").arg(PrintJournal::kMaxEntries + 4));
    QCOMPARE(journal.entries().last().what, QStringLiteral("Label 5"));

    // The oldest are gone: changing them changes nothing and says nothing.
    journal.update(first, JobOutcome::Printed);
    QCOMPARE(changed.count(), 0);
    const int newest = journal.entries().first().id;
    journal.update(newest, JobOutcome::Stopped, QStringLiteral("Paused"));
    journal.update(newest, JobOutcome::Stopped, QStringLiteral("Paused"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(journal.entry(newest)->reason, QStringLiteral("Paused"));
    QCOMPARE(PrintJournalEntry::stateText(journal.entry(newest)->state), QStringLiteral("stopped"));
}

void TstPrintJobFollower::completedJobIsPrinted()
{
    REQUIRE_CUPS();
    QSignalSpy settled(m_follower.get(), &PrintJobFollower::settled);
    // The capture may hold jobs of earlier tests as well, so the checks compare with this list
    // instead of expecting a fixed number.
    const QStringList before = CupsPeer::capturedJobs();

    QVERIFY(QCoro::waitFor(m_lpr->printData(m_queue, "^XA^FDSG30003^FS^XZ", QStringLiteral("Shipping label SG30003"))));
    QCOMPARE(m_journal->entries().size(), 1);
    // Looked at before nextOutcome runs the event loop again. Accepted by CUPS means Sent, and
    // Printed has to wait until the job is settled.
    QCOMPARE(m_journal->entries().first().state, JobOutcome::Sent);

    const PrintJournalEntry outcome = nextOutcome(settled);
    QCOMPARE(outcome.state, JobOutcome::Printed);
    QCOMPARE(outcome.printer, m_queue);
    QCOMPARE(outcome.what, QStringLiteral("Shipping label SG30003"));
    QVERIFY(outcome.printSystemJobId > 0);
    QCOMPARE(m_journal->entries().first().state, JobOutcome::Printed);
    QCOMPARE(m_follower->followedJobs(), 0);
    QVERIFY(!m_follower->canTryAgain(outcome.id));
    QTRY_COMPARE_WITH_TIMEOUT(CupsPeer::capturedJobs().size(), before.size() + 1, 15000);
    QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()), QByteArray("^XA^FDSG30003^FS^XZ"));
}

void TstPrintJobFollower::stoppedQueueKeepsTheJobAndTryAgainPrintsItOnce_data()
{
    QTest::addColumn<QStringList>("disable");
    QTest::addColumn<QString>("reason");
    QTest::addRow("cupsdisable") << QStringList{} << "Paused";
    QTest::addRow("cupsdisable with a reason") << QStringList{"-r", "Out of labels"} << "Out of labels";
}

void TstPrintJobFollower::stoppedQueueKeepsTheJobAndTryAgainPrintsItOnce()
{
    REQUIRE_CUPS();
    QFETCH(QStringList, disable);
    QFETCH(QString, reason);
    QSignalSpy settled(m_follower.get(), &PrintJobFollower::settled);
    const QStringList before = CupsPeer::capturedJobs();
    // The queue name goes behind the options, for example cupsdisable, -r, Out of labels, then the
    // queue.
    QVERIFY(followerQueueCommand(QStringLiteral("cupsdisable"), disable << m_queue));

    // A disabled queue still takes jobs, so sending succeeds. Compare the rejecting queue, where
    // it fails.
    QVERIFY(QCoro::waitFor(m_lpr->printData(m_queue, "^XA^FDkept^FS^XZ")));
    PrintJournalEntry outcome = nextOutcome(settled);
    QCOMPARE(outcome.state, JobOutcome::Stopped);
    QCOMPARE(outcome.reason, reason);
    QVERIFY(outcome.printSystemJobId > 0);
    QVERIFY(m_follower->canTryAgain(outcome.id));
    // The job waits in CUPS; nothing reached the printer.
    const CupsJobReport inCups = CupsJobs::report(m_queue, outcome.printSystemJobId);
    // CUPS keeps the job as pending and reports the stop on the queue, so the job's state alone
    // would not explain the Stopped in the journal.
    QCOMPARE(inCups.state, CupsJobReport::JobState::pending);
    QVERIFY(inCups.queueStopped);
    QCOMPARE(CupsPeer::capturedJobs(), before);

    // Try again while the queue is still stopped says so again and sends nothing new.
    m_follower->tryAgain(outcome.id);
    outcome = nextOutcome(settled);
    QCOMPARE(outcome.state, JobOutcome::Stopped);
    QCOMPARE(outcome.reason, reason);

    QVERIFY(followerQueueCommand(QStringLiteral("cupsenable"), {m_queue}));
    // The job is still in CUPS and gets printed by the re-enabled queue. tryAgain takes up
    // following that job again; sending it anew would print the label twice.
    m_follower->tryAgain(outcome.id);
    outcome = nextOutcome(settled);
    QCOMPARE(outcome.state, JobOutcome::Printed);
    QCOMPARE(m_journal->entries().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(CupsPeer::capturedJobs().size(), before.size() + 1, 15000);
    // Printed once: no second copy turns up.
    QTest::qWait(1500);
    QCOMPARE(CupsPeer::capturedJobs().size(), before.size() + 1);
    QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()), QByteArray("^XA^FDkept^FS^XZ"));
}

void TstPrintJobFollower::rejectingQueuePrintsNothingAndTryAgainSendsIt()
{
    REQUIRE_CUPS();
    QSignalSpy settled(m_follower.get(), &PrintJobFollower::settled);
    const QStringList before = CupsPeer::capturedJobs();
    QVERIFY(followerQueueCommand(QStringLiteral("cupsreject"), {m_queue}));

    // cupsreject turns new jobs away when they are handed in, so printData reports false and there
    // is no CUPS job to follow.
    QVERIFY(!QCoro::waitFor(m_lpr->printData(m_queue, "^XA^FDrefused^FS^XZ", QStringLiteral("Box name S"))));
    PrintJournalEntry outcome = nextOutcome(settled);
    QCOMPARE(outcome.state, JobOutcome::Failed);
    QCOMPARE(outcome.reason, QStringLiteral("Rejecting Jobs"));
    QCOMPARE(outcome.printSystemJobId, 0);
    QCOMPARE(outcome.what, QStringLiteral("Box name S"));
    QVERIFY(m_follower->canTryAgain(outcome.id));
    // Gives a job sent by mistake time to show up before the capture is compared.
    QTest::qWait(500);
    QCOMPARE(CupsPeer::capturedJobs(), before);

    // Nothing of it is in CUPS, so Try again sends it once more as a new job.
    QVERIFY(followerQueueCommand(QStringLiteral("cupsaccept"), {m_queue}));
    m_follower->tryAgain(outcome.id);
    // Checked straight after the retry: the old entry is used up at once, so a second press cannot
    // send another copy.
    QVERIFY(!m_follower->canTryAgain(outcome.id));
    outcome = nextOutcome(settled);
    QCOMPARE(outcome.state, JobOutcome::Printed);
    QCOMPARE(outcome.what, QStringLiteral("Box name S"));
    // A refused job never existed in CUPS, so its retry is a new job with a new entry, unlike the
    // stopped and held jobs, which keep theirs.
    QCOMPARE(m_journal->entries().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(CupsPeer::capturedJobs().size(), before.size() + 1, 15000);
}

void TstPrintJobFollower::heldJobIsStoppedAndTryAgainReleasesIt()
{
    REQUIRE_CUPS();
    QSignalSpy settled(m_follower.get(), &PrintJobFollower::settled);
    const QStringList before = CupsPeer::capturedJobs();
    // The queue holds every new job until someone releases it.
    const auto noHold = qScopeGuard(
        [this] { CupsPeer::lpadmin({QStringLiteral("-p"), m_queue, QStringLiteral("-o"), QStringLiteral("job-hold-until-default=no-hold")}); });
    QString output;
    // This default lasts on the queue, and cupsenable or cupsaccept in cleanup would not undo it.
    // The scope guard does, and it is set up before the change so an early return restores it too.
    QVERIFY2(CupsPeer::lpadmin({QStringLiteral("-p"), m_queue, QStringLiteral("-o"),
                                QStringLiteral("job-hold-until-default=indefinite")},
                               &output),
             qPrintable(output));

    QVERIFY(QCoro::waitFor(m_lpr->printData(m_queue, "^XA^FDheld^FS^XZ")));
    PrintJournalEntry outcome = nextOutcome(settled);
    // The journal says Stopped where CUPS says held, as checked below; either way the job is
    // waiting to be released.
    QCOMPARE(outcome.state, JobOutcome::Stopped);
    QVERIFY(outcome.printSystemJobId > 0);
    QVERIFY(m_follower->canTryAgain(outcome.id));
    QCOMPARE(CupsJobs::report(m_queue, outcome.printSystemJobId).state, CupsJobReport::JobState::held);
    QCOMPARE(CupsPeer::capturedJobs(), before);

    // Try again lets the job CUPS keeps print; it is not sent a second time.
    m_follower->tryAgain(outcome.id);
    outcome = nextOutcome(settled);
    QCOMPARE(outcome.state, JobOutcome::Printed);
    QCOMPARE(m_journal->entries().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(CupsPeer::capturedJobs().size(), before.size() + 1, 15000);
    QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()), QByteArray("^XA^FDheld^FS^XZ"));
}

STATION_TEST_GUILESS_MAIN(TstPrintJobFollower)

void TstPrintJobFollower::labelPrinterAnswerSaysWhatIsKnown_data()
{
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("state");
    QTest::addRow("taken, answer read") << true << QByteArray("Printed 23 bytes on zebra-dock\r\n") << int(JobOutcome::Printed);
    QTest::addRow("taken, nothing said") << true << QByteArray() << int(JobOutcome::Printed);
    // What a body spoilt on the way looks like: cut in half and followed by other bytes.
    QTest::addRow("taken, answer cut and mixed") << true << QByteArray("Printed 23 by\x01<!--") << int(JobOutcome::Sent);
    // The bytes 0xff and 0xfe do not occur in UTF-8, so fromUtf8 puts replacement characters in
    // their place.
    QTest::addRow("taken, answer no text") << true << QByteArray("\xff\xfeP") << int(JobOutcome::Sent);
    QTest::addRow("refused") << false << QByteArray("Cannot sent label to printer: http://zebra-dock") << int(JobOutcome::Failed);
}

void TstPrintJobFollower::labelPrinterAnswerSaysWhatIsKnown()
{
    QFETCH(bool, taken);
    QFETCH(QByteArray, answer);
    QFETCH(int, state);
    // Needs no print server: answered adds the entry with its final state right away and returns
    // its id.
    const int id = m_follower->answered(QStringLiteral("zebra-dock"), QStringLiteral("ZPL label"), taken, QString::fromUtf8(answer));
    const std::optional<PrintJournalEntry> entry = m_journal->entry(id);
    QVERIFY(entry);
    QCOMPARE(int(entry->state), state);
    // For Sent the spoilt answer is replaced by a fixed sentence. Otherwise the answer is kept
    // unchanged as the reason, down to the line ending of the first row.
    if (state == int(JobOutcome::Sent))
        QCOMPARE(entry->reason, QStringLiteral("The label printer took the label; its answer could not be read"));
    else
        QCOMPARE(entry->reason, QString::fromUtf8(answer));
    QCOMPARE(m_follower->followedJobs(), 0);
}

void TstPrintJobFollower::cancelledDocumentTriedAgain_data()
{
    QTest::addColumn<bool>("printerBegan");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("mayPrintTwice");
    // Held in the queue, cancelled there: nothing came out, Try again sends it whole at once.
    QTest::addRow("cancelled before the printer began") << false << 3 << 0;
    // The printer took the job's connection and never finished. On a raw queue CUPS counts the job
    // as one page done once it starts sending: a count of the whole job says nothing, so the page
    // may be out already.
    QTest::addRow("cancelled while the printer was on it") << true << 1 << 1;
}

void TstPrintJobFollower::cancelledDocumentTriedAgain()
{
    REQUIRE_CUPS();
    QFETCH(bool, printerBegan);
    QFETCH(int, pages);
    QFETCH(int, mayPrintTwice);
    QSignalSpy settled(m_follower.get(), &PrintJobFollower::settled);
    const QByteArray pdf = "%PDF-1.4 three tag sheets %%EOF";
    LprService::DocumentOptions options;
    options.media = QStringLiteral("Letter");
    options.pageCount = pages;

    // A printer that takes connections and never reads them: its jobs stay with the printer.
    QTcpServer jammed;
    // No port is given, so the system picks a free one, which serverPort puts into the queue's
    // address below.
    QVERIFY(jammed.listen(QHostAddress::LocalHost));
    // The operating system still completes connections to a listening socket, so CUPS gets through
    // and starts sending although nobody takes the connection here.
    jammed.pauseAccepting();
    QString queue = m_queue;
    const auto noHold = qScopeGuard([this] {
        CupsPeer::lpadmin({QStringLiteral("-p"), m_queue, QStringLiteral("-o"), QStringLiteral("job-hold-until-default=no-hold")});
        CupsPeer::lpadmin({QStringLiteral("-x"), QStringLiteral("Jammed1")});
    });
    QString output;
    if (printerBegan) {
        queue = QStringLiteral("Jammed1");
        // After -p, -E enables the new queue and lets it accept jobs; in front of -p it would ask
        // for encryption.
        QVERIFY2(CupsPeer::lpadmin({QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                    QStringLiteral("socket://127.0.0.1:%1").arg(jammed.serverPort())},
                                   &output),
                 qPrintable(output));
    } else {
        QVERIFY2(CupsPeer::lpadmin({QStringLiteral("-p"), queue, QStringLiteral("-o"), QStringLiteral("job-hold-until-default=indefinite")},
                                   &output),
                 qPrintable(output));
    }

    QVERIFY(QCoro::waitFor(m_lpr->printDocument(queue, pdf, options, QStringLiteral("Tag sheets"))));
    const int id = m_journal->entries().first().id;
    const JobOutcome underWay = printerBegan ? JobOutcome::Printing : JobOutcome::Stopped;
    // Cancelling has to wait until the job is in the row's state. A cancel before the jammed
    // printer has the job would test the other case.
    QTRY_COMPARE_WITH_TIMEOUT(m_journal->entry(id)->state, underWay, 15000);
    const int cupsJob = m_journal->entry(id)->printSystemJobId;
    QVERIFY(cupsJob > 0);
    // This cancels in CUPS itself and not through the follower, so the journal reaches Failed by
    // the follower noticing it.
    QVERIFY(followerQueueCommand(QStringLiteral("cancel"), {QString::number(cupsJob)}));
    QTRY_COMPARE_WITH_TIMEOUT(m_journal->entry(id)->state, JobOutcome::Failed, 15000);
    QVERIFY(m_follower->canTryAgain(id));
    QCOMPARE(m_follower->pagesThatMayPrintTwice(id), mayPrintTwice);
    // The jammed printer never finishes a job, so there is no printed retry to check for this row.
    if (printerBegan)
        return;

    // Nothing came out: sent again whole, as a new job that prints.
    CupsPeer::lpadmin({QStringLiteral("-p"), m_queue, QStringLiteral("-o"), QStringLiteral("job-hold-until-default=no-hold")});
    const QStringList before = CupsPeer::capturedJobs();
    // The hold default has just been lifted, because a retry is a new job and would be held like
    // the first.
    m_follower->tryAgain(id);
    QTRY_COMPARE_WITH_TIMEOUT(m_journal->entries().size(), 2, 15000);
    // Newest first, so first() is now the retry and no longer the cancelled entry behind id.
    QTRY_COMPARE_WITH_TIMEOUT(m_journal->entries().first().state, JobOutcome::Printed, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(CupsPeer::capturedJobs().size(), before.size() + 1, 15000);
    QCOMPARE(CupsPeer::capturedJob(CupsPeer::capturedJobs().constLast()), pdf);
}

#include "tst_print_job_follower.moc"
