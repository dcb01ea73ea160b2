#pragma once

#include "core/station/scan_journal.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class Navigator;
class OverlayHost;
class ScanFeedback;
class QWidget;

/// Settles the scans that a page takes for its own work (a bin's code on the binning-in page, a
/// box's on the scanner page a page opened) by what the navigator does next: a new page shown is
/// the page the scan opened, a warning banner its failure; without either by the next scan or
/// within `kSettleMs` it stays read by the page it was scanned on. Scans the scan-and-route page
/// claims are that page's to settle. Also flashes the app bar of the page in front with each
/// scan's feedback.
class ScanOutcomeWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSettleMs = 30000;

    ScanOutcomeWatcher(Navigator &navigator, ScanJournal &journal, ScanFeedback &feedback);

    /// The title a page shows in its app bar (its object name when it has none).
    static QString titleOf(const QWidget *page);

private:
    void onScan(const ScanJournalEntry &entry);
    void onRouteShown(const QString &route);
    void onBanner(const QString &message, bool warning);
    void settle(ScanJournalEntry::Outcome outcome, const QString &text);
    void flash(bool good);

    Navigator &m_navigator;
    ScanJournal &m_journal;
    /// The scan waiting for its outcome (0: none), the page it was read on and the pages there were.
    int m_pending = 0;
    QString m_readOn;
    QList<QPointer<QWidget>> m_pagesAtScan;
    QPointer<OverlayHost> m_host;
    QTimer m_deadline;
};
