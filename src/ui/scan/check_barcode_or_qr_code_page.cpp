#include "ui/scan/check_barcode_or_qr_code_page.h"

#include "core/network/rest_client.h"
#include "core/platform/platform.h"
#include "ui/scan/scanner_page.h"
#include "core/settings/network_clients.h"
#include "ui/shell/apps_routers.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"

#include <QCoro/QCoroNetworkReply>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kPreviewHeight = 150;

// The target page takes this page's place; the task only ends when the target leaves, and a
// target that cannot be built is reported instead of lost.
QCoro::Task<void> replaceWith(QString route, QVariant argument)
{
    Navigator *navigator = NavigationService::navigatorKey();
    if (!navigator)
        co_return;
    try {
        co_await navigator->replace(route, argument);
    } catch (const std::exception &error) {
        showWarningNotification(navigator, QStringLiteral("Cannot open ") + route + QStringLiteral(": ")
                                               + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> warn(QPointer<QWidget> context, QString message)
{
    co_await Dialogs::showWarningDialog(context, message);
}

QCoro::Task<void> loadPreview(QPointer<QLabel> label, QUrl url)
{
    try {
        std::unique_ptr<QNetworkReply> reply(RestClient::transport().get(QNetworkRequest(url)));
        co_await reply.get();
        if (!label || reply->error() != QNetworkReply::NoError)
            co_return;
        QPixmap pixmap;
        if (pixmap.loadFromData(reply->readAll()))
            label->setPixmap(pixmap.scaledToHeight(kPreviewHeight, Qt::SmoothTransformation));
    } catch (...) {
        // A missing preview only leaves the button without its picture.
    }
}

QLabel *buttonLine(const QString &text, const char *objectName, int pointSize)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

} // namespace

CheckBarcodeOrQrCodePage::CheckBarcodeOrQrCodePage(const QString &barcode, QWidget *parent)
    : Page(QStringLiteral("Check barcode or Qr code"), parent)
    , m_barcode(barcode)
    , m_statusLabel(new QLabel)
    , m_scroll(new QScrollArea)
    , m_buttons(new QVBoxLayout)
{
    setObjectName(QStringLiteral("checkBarcodeOrQrCodePage"));
    const AppSettings &settings = NetworkClients::appSettings();
    m_noteText = ScanDispatcher::noteText(settings.appName, settings.version);

    m_statusLabel->setObjectName(QStringLiteral("scanStatus"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    QFont font = m_statusLabel->font();
    font.setPointSize(30);
    m_statusLabel->setFont(font);
    contentLayout()->addWidget(m_statusLabel);

    auto *body = new QWidget;
    body->setLayout(m_buttons);
    m_buttons->setSpacing(12);
    m_buttons->addStretch(1);
    m_scroll->setWidget(body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVisible(false);
    contentLayout()->addWidget(m_scroll, 1);
    contentLayout()->addStretch(0);

    setStatus(QString());
    setLoading(true);
    // The scan starts once the page is on the stack, so that it can replace itself.
    QTimer::singleShot(0, this, [this] { [[maybe_unused]] auto task = run(); });
}

QString CheckBarcodeOrQrCodePage::statusText() const
{
    return m_status.isEmpty() ? QStringLiteral("Waiting") : m_status;
}

void CheckBarcodeOrQrCodePage::setStatus(const QString &text)
{
    m_status = text;
    m_statusLabel->setText(statusText());
}

QCoro::Task<void> CheckBarcodeOrQrCodePage::run()
{
    QPointer self(this);
    QString code = m_barcode;
    if (code.isEmpty()) {
        const std::optional<QString> read =
            co_await AppsRouters::showScannerPage(this, QStringLiteral("Scan Qr or barcode"), true);
        if (!self)
            co_return;
        code = read.value_or(QString());
    }
    // Only a camera read is noted on the entity, and only once.
    m_writeNote = ScannerPage::cameraReadFlag();
    ScannerPage::setCameraReadFlag(false);
    if (code.isEmpty()) {
        leave();
        co_return;
    }
    m_options = {m_writeNote, m_noteText, !Platform::current().isMobile()};
    ScanDispatcher dispatcher(m_options);
    const ScanOutcome outcome = co_await dispatcher.dispatch(code);
    if (!self)
        co_return;
    apply(outcome);
}

QCoro::Task<void> CheckBarcodeOrQrCodePage::choose(ScanCandidate candidate)
{
    QPointer self(this);
    setLoading(true);
    ScanDispatcher dispatcher(m_options);
    const ScanOutcome outcome = co_await dispatcher.choose(std::move(candidate));
    if (!self)
        co_return;
    apply(outcome);
}

void CheckBarcodeOrQrCodePage::apply(const ScanOutcome &outcome)
{
    switch (outcome.kind) {
    case ScanOutcome::Kind::Route: {
        [[maybe_unused]] auto replacing = replaceWith(outcome.route, outcome.argument);
        return;
    }
    case ScanOutcome::Kind::Close:
        leave();
        return;
    case ScanOutcome::Kind::NotFound:
        showWarningNotification(this, outcome.message);
        leave();
        return;
    case ScanOutcome::Kind::Stopped: {
        setStatus(outcome.message);
        setLoading(false);
        [[maybe_unused]] auto dialog = warn(this, outcome.message);
        return;
    }
    case ScanOutcome::Kind::Candidates:
        setStatus(QStringLiteral("Choose entity"));
        setLoading(false);
        showCandidates(outcome.candidates);
        return;
    case ScanOutcome::Kind::SignedIn:
        if (!outcome.message.isEmpty())
            showWarningNotification(this, outcome.message);
        showInfoNotification(this, QStringLiteral("Success"));
        leave();
        return;
    case ScanOutcome::Kind::SignInFailed: {
        setStatus(outcome.message);
        [[maybe_unused]] auto dialog = warn(this, QStringLiteral("Auth failed: ") + outcome.message);
        setLoading(false);
        return;
    }
    }
}

void CheckBarcodeOrQrCodePage::showCandidates(const QList<ScanCandidate> &candidates)
{
    m_candidates = candidates;
    for (const ScanCandidate &candidate : candidates)
        m_buttons->insertWidget(m_buttons->count() - 1, candidateButton(candidate));
    m_scroll->setVisible(true);
}

QWidget *CheckBarcodeOrQrCodePage::candidateButton(const ScanCandidate &candidate)
{
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("candidateButton"));
    button->setAccessibleName(candidate.title());
    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->setSpacing(6);
    layout->addWidget(buttonLine(candidate.title(), "candidateTitle", 24));
    if (candidate.kind == ScanCandidate::Kind::PressSheet) {
        auto *preview = buttonLine(QString(), "candidatePreview", 12);
        preview->setMinimumHeight(kPreviewHeight);
        preview->setAlignment(Qt::AlignCenter);
        layout->addWidget(preview);
        const QUrl url(candidate.pressSheet.frontPreview());
        if (url.isValid() && !url.isRelative())
            [[maybe_unused]] auto loading = loadPreview(preview, url);
    }
    layout->addWidget(buttonLine(
        QStringLiteral("Expires: ") + candidate.expiresAt().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
        "candidateExpiry", 20));
    button->setMinimumHeight(layout->sizeHint().height());
    connect(button, &QPushButton::clicked, this, [this, candidate] { [[maybe_unused]] auto choosing = choose(candidate); });
    return button;
}
