#pragma once

#include "core/printing/print_journal.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
struct CupsJobReport;

/// Follows each job that lpr queued through CUPS to its end and keeps the print journal up to date:
/// printed, stopped in a queue (the job then stays in CUPS), refused or cancelled. CUPS is asked off
/// the UI thread, a few times a second while a job is under way.
class PrintJobFollower : public QObject
{
    Q_OBJECT
public:
    /// Sends the same job to the same printer once more, without its first `pagesOut` pages; true
    /// when the print system took it.
    using Resend = std::function<QCoro::Task<bool>(int pagesOut)>;
    /// What a job prints: the pages of one copy (a label is one; 0 when not known) and the copies.
    struct Pages {
        int count = 0;
        int copies = 1;
    };

    /// How often a job under way is looked at, and a stopped one.
    static constexpr std::chrono::milliseconds kPollInterval{400};
    static constexpr std::chrono::milliseconds kStoppedPollInterval{4000};
    /// How long a queued job may stay unknown to CUPS before it is no longer looked for.
    static constexpr std::chrono::seconds kFindTimeout{15};
    /// How long a job is followed at all; after that its journal entry keeps its last state.
    static constexpr std::chrono::hours kFollowLimit{2};

    explicit PrintJobFollower(PrintJournal &journal, QObject *parent = nullptr);
    ~PrintJobFollower() override;

    /// lpr queued the job file named `jobName` for `printer` ("" for the default queue): it is
    /// recorded and followed. Returns its journal id.
    int queued(const QString &printer, const QString &what, const QString &jobName, Resend resend, Pages pages);
    /// lpr did not take the job (`problem` is what it said, or why it could not run): it is
    /// recorded as failed, with CUPS's own reason when the queue refuses jobs. Returns its journal id.
    int refused(const QString &printer, const QString &what, const QString &problem, Resend resend);
    /// A job printed through another road that answers at once (a network label printer): its
    /// answer is the confirmation. `taken` is whether the service took the job; one it took whose
    /// answer cannot be read stays sent (nothing more is known), else it is printed. Returns its
    /// journal id.
    int answered(const QString &printer, const QString &what, bool taken, const QString &answer);
    /// Text a service's answer may be: no bytes that are not UTF-8, no control characters but line
    /// ends and tabs.
    static bool isReadableAnswer(const QString &answer);

    /// Whether Try again means anything for the entry: it stopped, or failed with nothing left in CUPS.
    bool canTryAgain(int entryId) const;
    /// Try again. A job CUPS still keeps is never sent again (that could print it twice): a held job
    /// is released and the job is looked at at once; once its queue runs again CUPS prints it by
    /// itself. A job CUPS never took or gave up on is sent once more as a new job; of a document
    /// CUPS aborted or cancelled, only the pages it did not report as out.
    void tryAgain(int entryId);
    /// How many pages Try again may print a second time: those of a job (a document, a label) that
    /// CUPS gave up on after the printer began on it without saying how many pages came out (the
    /// operator is asked first); 0 when none can.
    int pagesThatMayPrintTwice(int entryId) const;
    std::optional<PrintJournalEntry> entry(int entryId) const { return m_journal.entry(entryId); }

    /// Jobs still being followed.
    int followedJobs() const { return static_cast<int>(m_followed.size()); }

signals:
    /// A job reached an outcome the operator should hear about: printed, stopped (each time it
    /// stops anew) or failed.
    void settled(const PrintJournalEntry &entry);

private:
    struct Followed {
        int entryId = 0;
        QString printer;
        QString queue;
        QString jobName;
        int cupsJobId = 0;
        QDateTime since;
        QDateTime nextLook;
        bool stopShown = false;
        bool releaseAsked = false;
    };
    struct Look {
        int entryId = 0;
        QString queue;
        int cupsJobId = 0;
        QString problem;
    };
    struct LookResult;

    void schedule();
    QCoro::Task<void> lookAll();
    QCoro::Task<void> explainRefusal(int entryId, QString printer, QString problem);
    QCoro::Task<void> resendQuietly(Resend resend, int pagesOut);
    void apply(Followed &followed, const CupsJobReport &report);
    Followed *followed(int entryId);
    void settle(int entryId);

    PrintJournal &m_journal;
    QTimer *m_timer;
    QList<Followed> m_followed;
    /// How to send again the entries that may need it; dropped once printed or sent again.
    QHash<int, Resend> m_resend;
    /// Of those that are documents: what the job prints, and how many of its pages came out when
    /// it ended (nothing when that cannot be known).
    struct Document {
        Pages pages;
        std::optional<int> out = 0;
    };
    QHash<int, Document> m_documents;
    bool m_looking = false;
};
