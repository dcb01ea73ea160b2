#pragma once

#include "core/printing/printer_queue.h"

#include <QList>
#include <optional>

#include <QString>
#include <QStringList>

/// What CUPS says about one job and the queue it waits in.
struct CupsJobReport {
    /// The job states of IPP (RFC 8011), as CUPS reports them.
    enum class JobState { pending, held, processing, stopped, canceled, aborted, completed };

    int jobId = 0;
    JobState state = JobState::pending;
    /// job-state-reasons ("printer-stopped", "job-completed-successfully", …).
    QStringList jobReasons;
    /// job-state-message: CUPS's words about the job, "" when it has none.
    QString jobMessage;
    /// time-at-processing is set: the printer began on the job.
    bool processingStarted = false;
    /// job-impressions-completed, else job-media-sheets-completed: the pages CUPS counted as out
    /// (0 also when nothing on the way counts pages, as on a raw queue).
    int pagesCompleted = 0;
    /// The queue is disabled (cupsdisable) or its device stopped it.
    bool queueStopped = false;
    bool queueAccepting = true;
    /// printer-state-message: why the queue stopped or refuses jobs ("Paused", the text given to
    /// cupsdisable -r), "" when CUPS has none.
    QString queueMessage;
    QStringList queueReasons;

    /// How many pages of the job came out, when that can be known: none when the printer never
    /// began on it, else what CUPS counted; nothing when it began and counted none (pages may have
    /// come out all the same).
    std::optional<int> pagesOut() const;
};

/// The print system's account of its queues and of the jobs lpr hands it, read through libcups from the server that
/// lpr talks to (CUPS_SERVER or the local one). Every function blocks on the print system: call
/// them off the UI thread. A print system that cannot be asked throws a PrintJob StationException
/// with CUPS's own words.
namespace CupsJobs {

/// The queue a job for `printer` goes to: the printer itself, or the default queue for "".
QString queueFor(const QString &printer);
/// The newest job on `queue` whose name is `jobName` (lpr names a job after its file); 0 when none.
int findJob(const QString &queue, const QString &jobName);
/// The job's state and its queue's.
CupsJobReport report(const QString &queue, int jobId);
/// Only the queue's part of a report (jobId 0).
CupsJobReport queueReport(const QString &queue);
/// Every queue of the print system with its state, in the order CUPS lists them; none is no failure.
QList<PrinterQueue> queues();
/// Lets a held job print; true when CUPS released it.
bool releaseJob(int jobId);

} // namespace CupsJobs
