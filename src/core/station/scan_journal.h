#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

/// One completed scan of this session and what came of it.
struct ScanJournalEntry {
    /// How the code reached the station.
    enum class Source {
        Scanner, ///< the keyboard-wedge scanner (or the keyboard standing in for it)
        Camera,  ///< read by the camera of the scanner page
        Typed,   ///< typed into the scanner page's field and sent
        Journal, ///< a tap on an earlier row of the journal scanned it again
    };
    /// What the scan led to.
    enum class Outcome {
        Pending,  ///< nothing known yet
        Opened,   ///< `text` is the title of the page it opened
        NotFound, ///< `text` is the station's own not-found message ("Cannot find '…'")
        Failed,   ///< `text` is the failure's message
        Taken,    ///< the page in front used it for its own work; `text` says what it made of it
        Refused,  ///< the page in front wanted a code but not this one; `text` says why
        Done,     ///< it did its work without opening a page (another station signed in); `text` says what
    };

    /// The journal's own number for the entry, unique for the session.
    int id = 0;
    QDateTime time;
    QString code;
    Source source = Source::Scanner;
    Outcome outcome = Outcome::Pending;
    QString text;
    /// Who was signed in when the code was read ("" for nobody).
    QString operatorEmail;

    /// "scanner", "camera", "typed", "again".
    static QString sourceText(Source source);
    /// The outcome in one line as the journal shows it: "Bin: A12", "Cannot find 'X'", "Box 'P7'
    /// scanned, 2 of 3", "…" while pending.
    QString outcomeLine() const;
};

Q_DECLARE_METATYPE(ScanJournalEntry)

/// The scans of this session, newest first, the last `kMaxEntries` kept; in memory only, nothing
/// of it is written anywhere. A scan is recorded when it is read, pending, and settled once what
/// it led to is known (`ScanRouter` does both).
class ScanJournal : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 200;

    explicit ScanJournal(QObject *parent = nullptr);

    /// Records a scan just read (at the current time), pending; returns its id.
    int record(const QString &code, ScanJournalEntry::Source source);
    /// Gives a kept scan its outcome. The first outcome of a scan (pending → known) emits `settled`;
    /// a later one only corrects the entry (a choice among candidates names the page it opened).
    /// Does nothing for an id no longer (or never) kept or for `Pending`.
    void settle(int id, ScanJournalEntry::Outcome outcome, const QString &text);

    /// Newest first.
    const QList<ScanJournalEntry> &entries() const { return m_entries; }
    std::optional<ScanJournalEntry> entry(int id) const;

    /// Scans recorded from now on are this operator's ("" while nobody is signed in).
    void setOperator(const QString &email) { m_operator = email; }
    /// An operator signed out: their scans leave the journal, so the next operator sees none of them.
    void forgetOperator(const QString &email);

Q_SIGNALS:
    void entryAdded(const ScanJournalEntry &entry);
    /// Once per scan, when its outcome first becomes known.
    void settled(const ScanJournalEntry &entry);
    void entryChanged(const ScanJournalEntry &entry);
    /// After every add or change: for views that simply show the whole list again.
    void changed();

private:
    ScanJournalEntry *find(int id);

    QList<ScanJournalEntry> m_entries;
    int m_nextId = 1;
    QString m_operator;
};
