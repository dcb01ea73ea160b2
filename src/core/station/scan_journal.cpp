/*
 * Keeps the session's scans in a newest-first list and reports each change by signal. `record`
 * puts a pending entry at the front and hands out the id that `settle` later needs to fill in the
 * outcome. An id can stop matching in between, by eviction or by `forgetOperator`, so lookups by
 * id may find nothing.
 */
#include "core/station/scan_journal.h"

QString ScanJournalEntry::sourceText(Source source)
{
    switch (source) {
    case Source::Scanner:
        return QStringLiteral("scanner");
    case Source::Camera:
        return QStringLiteral("camera");
    case Source::Typed:
        return QStringLiteral("typed");
    case Source::Journal:
        return QStringLiteral("again");
    }
    return QString();
}

QString ScanJournalEntry::outcomeLine() const
{
    switch (outcome) {
    case Outcome::Pending:
        return QStringLiteral("\u2026");
    case Outcome::Taken:
    case Outcome::Refused:
    case Outcome::Opened:
    case Outcome::Done:
    case Outcome::NotFound:
    case Outcome::Failed:
        return text;
    }
    return text;
}

ScanJournal::ScanJournal(QObject *parent)
    : QObject(parent)
{
}

int ScanJournal::record(const QString &code, ScanJournalEntry::Source source)
{
    ScanJournalEntry entry;
    entry.id = m_nextId++;
    entry.time = QDateTime::currentDateTime();
    entry.code = code;
    entry.source = source;
    entry.operatorEmail = m_operator;
    m_entries.prepend(entry);
    // With 200 entries kept, the 201st scan pushes out the oldest; settling that one afterwards
    // does nothing.
    while (m_entries.size() > kMaxEntries)
        m_entries.removeLast();
    Q_EMIT entryAdded(entry);
    Q_EMIT changed();
    return entry.id;
}

void ScanJournal::settle(int id, ScanJournalEntry::Outcome outcome, const QString &text)
{
    ScanJournalEntry *entry = find(id);
    if (!entry || outcome == ScanJournalEntry::Outcome::Pending)
        return;
    if (entry->outcome == outcome && entry->text == text)
        return;
    // Must be read before the outcome is overwritten, or `settled` would not be emitted.
    const bool first = entry->outcome == ScanJournalEntry::Outcome::Pending;
    entry->outcome = outcome;
    entry->text = text;
    // The signals carry a copy: a directly connected slot may record or forget scans, which
    // changes the list and can leave `entry` dangling.
    const ScanJournalEntry settledEntry = *entry;
    if (first)
        Q_EMIT settled(settledEntry);
    Q_EMIT entryChanged(settledEntry);
    Q_EMIT changed();
}

std::optional<ScanJournalEntry> ScanJournal::entry(int id) const
{
    for (const ScanJournalEntry &e : m_entries) {
        if (e.id == id)
            return e;
    }
    return std::nullopt;
}

// The pointer is good only until the list next changes.
ScanJournalEntry *ScanJournal::find(int id)
{
    for (ScanJournalEntry &e : m_entries) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

void ScanJournal::forgetOperator(const QString &email)
{
    // An empty address marks scans read while nobody was signed in; those stay.
    if (email.isEmpty())
        return;
    const qsizetype removed =
        m_entries.removeIf([&email](const ScanJournalEntry &entry) { return entry.operatorEmail == email; });
    if (removed > 0)
        Q_EMIT changed();
}
