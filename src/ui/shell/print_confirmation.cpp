/*
 * Turns each settled print job into a banner on the window, and a line in the remote log if the
 * host has one. The follower's `settled` signal leads to `show`, which takes its wording from
 * `message` and stays silent when that is empty. If the follower allows another try, the banner's
 * button starts the `tryAgain` coroutine, which asks first when pages may come out twice and then
 * hands the job back to the follower.
 */
#include "ui/shell/print_confirmation.h"

#include "core/network/paper_trail_client.h"
#include "core/printing/print_job_follower.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/overlay_host.h"

namespace {

using State = PrintJournalEntry::State;

QString printerOf(const PrintJournalEntry &entry)
{
    return entry.printer.isEmpty() ? QStringLiteral("the default printer") : entry.printer;
}

// Brings its own dash, so an empty reason leaves none behind: "Zebra1: stopped — out of labels —
// the job is kept" shrinks to "Zebra1: stopped — the job is kept".
QString withReason(const QString &reason)
{
    return reason.isEmpty() ? QString() : QStringLiteral(" — ") + reason;
}

} // namespace

PrintConfirmation::PrintConfirmation(QWidget &window, PrintJobFollower &follower)
    : QObject(&window)
    , m_window(window)
    , m_follower(follower)
{
    connect(&follower, &PrintJobFollower::settled, this, &PrintConfirmation::show);
}

QString PrintConfirmation::message(const PrintJournalEntry &entry)
{
    const QString printer = printerOf(entry);
    switch (entry.state) {
    case State::Printed:
        return QStringLiteral("Printed on ") + printer;
    case State::Stopped:
        return printer + QStringLiteral(": stopped") + withReason(entry.reason) + QStringLiteral(" — the job is kept");
    case State::Failed:
        // No job number: CUPS never took it, so nothing of it can have printed.
        if (entry.printSystemJobId == 0)
            return printer + QStringLiteral(": refused") + withReason(entry.reason)
                + QStringLiteral(" — nothing was printed");
        return printer + QStringLiteral(": not printed") + withReason(entry.reason);
    // No outcome yet: the empty text makes `show` return without a banner.
    case State::Sent:
    case State::Printing:
        break;
    }
    return QString();
}

void PrintConfirmation::show(const PrintJournalEntry &entry)
{
    const QString text = message(entry);
    OverlayHost *host = OverlayHost::forWidget(&m_window);
    if (text.isEmpty() || !host)
        return;
    // Jobs under way have returned above, so this means Stopped or Failed.
    const bool warning = entry.state != State::Printed;
    // The remote log records what the operator was shown, as for every banner.
    if (PaperTrailClient *log = host->log()) {
        if (warning)
            log->sendWarningMessageToPaperTrail(text);
        else
            log->sendInfoMessageToPaperTrail(text);
    }
    if (warning && m_follower.canTryAgain(entry.id)) {
        // Copied, because the entry is only a reference and may be gone when the button is
        // pressed.
        const int id = entry.id;
        host->enqueueBanner(text, true, QStringLiteral("Try again"), [this, id] {
            [[maybe_unused]] auto trying = tryAgain(id);
        });
        return;
    }
    host->enqueueBanner(text, warning);
}

QCoro::Task<> PrintConfirmation::tryAgain(int entryId)
{
    // Pages that may already be out are printed again only when the operator says so: two sheets
    // carrying the same tags would be worse than a missing one.
    if (const int twice = m_follower.pagesThatMayPrintTwice(entryId); twice > 0) {
        const std::optional<PrintJournalEntry> entry = m_follower.entry(entryId);
        const QString what = entry ? entry->what : QStringLiteral("the job");
        // Both values go into one `arg` call, so a "%2" inside the job's own description is left
        // as it is.
        const QString question =
            QStringLiteral("The print system cannot tell which pages of %1 came out before it stopped. Printing it "
                           "again may print up to %2 twice.")
                .arg(what, twice == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(twice));
        const QString title = QStringLiteral("Try again");
        const QString ok = QStringLiteral("Print again");
        const bool again = co_await Dialogs::showInfoDialog(&m_window, question, title, ok);
        if (!again)
            co_return;
    }
    // Reached without a question when no page may come out twice, otherwise only after the
    // operator agreed.
    m_follower.tryAgain(entryId);
}
