/*
 * Takes each completed code through the remote log, the journal and an offer to the page in front,
 * and routes it on when that page does not want it. The journal's number travels in the ticket, so
 * a later answer or settle call reaches the same entry. While the route signal is being emitted,
 * the ticket waits in m_routing for routed to pick it up.
 */
#include "core/workflow/scan_router.h"

#include "core/network/paper_trail_client.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/scan_dispatcher.h"

namespace {

using Source = ScanJournalEntry::Source;
using Outcome = ScanJournalEntry::Outcome;

/// How the remote log names where a code came from.
QString logSource(Source source)
{
    switch (source) {
    case Source::Scanner:
        return QStringLiteral("laser scanner");
    case Source::Camera:
        return QStringLiteral("camera");
    case Source::Typed:
        return QStringLiteral("manually");
    case Source::Journal:
        return QStringLiteral("journal");
    }
    // A value outside these cases gives an empty string, so the log line shows empty parentheses.
    return QString();
}

} // namespace

ScanRouter::ScanRouter(Station &station, QObject *parent)
    : QObject(parent)
    , m_station(station)
    , m_journal(station.scanJournal())
{
}

ScanRouter::~ScanRouter() = default;

ScannerKeyBuffer::Step ScanRouter::feedKey(const ScannerKeyBuffer::Key &key)
{
    return m_keys.feed(key, m_station.appSettings().barcodeScanner);
}

void ScanRouter::logKeys(const QString &line)
{
    m_station.paperTrail().sendInfoMessageToPaperTrail(line);
}

int ScanRouter::scan(const QString &code, Source source)
{
    if (code.isEmpty())
        return 0;
    m_station.paperTrail().sendInfoMessageToPaperTrail(QStringLiteral("QR or barcode (") + logSource(source)
                                                       + QStringLiteral("): ") + code);
    const ScanTicket ticket{m_journal.record(code, source), code, source};
    // With no front function set, or nobody in front, the scan counts as not mine and is routed.
    ScanTaker *front = m_front ? m_front() : nullptr;
    const ScanAnswer reply = front ? front->takeScan(ticket) : ScanAnswer::notMine();
    switch (reply.kind) {
    case ScanAnswer::Kind::NotMine:
        // Set before the signal, because a directly connected slot may call routed while the emit
        // runs; without the waiting ticket the same scan would be recorded twice.
        m_routing = ticket;
        Q_EMIT routeRequested(ticket);
        // Whoever was to take it up has done so by now, or never will.
        m_routing = ScanTicket{};
        break;
    case ScanAnswer::Kind::Accepted:
    case ScanAnswer::Kind::Refused:
        // Only these two kinds go through answer here: it would settle the other two as refused
        // while the routed lookup or the asking page still has to decide.
        answer(ticket.id, reply);
        break;
    case ScanAnswer::Kind::HandedOn:
        break;
    }
    return ticket.id;
}

ScanTicket ScanRouter::routed(const QString &code)
{
    // Id 0 marks the empty ticket. A match uses the waiting ticket up, so a second call with the
    // same code records a new scan.
    if (m_routing.id != 0 && m_routing.code == code) {
        const ScanTicket ticket = m_routing;
        m_routing = ScanTicket{};
        return ticket;
    }
    return ScanTicket{m_journal.record(code, Source::Scanner), code, Source::Scanner};
}

void ScanRouter::answer(int id, const ScanAnswer &answer)
{
    switch (answer.kind) {
    case ScanAnswer::Kind::Accepted:
        settle(id, Outcome::Taken, answer.text);
        return;
    case ScanAnswer::Kind::Refused:
        settle(id, Outcome::Refused, answer.text);
        return;
    case ScanAnswer::Kind::NotMine:
    case ScanAnswer::Kind::HandedOn:
        settle(id, Outcome::Refused, QStringLiteral("Not used"));
        return;
    }
}

void ScanRouter::settle(int id, Outcome outcome, const QString &text)
{
    m_journal.settle(id, outcome, text);
}

std::shared_ptr<ScanDispatcher> ScanRouter::dispatcher(const ScanTicket &scan) const
{
    const AppSettings &settings = m_station.appSettings();
    // Filled by position: writeNote, noteText, desktop.
    const ScanDispatcher::Options options{scan.fromCamera(), ScanDispatcher::noteText(settings.appName, settings.version),
                                          !m_station.platform().isMobile()};
    return std::make_shared<ScanDispatcher>(m_station.networkClients(), m_station.amqpClient(), options);
}

bool ScanRouter::signedIn() const
{
    return !m_station.networkClients().user().isEmpty();
}
