#include "ui/shell/print_confirmation.h"

#include "core/network/paper_trail_client.h"
#include "core/printing/print_job_follower.h"
#include "ui/shell/overlay_host.h"

namespace {

using State = PrintJournalEntry::State;

QString printerOf(const PrintJournalEntry &entry)
{
    return entry.printer.isEmpty() ? QStringLiteral("the default printer") : entry.printer;
}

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
    const bool warning = entry.state != State::Printed;
    // The remote log records what the operator was shown, as for every banner.
    if (PaperTrailClient *log = host->log()) {
        if (warning)
            log->sendWarningMessageToPaperTrail(text);
        else
            log->sendInfoMessageToPaperTrail(text);
    }
    if (warning && m_follower.canTryAgain(entry.id)) {
        const int id = entry.id;
        host->enqueueBanner(text, true, QStringLiteral("Try again"), [this, id] { m_follower.tryAgain(id); });
        return;
    }
    host->enqueueBanner(text, warning);
}
