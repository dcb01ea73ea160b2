#pragma once

#include "core/station/scan_journal.h"

#include <QObject>

/// What the operator is told about each scan the moment its outcome is known: good when it opened
/// a page, did its work without one or the page in front used it; bad when nothing was found, it
/// failed or the page in front refused it. Sound and light are its consumers.
class ScanFeedback : public QObject
{
    Q_OBJECT
public:
    enum class Kind { None, Good, Bad };

    /// Follows `journal`'s settled scans.
    explicit ScanFeedback(ScanJournal &journal, QObject *parent = nullptr);

    static Kind kindOf(ScanJournalEntry::Outcome outcome);

Q_SIGNALS:
    void good(const ScanJournalEntry &entry);
    void bad(const ScanJournalEntry &entry);
};
