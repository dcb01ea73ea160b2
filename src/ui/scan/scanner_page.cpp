/*
 * Builds the scanner page, with a camera view or a plain title and an optional row for typing, and
 * takes one code through it. Camera and typed codes go through `sendCode` to the scan router,
 * which brings them back to `takeScan`; that call alone closes the page. `m_sent` is the shared
 * latch: once it is set, further codes are dropped or refused.
 */
#include "ui/scan/scanner_page.h"

#include "core/platform/platform.h"
#include "core/workflow/scan_router.h"
#include "ui/scan/camera_scanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ScannerPage::ScannerPage(const PageContext &context, const ScannerRequest &request,
                         [[maybe_unused]] const Platform &platform, QWidget *parent)
    : BaseScaffold(context, request.pageTitle, parent)
    , m_pageTitle(request.pageTitle)
    , m_manualInputAllowed(request.manualInputAllowed)
{
    setObjectName(QStringLiteral("scannerPage"));
#ifdef QUILLON_HAVE_CAMERA
    if (platform.isMobile()) {
        m_camera = new CameraScanner([this](const QString &code) { onCameraCode(code); });
        contentLayout()->addWidget(m_camera->view(), 1);
        m_camera->start();
        // A pause and resume right away brings the preview up reliably on every device we have.
        m_camera->pause();
        m_camera->resume();
    }
#endif
    // Reached on a device that is not mobile, and in a build without the camera module, where
    // `m_camera` stays null.
    if (!m_camera) {
        // Desktop stations read codes with the wedge scanner; the page only says what is wanted.
        auto *title = new QLabel(m_pageTitle);
        title->setObjectName(QStringLiteral("scannerTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        QFont font = title->font();
        font.setPointSize(28);
        title->setFont(font);
        contentLayout()->addWidget(title, 1);
    }
    if (m_manualInputAllowed) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        m_input = new QLineEdit;
        m_input->setObjectName(QStringLiteral("manualInput"));
        m_input->setMinimumHeight(64);
        QFont font = m_input->font();
        font.setPointSize(22);
        m_input->setFont(font);
        m_send = new QPushButton(QStringLiteral("->"));
        m_send->setObjectName(QStringLiteral("manualSend"));
        m_send->setMinimumSize(96, 64);
        m_send->setFont(font);
        // Off until there is text; `onFieldSubmitted` checks the same state, so Return cannot send
        // an empty field either.
        m_send->setEnabled(false);
        row->addWidget(m_input, 1);
        row->addWidget(m_send);
        contentLayout()->addLayout(row);
        connect(m_input, &QLineEdit::textChanged, m_send,
                [this](const QString &text) { m_send->setEnabled(!text.isEmpty()); });
        connect(m_send, &QPushButton::clicked, this,
                [this] { sendCode(m_input->text(), QStringLiteral("manually"), true); });
    }
}

// The camera is released before its object is deleted.
ScannerPage::~ScannerPage()
{
#ifdef QUILLON_HAVE_CAMERA
    if (m_camera)
        m_camera->release();
    delete m_camera;
#endif
}

void ScannerPage::onCameraCode(const QString &code)
{
#ifdef QUILLON_HAVE_CAMERA
    // Paused first, so that the preview does not go on reading while this code is dealt with. An
    // empty read resumes it; any other leaves it paused.
    m_camera->pause();
    if (code.isEmpty()) {
        m_camera->resume();
        return;
    }
#endif
    sendCode(code, QStringLiteral("camera"));
}

void ScannerPage::onFieldSubmitted(QWidget *field)
{
    if (field == m_input && m_send->isEnabled())
        m_send->click();
}

// The journal source follows `isEnteredManually` alone; the source text is not used. `m_sent` is
// only read here and set in `takeScan`, so sending a code does not by itself close the page.
void ScannerPage::sendCode(const QString &code, const QString &, bool isEnteredManually)
{
    if (m_sent)
        return;
    // The router logs it by where it came from and gives it back to this page in front.
    scans().scan(code, isEnteredManually ? ScanJournalEntry::Source::Typed : ScanJournalEntry::Source::Camera);
}

ScanAnswer ScannerPage::takeScan(const ScanTicket &scan)
{
    if (m_sent)
        return ScanAnswer::refused(QStringLiteral("A code was read on ") + m_pageTitle + QStringLiteral(" already"));
    // Set before `leave`, so that a second code arriving while the page closes is refused and
    // cannot deliver another result.
    m_sent = true;
#ifdef QUILLON_HAVE_CAMERA
    if (m_camera)
        m_camera->stop();
#endif
    // The scan's number travels with the code, because the page that asked gives the final answer
    // under it; here the scan is only handed on.
    leave(QVariant::fromValue(ScannedCode{scan.code, scan.fromCamera(), scan.id}));
    return ScanAnswer::handedOn();
}
