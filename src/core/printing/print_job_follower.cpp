/*
 * Keeps journal entries in step with what CUPS reports about each queued job. queued() puts a job
 * on the followed list and starts a timer; on a tick lookAll() copies the jobs that are due, asks
 * CUPS in the background and hands each report to apply(), which updates the journal and announces
 * outcomes through settled. refused() and answered() record entries that are not followed. The
 * journal id ties together the followed list, the kept Resend functions and the page counts.
 * tryAgain() uses these to choose between looking at the job again and sending a new one.
 */
#include "core/printing/print_job_follower.h"

#include "core/base/error_text.h"
#include "core/platform/background.h"
#include "core/platform/log_categories.h"
#include "core/printing/cups_jobs.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

using State = PrintJournalEntry::State;
using JobState = CupsJobReport::JobState;

// Each kept job may be a document of megabytes: only the latest few can be sent again.
constexpr int kMaxResendable = 20;

QString joinedReasons(const QStringList &reasons)
{
    return reasons.join(QStringLiteral(", "));
}

// Why a queue does not print, in CUPS's words: its message ("Paused", what cupsdisable -r was told),
// else its reason keywords.
QString queueProblem(const CupsJobReport &report)
{
    if (!report.queueMessage.isEmpty())
        return report.queueMessage;
    if (!report.queueReasons.isEmpty())
        return joinedReasons(report.queueReasons);
    // An empty result means the queue gives no sign of trouble, and readingOf() then turns to the
    // job's own words for a stopped job.
    return report.queueStopped ? QStringLiteral("stopped") : QString();
}

// The job's message wins over its reason keywords; the fallback keeps a failed or stopped entry
// from having no reason at all.
QString jobProblem(const CupsJobReport &report, const QString &fallback)
{
    if (!report.jobMessage.isEmpty())
        return report.jobMessage;
    if (!report.jobReasons.isEmpty())
        return joinedReasons(report.jobReasons);
    return fallback;
}

// What one CUPS report means for the journal: the state to record and the text beside it.
struct Reading {
    State state;
    QString reason;
};

// A stopped queue outranks a job that is pending or processing, since the job cannot move on. A
// pending job in a queue with the message "Paused" is read as Stopped with "Paused", not as Sent.
Reading readingOf(const CupsJobReport &report)
{
    switch (report.state) {
    case JobState::completed:
        return {State::Printed, report.jobMessage};
    case JobState::canceled:
        return {State::Failed, jobProblem(report, QStringLiteral("cancelled"))};
    case JobState::aborted:
        return {State::Failed, jobProblem(report, QStringLiteral("aborted"))};
    case JobState::held:
        return {State::Stopped, jobProblem(report, QStringLiteral("held"))};
    // The queue's reason comes first here, and the job's own is used only when the queue names
    // none.
    case JobState::stopped: {
        const QString queue = queueProblem(report);
        return {State::Stopped, queue.isEmpty() ? jobProblem(report, QStringLiteral("stopped")) : queue};
    }
    case JobState::processing:
        if (report.queueStopped)
            return {State::Stopped, queueProblem(report)};
        return {State::Printing, report.jobMessage};
    case JobState::pending:
        if (report.queueStopped)
            return {State::Stopped, queueProblem(report)};
        return {State::Sent, report.jobMessage};
    }
    return {State::Sent, QString()};
}

} // namespace

// What the background look brings back for one job. A report and a problem never come together;
// with neither, CUPS did not find the job. A cupsJobId of 0 means that its number is not known
// yet.
struct PrintJobFollower::LookResult {
    int entryId = 0;
    int cupsJobId = 0;
    std::optional<CupsJobReport> report;
    QString problem;
};

PrintJobFollower::PrintJobFollower(PrintJournal &journal, QObject *parent)
    : QObject(parent)
    , m_journal(journal)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kPollInterval);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // A look may outlast the poll interval. Its jobs stay due until their results are in, so a
        // second look beside it would ask about them twice.
        if (!m_looking) {
            [[maybe_unused]] auto looking = lookAll();
        }
    });
}

PrintJobFollower::~PrintJobFollower() = default;

int PrintJobFollower::queued(const QString &printer, const QString &what, const QString &jobName, Resend resend,
                             Pages pages)
{
    const int id = m_journal.add(printer, what, State::Sent);
    Followed job;
    job.entryId = id;
    job.printer = printer;
    job.queue = printer;
    job.jobName = jobName;
    job.since = QDateTime::currentDateTimeUtc();
    // Due at once, so the next timer tick already asks about it.
    job.nextLook = job.since;
    m_followed.append(job);
    m_resend.insert(id, std::move(resend));
    // A job of unknown length gets no Document, so it is sent again whole and without a warning
    // about repeated pages.
    if (pages.count > 0)
        m_documents.insert(id, Document{pages, 0});
    // The smallest journal id is taken as the oldest. This is a loop because refused() adds to
    // m_resend without trimming: 20 kept and one refused make 21, the next queued job makes 22,
    // and two must go. A dropped job is still followed but can no longer be sent again.
    while (m_resend.size() > kMaxResendable) {
        int oldest = id;
        for (auto it = m_resend.cbegin(); it != m_resend.cend(); ++it)
            oldest = std::min(oldest, it.key());
        m_resend.remove(oldest);
        m_documents.remove(oldest);
    }
    schedule();
    return id;
}

// lpr's words are recorded at once so that the entry exists when its id is returned.
// explainRefusal() may replace them later, and it is the one that emits settled.
int PrintJobFollower::refused(const QString &printer, const QString &what, const QString &problem, Resend resend)
{
    const int id = m_journal.add(printer, what, State::Failed, problem);
    // Without a function to send it, the entry offers no Try again.
    if (resend)
        m_resend.insert(id, std::move(resend));
    [[maybe_unused]] auto explaining = explainRefusal(id, printer, problem);
    return id;
}

bool PrintJobFollower::isReadableAnswer(const QString &answer)
{
    // Bytes that are no UTF-8 text come out as U+FFFD; a body cut short or mixed with binary holds
    // control characters.
    return std::none_of(answer.cbegin(), answer.cend(), [](QChar c) {
        return c == QChar::ReplacementCharacter
               || (c.category() == QChar::Other_Control && c != u'\n' && c != u'\r' && c != u'\t');
    });
}

// These entries are written once, neither followed nor announced through settled. An empty answer
// counts as readable, so a taken job with one is recorded as printed.
int PrintJobFollower::answered(const QString &printer, const QString &what, bool taken, const QString &answer)
{
    if (!taken)
        return m_journal.add(printer, what, State::Failed, answer);
    // The service took the label; only an answer it can read says how the printing went.
    if (!isReadableAnswer(answer))
        return m_journal.add(printer, what, State::Sent,
                             QStringLiteral("The label printer took the label; its answer could not be read"));
    return m_journal.add(printer, what, State::Printed, answer);
}

bool PrintJobFollower::canTryAgain(int entryId) const
{
    const std::optional<PrintJournalEntry> entry = m_journal.entry(entryId);
    if (!entry)
        return false;
    if (entry->state == State::Stopped)
        return true;
    // The Resend may be gone although the job failed: queued() drops the oldest, and tryAgain()
    // uses it up.
    return entry->state == State::Failed && m_resend.contains(entryId);
}

void PrintJobFollower::tryAgain(int entryId)
{
    const std::optional<PrintJournalEntry> entry = m_journal.entry(entryId);
    if (!entry)
        return;
    if (Followed *job = followed(entryId)) {
        // Still in CUPS: look again now, release it if it is held, and say again if it is still stuck.
        job->nextLook = QDateTime::currentDateTimeUtc();
        job->stopShown = false;
        // This only asks for a release; lookAll() carries it out if CUPS still reports the job as
        // held.
        job->releaseAsked = entry->state == State::Stopped;
        schedule();
        // If a look is already running, releaseAsked stays set and a later look picks it up.
        if (!m_looking) {
            [[maybe_unused]] auto looking = lookAll();
        }
        return;
    }
    if (entry->state != State::Failed || !m_resend.contains(entryId))
        return;
    // Taken out before sending, so a second Try again on this entry finds nothing and cannot send
    // the job twice.
    Resend resend = m_resend.take(entryId);
    const std::optional<Document> document =
        m_documents.contains(entryId) ? std::optional<Document>(m_documents.take(entryId)) : std::nullopt;
    // Pages CUPS counted as out stay out; with several copies its count says not which ones.
    const int pagesOut = document && document->out && document->pages.copies == 1 ? *document->out : 0;
    // Adds to the reason instead of replacing it: "aborted" becomes "aborted; sent again".
    const auto withReason = [&entry](const QString &more) {
        return entry->reason.isEmpty() ? more : entry->reason + QStringLiteral("; ") + more;
    };
    if (document && pagesOut >= document->pages.count) {
        m_journal.update(entryId, State::Failed, withReason(QStringLiteral("every page came out, nothing sent again")));
        return;
    }
    // With 2 of 5 pages out in a single copy, pagesOut is 2 and the new job leaves out the first
    // two pages.
    const QString sent = pagesOut > 0 ? QStringLiteral("sent again without the %1 pages that came out").arg(pagesOut)
                                      : QStringLiteral("sent again");
    // The old entry stays failed, as the new job gets an entry of its own.
    m_journal.update(entryId, State::Failed, withReason(sent));
    [[maybe_unused]] auto sending = resendQuietly(std::move(resend), pagesOut);
}

int PrintJobFollower::pagesThatMayPrintTwice(int entryId) const
{
    const std::optional<PrintJournalEntry> entry = m_journal.entry(entryId);
    const auto document = m_documents.constFind(entryId);
    if (!entry || entry->state != State::Failed || !m_resend.contains(entryId) || document == m_documents.cend())
        return 0;
    // Nothing is known of what came out, so every sheet may repeat: 3 pages in 2 copies give 6.
    if (!document->out)
        return document->pages.count * document->pages.copies;
    // A single copy resumes after the pages that are out, so none repeats. Several copies are sent
    // again in full, so the pages already out are the ones that repeat.
    return document->pages.copies > 1 ? *document->out : 0;
}

// The function is taken by value so that it lives in the coroutine frame until the send ends; a
// lambda coroutine needs its captures that long.
QCoro::Task<void> PrintJobFollower::resendQuietly(Resend resend, int pagesOut)
{
    // The new job records its own entry and outcome; a failure to send is in the journal already.
    try {
        co_await resend(pagesOut);
    } catch (...) {
        qCWarning(lcPrint) << "print job sent again failed:" << errorText(std::current_exception());
    }
}

QCoro::Task<void> PrintJobFollower::explainRefusal(int entryId, QString printer, QString problem)
{
    // CUPS's reason for refusing is better than lpr's "not accepting jobs"; without it lpr's words stay.
    std::optional<CupsJobReport> report;
    try {
        // Captures the printer by value because it runs on another thread.
        const auto ask = [printer]() -> CupsJobReport {
            const QString queue = CupsJobs::queueFor(printer);
            return CupsJobs::queueReport(queue);
        };
        report = co_await runInBackground(ask, this);
    } catch (...) {
        qCDebug(lcPrint) << "no queue state for" << printer << errorText(std::current_exception());
    }
    QString reason = problem;
    // A queue that accepts jobs does not explain the refusal, so the words from lpr stay in that
    // case.
    if (report && !report->queueAccepting) {
        const QString cups = queueProblem(*report);
        if (!cups.isEmpty())
            reason = cups;
    }
    // The update comes before settle(), so listeners hear of the refusal once, with its final
    // reason.
    m_journal.update(entryId, State::Failed, reason);
    settle(entryId);
}

// The pointer leads into m_followed and holds only until that list changes, so look the job up
// again after a co_await.
PrintJobFollower::Followed *PrintJobFollower::followed(int entryId)
{
    for (Followed &job : m_followed) {
        if (job.entryId == entryId)
            return &job;
    }
    return nullptr;
}

// The timer runs only while there are jobs to follow. Starting an active QTimer would restart its
// interval, and jobs queued in quick succession would keep putting off the next look.
void PrintJobFollower::schedule()
{
    if (m_followed.isEmpty())
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start();
}

// Reads the entry from the journal, so the journal must be updated first; an entry that is gone
// emits nothing.
void PrintJobFollower::settle(int entryId)
{
    if (const std::optional<PrintJournalEntry> entry = m_journal.entry(entryId))
        emit settled(*entry);
}

// Works in three steps: copy the due jobs, ask CUPS about them in the background, then take the
// results back into the list and the journal.
QCoro::Task<void> PrintJobFollower::lookAll()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A copy of what the background work needs, so that it never touches m_followed, which may
    // change in the meantime.
    struct Ask {
        int entryId;
        QString printer;
        QString queue;
        QString jobName;
        int cupsJobId;
        bool release;
    };
    QList<Ask> asks;
    for (Followed &job : m_followed) {
        if (job.nextLook > now)
            continue;
        asks.append({job.entryId, job.printer, job.queue, job.jobName, job.cupsJobId, job.releaseAsked});
        // Cleared as soon as it is copied, so one Try again asks for one release.
        job.releaseAsked = false;
    }
    if (asks.isEmpty())
        co_return;
    // Set only when there is something to ask: the early return above would otherwise leave it
    // true and block all later looks.
    m_looking = true;
    const auto look = [asks]() {
        QList<LookResult> results;
        for (const Ask &ask : asks) {
            LookResult result;
            result.entryId = ask.entryId;
            result.cupsJobId = ask.cupsJobId;
            try {
                const QString queue = ask.queue.isEmpty() ? CupsJobs::queueFor(ask.printer) : ask.queue;
                // The job file's name is needed only until CUPS's number is known; later looks go
                // by the number.
                if (result.cupsJobId == 0)
                    result.cupsJobId = CupsJobs::findJob(queue, ask.jobName);
                if (result.cupsJobId != 0) {
                    CupsJobReport report = CupsJobs::report(queue, result.cupsJobId);
                    // After a release the job is read again, so that the journal gets its new
                    // state and not the old hold.
                    if (ask.release && report.state == JobState::held && CupsJobs::releaseJob(result.cupsJobId))
                        report = CupsJobs::report(queue, result.cupsJobId);
                    result.report = report;
                }
            } catch (...) {
                // Caught for each job, so one failure does not lose the results of the others.
                result.problem = errorText(std::current_exception());
            }
            results.append(result);
        }
        return results;
    };
    const QList<LookResult> results = co_await runInBackground(look, this);
    m_looking = false;

    const QDateTime after = QDateTime::currentDateTimeUtc();
    for (const LookResult &result : results) {
        // Found again by id, since the list may have changed during the wait.
        Followed *job = followed(result.entryId);
        if (!job)
            continue;
        if (result.cupsJobId != 0 && job->cupsJobId == 0) {
            job->cupsJobId = result.cupsJobId;
            m_journal.setPrintSystemJobId(job->entryId, result.cupsJobId);
        }
        if (result.report) {
            apply(*job, *result.report);
            continue;
        }
        // Without a report the entry keeps its state, and only its reason text changes.
        const std::optional<PrintJournalEntry> entry = m_journal.entry(job->entryId);
        if (!result.problem.isEmpty() && entry)
            m_journal.update(job->entryId, entry->state, result.problem);
        // secsTo() counts whole seconds, so with a limit of 15 this first holds at 16.
        if (result.problem.isEmpty() && job->since.secsTo(after) > kFindTimeout.count() && entry)
            m_journal.update(job->entryId, entry->state, QStringLiteral("the print system has no record of the job"));
        job->nextLook = after.addMSecs(kPollInterval.count());
    }
    // Goes over all followed jobs, not only those just looked at. A job leaves when its entry is
    // gone or final, when CUPS never showed it within kFindTimeout, or after kFollowLimit, which
    // is 7200 seconds. The last two leave without a settled signal.
    m_followed.removeIf([this, after](const Followed &job) {
        const std::optional<PrintJournalEntry> entry = m_journal.entry(job.entryId);
        if (!entry || entry->isFinal())
            return true;
        if (job.cupsJobId == 0 && job.since.secsTo(after) > kFindTimeout.count())
            return true;
        return job.since.secsTo(after) > std::chrono::seconds(kFollowLimit).count();
    });
    schedule();
}

// Records the report in the journal first, because settle() reads the entry back from there.
void PrintJobFollower::apply(Followed &job, const CupsJobReport &report)
{
    const Reading reading = readingOf(report);
    m_journal.update(job.entryId, reading.state, reading.reason);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    switch (reading.state) {
    case State::Printed:
        // Frees the kept job, which will not be sent again.
        m_resend.remove(job.entryId);
        m_documents.remove(job.entryId);
        settle(job.entryId);
        break;
    case State::Failed:
        if (const auto document = m_documents.find(job.entryId); document != m_documents.end()) {
            // For 3 pages in one copy, a count of 2 is kept and a count of 3 becomes unknown. A
            // one-page label reported as 1 is unknown too, so the operator is asked; reported as
            // 0, it is sent again without asking.
            std::optional<int> out = report.pagesOut();
            // A count of the whole job tells nothing: CUPS counts a raw job as one page done as soon
            // as it starts sending it, whether or not anything came out.
            if (out && *out > 0 && *out >= document->pages.count * document->pages.copies)
                out.reset();
            document->out = out;
        }
        settle(job.entryId);
        break;
    case State::Stopped:
        // Announced once per stop, not on each look that finds the job still stopped.
        if (!job.stopShown) {
            job.stopShown = true;
            settle(job.entryId);
        }
        // A stopped job usually waits for a person, so it is asked about every 4 seconds instead
        // of every 400 milliseconds.
        job.nextLook = now.addMSecs(std::chrono::milliseconds(kStoppedPollInterval).count());
        break;
    case State::Sent:
    case State::Printing:
        // The job is moving again, so a later stop counts as new and is announced.
        job.stopShown = false;
        job.nextLook = now.addMSecs(kPollInterval.count());
        break;
    }
}
