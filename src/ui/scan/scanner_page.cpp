#include "ui/scan/scanner_page.h"

#include "core/data/json_parse_error.h"
#include "core/network/paper_trail_client.h"
#include "core/platform/platform.h"
#include "ui/scan/camera_scanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <nlohmann/json.hpp>

namespace {
bool g_cameraRead = false;
}

bool ScannerPage::cameraReadFlag() { return g_cameraRead; }
void ScannerPage::setCameraReadFlag(bool cameraRead) { g_cameraRead = cameraRead; }

ScannerPage *ScannerPage::fromRouteArgument(const QVariant &argument)
{
    const QByteArray text = argument.toString().toUtf8();
    const auto json = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw JsonParseError(QStringLiteral("scannerPage: the argument is not a JSON object: ")
                             + QString::fromUtf8(text));
    const auto title = json.find("pageTitle");
    const auto manual = json.find("manualInputAllowed");
    if (title == json.end() || !title->is_string())
        throw JsonParseError(QStringLiteral("scannerPage: key \"pageTitle\" missing or not a text"));
    if (manual != json.end() && !manual->is_boolean())
        throw JsonParseError(QStringLiteral("scannerPage: key \"manualInputAllowed\" is not true/false"));
    return new ScannerPage(QString::fromStdString(title->get<std::string>()),
                           manual != json.end() && manual->get<bool>());
}

ScannerPage::ScannerPage(const QString &pageTitle, bool manualInputAllowed, QWidget *parent)
    : BaseScaffold(pageTitle, parent)
    , m_pageTitle(pageTitle)
    , m_manualInputAllowed(manualInputAllowed)
{
    setObjectName(QStringLiteral("scannerPage"));
#ifdef QUILLON_HAVE_CAMERA
    if (Platform::current().isMobile()) {
        m_camera = new CameraScanner([this](const QString &code) { onCameraCode(code); });
        contentLayout()->addWidget(m_camera->view(), 1);
        m_camera->start();
        // A pause and resume right away brings the preview up reliably on every device we have.
        m_camera->pause();
        m_camera->resume();
    }
#endif
    if (!m_camera) {
        // Desktop stations read codes with the wedge scanner; the page only says what is wanted.
        auto *title = new QLabel(pageTitle);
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
    m_camera->pause();
    if (code.isEmpty()) {
        m_camera->resume();
        return;
    }
#endif
    sendCode(code, QStringLiteral("camera"));
}

void ScannerPage::sendCode(const QString &code, const QString &source, bool isEnteredManually)
{
    if (m_sent)
        return;
    m_sent = true;
    setCameraReadFlag(!isEnteredManually);
    PaperTrailClient::sendInfoMessageToPaperTrail(QStringLiteral("QR or barcode (") + source + QStringLiteral("): ")
                                                  + code);
#ifdef QUILLON_HAVE_CAMERA
    if (m_camera)
        m_camera->stop();
#endif
    leave(code);
}

void ScannerPage::onCodeScanned(const QString &code)
{
    // The scaffold has logged the wedge code; it says nothing about the camera.
    if (m_sent)
        return;
    m_sent = true;
    leave(code);
}
