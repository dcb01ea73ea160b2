#pragma once

#include "core/station/scan_journal.h"
#include "core/station/scanner_key_buffer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ScanDispatcher;
class Station;

/// One completed code on its way through the station, under the number the journal gave it.
struct ScanTicket {
    int id = 0;
    QString code;
    ScanJournalEntry::Source source = ScanJournalEntry::Source::Scanner;

    /// Only a camera read is noted on the entity it finds.
    bool fromCamera() const { return source == ScanJournalEntry::Source::Camera; }
};

Q_DECLARE_METATYPE(ScanTicket)

/// What the page in front makes of a scan.
struct ScanAnswer {
    enum class Kind {
        NotMine,  ///< not for the page's own work: the scan is looked up and routed
        Accepted, ///< the page used it; `text` says what it made of it
        Refused,  ///< the page wanted a code but not this one; `text` says why
        HandedOn, ///< the scanner page gave it to the page that asked, which answers through `ScanRouter::answer`
    };
    Kind kind = Kind::NotMine;
    QString text;

    static ScanAnswer notMine() { return {Kind::NotMine, {}}; }
    static ScanAnswer accepted(const QString &text) { return {Kind::Accepted, text}; }
    static ScanAnswer refused(const QString &reason) { return {Kind::Refused, reason}; }
    static ScanAnswer handedOn() { return {Kind::HandedOn, {}}; }
};

/// A page that may take scans for its own work (the page in front is asked first).
class ScanTaker
{
public:
    virtual ScanAnswer takeScan(const ScanTicket &scan) = 0;

protected:
    ~ScanTaker() = default;
};

/// The one path of every completed code, whichever way it came (wedge scanner, camera, typed on the
/// scanner page, a journal row tapped again): it is logged and recorded once, the page in front may
/// take it for its own work, and otherwise it goes to the scan-and-route page (`routeRequested`),
/// which looks it up with `dispatcher` and opens the page for what it found. Every scan settles
/// exactly once, with the outcome its page or the lookup chose; the tones and the app bar's flash
/// follow that (the journal's `settled`). Also holds the window's one key stream.
class ScanRouter : public QObject
{
    Q_OBJECT
public:
    explicit ScanRouter(Station &station, QObject *parent = nullptr);
    ~ScanRouter() override;

    /// The window's one keyboard stream, read by every scanning page.
    ScannerKeyBuffer &keys() { return m_keys; }
    /// Feeds one key to the stream, read with this station's scanner settings.
    ScannerKeyBuffer::Step feedKey(const ScannerKeyBuffer::Key &key);
    /// Writes a line about the key stream to the remote log (the key lines beside each scan).
    void logKeys(const QString &line);
    /// The journal the scans are recorded in (for the pages that show it).
    ScanJournal &journal() { return m_journal; }

    /// Who is in front when a scan arrives (null: nobody takes scans).
    void setFront(std::function<ScanTaker *()> front) { m_front = std::move(front); }

    /// A completed code: logged, recorded, offered to the page in front, else routed. Returns its id
    /// (0 for an empty code, which is no scan).
    int scan(const QString &code, ScanJournalEntry::Source source);
    /// The scan-and-route page was opened with `code`: the scan being routed when it is that code,
    /// else a code handed over without a scan (recorded now).
    ScanTicket routed(const QString &code);
    /// A scanner page's code comes back to the page that asked for it: that page's answer settles it.
    /// An answer that is no outcome (not mine, handed on) refuses it: nobody used the code.
    void answer(int id, const ScanAnswer &answer);
    /// Settles a scan that is being routed; the first outcome of a scan counts, a later one only
    /// corrects the journal's line (a candidate chosen names the page it opened).
    void settle(int id, ScanJournalEntry::Outcome outcome, const QString &text);

    /// Lookups for one scan, as this station makes them.
    std::shared_ptr<ScanDispatcher> dispatcher(const ScanTicket &scan) const;
    /// Lookups go out only for a signed-in operator.
    bool signedIn() const;

Q_SIGNALS:
    /// Nobody in front took the scan: the scan-and-route page is to look it up.
    void routeRequested(const ScanTicket &scan);

private:
    Station &m_station;
    ScanJournal &m_journal;
    ScannerKeyBuffer m_keys;
    std::function<ScanTaker *()> m_front;
    /// The scan handed to the scan-and-route page and not yet taken up by it.
    ScanTicket m_routing;
};
