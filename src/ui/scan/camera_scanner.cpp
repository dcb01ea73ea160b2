/*
 * Shows the camera's picture and passes each code read from it to a callback. The capture session
 * feeds the camera into a video widget, whose sink announces frames to onFrame; that sends a frame
 * to decode only when the reader is neither paused nor stopped and the last attempt is long enough
 * ago. The camera is a child of the view and can vanish with it, hence the guarded pointers and
 * null checks.
 */
#include "ui/scan/camera_scanner.h"

#ifdef QUILLON_HAVE_CAMERA

#include <QCamera>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <ZXing/ReadBarcode.h>

namespace {

constexpr int kCutOut = 250;
constexpr int kCornerRadius = 10;
constexpr int kCornerLength = 30;
constexpr int kDecodeIntervalMs = 200;

/// Darkens everything but the square scanning window and draws its four corners.
class ScanWindowOverlay : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred in the widget: at 400 by 600 the square starts at (75, 175). Below 250 pixels
        // the offset turns negative and the corners fall outside.
        const QRectF window((width() - kCutOut) / 2.0, (height() - kCutOut) / 2.0, kCutOut, kCutOut);
        QPainterPath shade;
        shade.addRect(rect());
        QPainterPath hole;
        hole.addRoundedRect(window, kCornerRadius, kCornerRadius);
        painter.fillPath(shade.subtracted(hole), QColor(0, 0, 0, 128));
        painter.setPen(QPen(QColor(0x1e, 0x88, 0xe5), 8, Qt::SolidLine, Qt::RoundCap));
        const qreal l = kCornerLength;
        const QPointF tl = window.topLeft(), tr = window.topRight(), bl = window.bottomLeft(), br = window.bottomRight();
        painter.drawLine(tl, tl + QPointF(l, 0));
        painter.drawLine(tl, tl + QPointF(0, l));
        painter.drawLine(tr, tr + QPointF(-l, 0));
        painter.drawLine(tr, tr + QPointF(0, l));
        painter.drawLine(bl, bl + QPointF(l, 0));
        painter.drawLine(bl, bl + QPointF(0, -l));
        painter.drawLine(br, br + QPointF(-l, 0));
        painter.drawLine(br, br + QPointF(0, -l));
    }
};

/// The video with the overlay stretched over it.
class CameraView : public QWidget
{
public:
    explicit CameraView(QVideoWidget *video)
        : m_video(video)
        , m_overlay(new ScanWindowOverlay(this))
    {
        setObjectName(QStringLiteral("QR"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(video);
        m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The layout has made the video a child after the overlay, which puts it on top, so the
        // overlay must be raised again.
        m_overlay->raise();
    }

protected:
    // The overlay is not in the layout, so its size has to follow the view's here.
    void resizeEvent(QResizeEvent *) override
    {
        m_overlay->setGeometry(rect());
        m_overlay->raise();
    }

private:
    QVideoWidget *m_video;
    ScanWindowOverlay *m_overlay;
};

// Without a back camera the system's default input is taken, which is a null device when there is
// no camera at all.
QCameraDevice backCamera()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &camera : cameras) {
        if (camera.position() == QCameraDevice::BackFace)
            return camera;
    }
    return QMediaDevices::defaultVideoInput();
}

} // namespace

CameraScanner::CameraScanner(std::function<void(const QString &)> onCode)
    : m_onCode(std::move(onCode))
    , m_session(std::make_unique<QMediaCaptureSession>())
{
    auto *video = new QVideoWidget;
    m_view = new CameraView(video);
    m_camera = new QCamera(backCamera(), m_view);
    m_session->setCamera(m_camera);
    m_session->setVideoOutput(video);
    m_sink = video->videoSink();
    // With m_view as context the connection ends when the view is destroyed.
    QObject::connect(m_sink, &QVideoSink::videoFrameChanged, m_view, [this](const QVideoFrame &frame) { onFrame(frame); });
    m_sinceDecode.start();
}

CameraScanner::~CameraScanner() { release(); }

QWidget *CameraScanner::view() const { return m_view; }

void CameraScanner::start()
{
    m_stopped = false;
    m_paused = false;
    if (m_camera)
        m_camera->start();
}

void CameraScanner::pause() { m_paused = true; }

void CameraScanner::resume() { m_paused = false; }

void CameraScanner::stop()
{
    m_stopped = true;
    if (m_camera)
        m_camera->stop();
}

// Detaches the camera from the session before its deletion is queued. Clearing the pointer lets
// the destructor call this again without touching the camera.
void CameraScanner::release()
{
    stop();
    if (m_session)
        m_session->setCamera(nullptr);
    if (m_camera)
        m_camera->deleteLater();
    m_camera = nullptr;
}

std::optional<QString> CameraScanner::decode(const QVideoFrame &frame)
{
    const QImage image = frame.toImage().convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    // The view only points into the image, which must outlive the read. The row stride is passed
    // because QImage pads rows to four bytes: a width of 638 takes 640.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                int(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdWString(result.text());
}

void CameraScanner::onFrame(const QVideoFrame &frame)
{
    // With frames 33 ms apart, the one at 198 ms is still skipped and the one at 231 ms decoded.
    if (m_paused || m_stopped || m_sinceDecode.elapsed() < kDecodeIntervalMs)
        return;
    m_sinceDecode.restart();
    // A code that stays in sight is reported again at each attempt until the reader is paused or
    // stopped.
    if (const std::optional<QString> code = decode(frame))
        m_onCode(*code);
}

#endif
