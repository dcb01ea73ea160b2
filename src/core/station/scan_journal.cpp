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
        return QStringLiteral("Read on ") + text;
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
    while (m_entries.size() > kMaxEntries)
        m_claimed.removeOne(m_entries.takeLast().id);
    Q_EMIT entryAdded(entry);
    Q_EMIT changed();
    return entry.id;
}

int ScanJournal::claim(const QString &code, ScanJournalEntry::Source source)
{
    const QDateTime now = QDateTime::currentDateTime();
    int id = 0;
    for (const ScanJournalEntry &entry : std::as_const(m_entries)) {
        if (entry.code == code && entry.outcome == ScanJournalEntry::Outcome::Pending && !m_claimed.contains(entry.id)
            && entry.time.msecsTo(now) <= kClaimMs) {
            id = entry.id;
            break;
        }
    }
    if (id == 0)
        id = record(code, source);
    m_claimed.append(id);
    Q_EMIT claimed(id);
    return id;
}

bool ScanJournal::isClaimed(int id) const
{
    return m_claimed.contains(id);
}

void ScanJournal::settle(int id, ScanJournalEntry::Outcome outcome, const QString &text)
{
    ScanJournalEntry *entry = find(id);
    if (!entry || outcome == ScanJournalEntry::Outcome::Pending)
        return;
    if (entry->outcome == outcome && entry->text == text)
        return;
    const bool first = entry->outcome == ScanJournalEntry::Outcome::Pending;
    entry->outcome = outcome;
    entry->text = text;
    const ScanJournalEntry settledEntry = *entry;
    if (first) {
        m_claimed.removeOne(id);
        Q_EMIT settled(settledEntry);
    }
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
    if (email.isEmpty())
        return;
    const qsizetype removed = m_entries.removeIf([this, &email](const ScanJournalEntry &entry) {
        if (entry.operatorEmail != email)
            return false;
        m_claimed.removeOne(entry.id);
        return true;
    });
    if (removed > 0)
        Q_EMIT changed();
}
