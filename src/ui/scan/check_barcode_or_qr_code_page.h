#pragma once

#include "core/workflow/scan_dispatcher.h"
#include "core/workflow/scan_router.h"
#include "ui/scan/scanner_request.h"
#include "ui/shell/page.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QNetworkAccessManager;
class QScrollArea;
class QVBoxLayout;

/// The station's universal entry point: finds out what a scanned code stands for and replaces itself
/// with the page that works on it. Without a code it first asks the scanner page for one.
class CheckBarcodeOrQrCodePage : public Page
{
    Q_OBJECT
public:
    /// `transport` brings the candidates' preview pictures.
    CheckBarcodeOrQrCodePage(const PageContext &context, const QString &barcode, QNetworkAccessManager &transport,
                             QWidget *parent = nullptr);

    /// The status line as shown ("Waiting" while there is nothing to say).
    QString statusText() const;
    /// The candidates offered as buttons, in their order on screen.
    QList<ScanCandidate> candidates() const { return m_candidates; }

private:
    /// A scan's lookups under way, with the dispatcher that weighs their answers.
    struct Lookups {
        std::shared_ptr<ScanDispatcher> dispatcher;
        std::optional<QCoro::Task<ScanOutcome>> work;
    };
    /// The scan a page opened with a code is for, its lookups sent when the operator is signed in.
    struct Opening {
        ScanTicket scan;
        Lookups lookups;
    };
    CheckBarcodeOrQrCodePage(const PageContext &context, const QString &barcode, Opening opening,
                             QNetworkAccessManager &transport, QWidget *parent);
    static Opening opening(ScanRouter &scans, const QString &barcode);
    static Lookups sendLookups(ScanRouter &scans, const ScanTicket &scan);

    void start();
    /// Sends the scan's lookups; `followDispatch` (once the page is on the stack) takes up their outcome.
    void startDispatch(const ScanTicket &scan);
    void followDispatch();
    void choose(const ScanCandidate &candidate);
    /// The page that does the work, in this page's place; false when it could not be opened.
    bool replaceWith(const QString &route, const QVariant &argument);
    /// What the scan led to, for the station's scan journal.
    void settleScan(ScanJournalEntry::Outcome outcome, const QString &text);
    void apply(const ScanOutcome &outcome);
    void setStatus(const QString &text);
    void showCandidates(const QList<ScanCandidate> &candidates);
    QWidget *candidateButton(const ScanCandidate &candidate);

    QString m_barcode;
    QNetworkAccessManager &m_transport;
    QString m_status;
    QList<ScanCandidate> m_candidates;
    /// The scan this page looks up and settles.
    ScanTicket m_scan;
    std::shared_ptr<ScanDispatcher> m_dispatcher;
    /// The lookups started and not yet followed.
    std::optional<QCoro::Task<ScanOutcome>> m_dispatch;
    QLabel *m_statusLabel;
    QScrollArea *m_scroll;
    QVBoxLayout *m_buttons;
};
