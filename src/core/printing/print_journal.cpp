/*
 * Keeps an in-memory list of print jobs, each stamped with the operator set at that moment, and
 * signals what happens to it. Adding puts an entry in front and hands out its id; later updates
 * look the entry up by that id and do nothing once it was trimmed or forgotten. An entry's own
 * signal goes out before changed, while forgetting an operator emits changed alone.
 */
#include "core/printing/print_journal.h"

QString PrintJournalEntry::stateText(State state)
{
    switch (state) {
    case State::Sent:
        return QStringLiteral("sent");
    case State::Printing:
        return QStringLiteral("printing");
    case State::Printed:
        return QStringLiteral("printed");
    case State::Stopped:
        return QStringLiteral("stopped");
    case State::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

PrintJournal::PrintJournal(QObject *parent)
    : QObject(parent)
{
}

int PrintJournal::add(const QString &printer, const QString &what, PrintJournalEntry::State state,
                      const QString &reason, int printSystemJobId)
{
    PrintJournalEntry entry;
    entry.id = m_nextId++;
    entry.time = QDateTime::currentDateTime();
    entry.printer = printer;
    entry.what = what;
    entry.state = state;
    entry.reason = reason;
    entry.printSystemJobId = printSystemJobId;
    entry.operatorEmail = m_operator;
    m_entries.prepend(entry);
    // With 200 entries kept, the 201st add drops the oldest, whose id then finds nothing.
    while (m_entries.size() > kMaxEntries)
        m_entries.removeLast();
    emit entryAdded(entry);
    emit changed();
    return entry.id;
}

// The pointer reaches into m_entries and holds only until the list is next modified.
PrintJournalEntry *PrintJournal::find(int id)
{
    for (PrintJournalEntry &entry : m_entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

std::optional<PrintJournalEntry> PrintJournal::entry(int id) const
{
    for (const PrintJournalEntry &entry : m_entries) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

void PrintJournal::update(int id, PrintJournalEntry::State state, const QString &reason)
{
    PrintJournalEntry *entry = find(id);
    if (!entry || (entry->state == state && entry->reason == reason))
        return;
    entry->state = state;
    entry->reason = reason;
    // A slot may add or forget entries and so invalidate the pointer; the signals therefore carry
    // a copy.
    const PrintJournalEntry copy = *entry;
    emit entryChanged(copy);
    emit changed();
}

void PrintJournal::setPrintSystemJobId(int id, int printSystemJobId)
{
    PrintJournalEntry *entry = find(id);
    if (!entry || entry->printSystemJobId == printSystemJobId)
        return;
    entry->printSystemJobId = printSystemJobId;
    const PrintJournalEntry copy = *entry;
    emit entryChanged(copy);
    emit changed();
}

void PrintJournal::forgetOperator(const QString &email)
{
    // An empty address would otherwise match and remove the entries recorded while nobody was
    // signed in.
    if (email.isEmpty())
        return;
    if (m_entries.removeIf([&email](const PrintJournalEntry &entry) { return entry.operatorEmail == email; }) > 0)
        emit changed();
}
