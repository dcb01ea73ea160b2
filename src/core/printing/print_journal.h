#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

/// One print job of this session as the station followed it.
struct PrintJournalEntry {
    enum class State {
        /// Handed to the print system; no word about it yet.
        Sent,
        /// The printer is working on it.
        Printing,
        /// The print system says it is done (or a network label printer took it).
        Printed,
        /// The queue stopped or held it; the job is still in the print system.
        Stopped,
        /// Refused, cancelled or aborted: nothing is left to print.
        Failed,
    };

    /// The journal's own number for the entry, unique for the session.
    int id = 0;
    QDateTime time;
    /// The queue or label printer it went to ("Zebra1").
    QString printer;
    /// What was printed, in a few words ("Shipping label SG30003", a document's name).
    QString what;
    State state = State::Sent;
    /// The print system's own words on the state, "" when it gave none.
    QString reason;
    /// The print system's job number; 0 when it has none (a refused job, a network printer).
    int printSystemJobId = 0;
    /// Who was signed in when the job was sent ("" for nobody, such as a phone's job then).
    QString operatorEmail;

    /// "sent", "printing", "printed", "stopped", "failed".
    static QString stateText(State state);
    /// True once the state can no longer change by itself.
    bool isFinal() const { return state == State::Printed || state == State::Failed; }
};
Q_DECLARE_METATYPE(PrintJournalEntry)

/// The print jobs of this session, newest first, the last `kMaxEntries` kept; in memory only.
class PrintJournal : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 200;

    explicit PrintJournal(QObject *parent = nullptr);

    /// Records a new job (at the current time) and returns its id.
    int add(const QString &printer, const QString &what, PrintJournalEntry::State state = PrintJournalEntry::State::Sent,
            const QString &reason = QString(), int printSystemJobId = 0);
    /// Changes the state of a job still kept; does nothing for an id no longer (or never) kept,
    /// and emits nothing when neither the state nor the reason changes.
    void update(int id, PrintJournalEntry::State state, const QString &reason = QString());
    /// Records the print system's number of a kept job.
    void setPrintSystemJobId(int id, int printSystemJobId);

    /// Newest first.
    const QList<PrintJournalEntry> &entries() const { return m_entries; }
    std::optional<PrintJournalEntry> entry(int id) const;

    /// Jobs recorded from now on are this operator's ("" while nobody is signed in).
    void setOperator(const QString &email) { m_operator = email; }
    /// An operator signed out: their jobs leave the journal, so the next operator sees none of them.
    void forgetOperator(const QString &email);

signals:
    void entryAdded(const PrintJournalEntry &entry);
    void entryChanged(const PrintJournalEntry &entry);
    /// After every add or change: for views that simply show the whole list again.
    void changed();

private:
    PrintJournalEntry *find(int id);

    QList<PrintJournalEntry> m_entries;
    int m_nextId = 1;
    QString m_operator;
};
