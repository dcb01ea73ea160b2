/*
 * Asks a CUPS server over IPP about its queues and jobs and turns the answers into plain structs.
 * A public function that needs the server opens a connection, sends its request and copies what it
 * needs out of the answer; the smart pointers then close and free both, also when a failure is
 * thrown. To follow a job, queueFor() gives the queue, findJob() the job's id on it, and report()
 * the state of both.
 */
#include "core/printing/cups_jobs.h"

#include "core/base/station_exception.h"

#include <cups/cups.h>

#include <memory>

namespace {

struct HttpClose {
    void operator()(http_t *http) const { httpClose(http); }
};
// For answers only: cupsDoRequest frees the request it is given, so a request held in an Ipp would
// be freed twice.
struct IppDelete {
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// Bounds the connection attempt only, not the requests sent afterwards.
constexpr int kConnectMs = 5000;

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// Call it right after the CUPS call that failed: a later one replaces the error text that
// lastError() reads.
[[noreturn]] void fail(const QString &what)
{
    throw StationException(StationException::Kind::PrintJob, what + QStringLiteral(": ") + lastError());
}

// One connection per question: the worker thread that asks may be another one next time.
Http connectToServer()
{
    Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr));
    if (!http) {
        throw StationException(StationException::Kind::PrintJob,
                               QStringLiteral("Cannot reach the print system at %1").arg(QString::fromUtf8(cupsServer())));
    }
    return http;
}

QByteArray uri(const char *resourceFormat, const QByteArray &value)
{
    char text[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, text, sizeof text, "ipp", nullptr, "localhost", 0, resourceFormat,
                     value.constData());
    return QByteArray(text);
}

QByteArray printerUri(const QString &queue)
{
    return uri("/printers/%s", queue.toUtf8());
}

QByteArray jobUri(int jobId)
{
    return uri("/jobs/%s", QByteArray::number(jobId));
}

// Sends the request, which is used up even on failure, and throws with `what` in front of CUPS's
// words. Statuses 0 to 2 pass (fine, attributes ignored or substituted, attributes conflicting);
// anything higher, or no answer, is a failure.
Ipp ask(http_t *http, ipp_t *request, const QString &what)
{
    Ipp response(cupsDoRequest(http, request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        fail(what);
    return response;
}

// The zero tag matches a value of any type, so text with and without a language is found alike; a
// missing attribute gives "".
QString text(ipp_t *ipp, const char *name)
{
    ipp_attribute_t *attribute = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    const char *value = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

QStringList keywords(ipp_t *ipp, const char *name)
{
    QStringList out;
    ipp_attribute_t *attribute = ippFindAttribute(ipp, name, IPP_TAG_KEYWORD);
    for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
        // IPP says "none" where there is no reason; dropping it makes an empty list mean just
        // that.
        if (const char *value = ippGetString(attribute, i, nullptr); value && qstrcmp(value, "none") != 0)
            out << QString::fromUtf8(value);
    }
    return out;
}

// Fills the queue fields only, so report() can call it on a report that already holds the job's
// part.
void readQueue(http_t *http, const QString &queue, CupsJobReport &report)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(queue).constData());
    static const char *const wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons",
                                         "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(wanted), nullptr,
                  wanted);
    const Ipp answer = ask(http, request, QStringLiteral("Cannot read the state of %1").arg(queue));
    ipp_attribute_t *state = ippFindAttribute(answer.get(), "printer-state", IPP_TAG_ENUM);
    report.queueStopped = state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    ipp_attribute_t *accepting = ippFindAttribute(answer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // A server that leaves the attribute out counts as accepting, just as a missing state above
    // counts as not stopped.
    report.queueAccepting = !accepting || ippGetBoolean(accepting, 0);
    report.queueMessage = text(answer.get(), "printer-state-message");
    report.queueReasons = keywords(answer.get(), "printer-state-reasons");
}

CupsJobReport::JobState jobState(int ippState)
{
    switch (ippState) {
    case IPP_JSTATE_HELD:
        return CupsJobReport::JobState::held;
    case IPP_JSTATE_PROCESSING:
        return CupsJobReport::JobState::processing;
    case IPP_JSTATE_STOPPED:
        return CupsJobReport::JobState::stopped;
    case IPP_JSTATE_CANCELED:
        return CupsJobReport::JobState::canceled;
    case IPP_JSTATE_ABORTED:
        return CupsJobReport::JobState::aborted;
    case IPP_JSTATE_COMPLETED:
        return CupsJobReport::JobState::completed;
    default:
        // Covers the pending state and any value without a case above.
        return CupsJobReport::JobState::pending;
    }
}

} // namespace

// A given name comes back without asking the server, so it may name no existing queue; "" comes
// back when there is no default.
QString CupsJobs::queueFor(const QString &printer)
{
    if (!printer.isEmpty())
        return printer;
    const Http http = connectToServer();
    const char *name = cupsGetDefault2(http.get());
    return name ? QString::fromUtf8(name) : QString();
}

int CupsJobs::findJob(const QString &queue, const QString &jobName)
{
    const Http http = connectToServer();
    cups_job_t *jobs = nullptr;
    // The 0 asks for every user's jobs, and finished ones are included, so a job that printed
    // quickly is still found.
    const int count = cupsGetJobs2(http.get(), &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    if (count < 0)
        fail(QStringLiteral("Cannot list the jobs of %1").arg(queue));
    const QByteArray name = jobName.toUtf8();
    int found = 0;
    for (int i = 0; i < count; ++i) {
        // The highest id is the newest job: with jobs 12 and 15 of the same name, 15 wins whatever
        // the list's order.
        if (jobs[i].title && name == jobs[i].title && jobs[i].id > found)
            found = jobs[i].id;
    }
    cupsFreeJobs(count, jobs);
    return found;
}

std::optional<int> CupsJobReport::pagesOut() const
{
    // Tested before the count: 0 here is a known answer, while the empty result below means
    // unknown.
    if (!processingStarted)
        return 0;
    if (pagesCompleted > 0)
        return pagesCompleted;
    return std::nullopt;
}

// Asks for the job first and its queue second, over one connection. The two answers are moments
// apart, so the queue may have changed in between; if either question fails, there is no report at
// all.
CupsJobReport CupsJobs::report(const QString &queue, int jobId)
{
    const Http http = connectToServer();
    CupsJobReport report;
    report.jobId = jobId;
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri(jobId).constData());
    static const char *const wanted[] = {"job-state", "job-state-reasons", "job-state-message", "time-at-processing",
                                         "job-impressions-completed", "job-media-sheets-completed"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(wanted), nullptr,
                  wanted);
    const Ipp answer = ask(http.get(), request, QStringLiteral("Cannot read print job %1").arg(jobId));
    ipp_attribute_t *state = ippFindAttribute(answer.get(), "job-state", IPP_TAG_ENUM);
    report.state = jobState(state ? ippGetInteger(state, 0) : IPP_JSTATE_PENDING);
    report.jobReasons = keywords(answer.get(), "job-state-reasons");
    report.jobMessage = text(answer.get(), "job-state-message");
    // Out of band (no-value) until the printer begins on the job.
    ipp_attribute_t *processing = ippFindAttribute(answer.get(), "time-at-processing", IPP_TAG_INTEGER);
    // The lookup wants an integer, so a no-value attribute is not found and reads as not started.
    report.processingStarted = processing && ippGetInteger(processing, 0) > 0;
    // The first counter above zero wins: 4 impressions on 2 sheets give 4, while 0 impressions and
    // 2 sheets give 2. With neither, the count stays 0.
    for (const char *counter : {"job-impressions-completed", "job-media-sheets-completed"}) {
        ipp_attribute_t *completed = ippFindAttribute(answer.get(), counter, IPP_TAG_INTEGER);
        if (completed && ippGetInteger(completed, 0) > 0) {
            report.pagesCompleted = ippGetInteger(completed, 0);
            break;
        }
    }
    readQueue(http.get(), queue, report);
    return report;
}

CupsJobReport CupsJobs::queueReport(const QString &queue)
{
    const Http http = connectToServer();
    CupsJobReport report;
    readQueue(http.get(), queue, report);
    return report;
}

QList<PrinterQueue> CupsJobs::queues()
{
    const Http http = connectToServer();
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char *const wanted[] = {"printer-name", "printer-state", "printer-state-message",
                                         "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(wanted), nullptr,
                  wanted);
    // Sent without ask(), which would throw on the "not found" that is a valid answer here.
    const Ipp answer(cupsDoRequest(http.get(), request, "/"));
    // A print system without a single queue answers "not found".
    if (answer && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return {};
    if (!answer || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        fail(QStringLiteral("Cannot list the printer queues"));
    // Comes after the status checks because it may send a request of its own and so replace the
    // last error they read.
    const char *defaultQueue = cupsGetDefault2(http.get());

    QList<PrinterQueue> queues;
    PrinterQueue queue;
    // Held until the group ends: whether it is a stop or a reject reason depends on `accepting`,
    // which may arrive after it.
    QString message;
    // Each queue is one group of printer attributes; anything else separates them.
    const auto flush = [&] {
        // Nothing collected yet, as at the answer's leading operation attributes or at repeated
        // separators. A group without a name is not listed.
        if (queue.name.isEmpty())
            return;
        queue.isDefault = defaultQueue && queue.name == QString::fromUtf8(defaultQueue);
        // CUPS keeps one message per queue: why it stopped, or why it refuses jobs.
        if (queue.accepting)
            queue.reason = message;
        else
            queue.rejectReason = message;
        queues.append(queue);
        // Starts from defaults again, so an attribute the next queue lacks does not carry over
        // from this one.
        queue = PrinterQueue{};
        message.clear();
    };
    for (ipp_attribute_t *attribute = ippFirstAttribute(answer.get()); attribute;
         attribute = ippNextAttribute(answer.get())) {
        const char *name = ippGetName(attribute);
        if (ippGetGroupTag(attribute) != IPP_TAG_PRINTER || !name) {
            flush();
            continue;
        }
        if (qstrcmp(name, "printer-name") == 0) {
            queue.name = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
        } else if (qstrcmp(name, "printer-state") == 0) {
            const int state = ippGetInteger(attribute, 0);
            queue.state = state == IPP_PSTATE_STOPPED      ? PrinterQueue::State::stopped
                          : state == IPP_PSTATE_PROCESSING ? PrinterQueue::State::printing
                                                           : PrinterQueue::State::idle;
        } else if (qstrcmp(name, "printer-state-message") == 0) {
            const char *value = ippGetString(attribute, 0, nullptr);
            message = value ? QString::fromUtf8(value).trimmed() : QString();
        } else if (qstrcmp(name, "printer-is-accepting-jobs") == 0) {
            queue.accepting = ippGetBoolean(attribute, 0);
        }
    }
    // The last queue may have no separator after it: for A, separator, B, the loop adds A and this
    // call adds B.
    flush();
    return queues;
}

// A refusal, such as for an unknown job, gives false and no exception; only a server that cannot
// be reached throws.
bool CupsJobs::releaseJob(int jobId)
{
    const Http http = connectToServer();
    ipp_t *request = ippNewRequest(IPP_OP_RELEASE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri(jobId).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    const Ipp answer(cupsDoRequest(http.get(), request, "/"));
    return answer && cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
}
