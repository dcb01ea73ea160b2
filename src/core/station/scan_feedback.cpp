/*
 * Turns the journal's `settled` signal into `good` or `bad`, so a later correction of a scan's
 * outcome gives the operator no second signal.
 */
#include "core/station/scan_feedback.h"

ScanFeedback::ScanFeedback(ScanJournal &journal, QObject *parent)
    : QObject(parent)
{
    // `this` as the context object ends the connection when this object is destroyed, so the
    // journal may outlive it.
    connect(&journal, &ScanJournal::settled, this, [this](const ScanJournalEntry &entry) {
        switch (kindOf(entry.outcome)) {
        case Kind::Good:
            Q_EMIT good(entry);
            break;
        case Kind::Bad:
            Q_EMIT bad(entry);
            break;
        // `ScanJournal::settle` ignores `Pending`, so the journal's own signal does not lead here.
        case Kind::None:
            break;
        }
    });
}

ScanFeedback::Kind ScanFeedback::kindOf(ScanJournalEntry::Outcome outcome)
{
    switch (outcome) {
    case ScanJournalEntry::Outcome::Opened:
    case ScanJournalEntry::Outcome::Done:
    case ScanJournalEntry::Outcome::Taken:
        return Kind::Good;
    case ScanJournalEntry::Outcome::NotFound:
    case ScanJournalEntry::Outcome::Failed:
    case ScanJournalEntry::Outcome::Refused:
        return Kind::Bad;
    case ScanJournalEntry::Outcome::Pending:
        return Kind::None;
    }
    return Kind::None;
}
