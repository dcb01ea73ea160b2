/*
 * Fetches one picture at a time and paints it, or a progress ring or a short notice in its place.
 * `setUrl` drops the running request and resets the state, then hides the widget, takes the
 * picture from the cache, fails at once or starts a request that `onFinished` completes. `m_reply`
 * marks the current request; callbacks compare against it, so a late reply cannot touch a newer
 * picture.
 */
#include "ui/shell/preview_image.h"

#include "ui/shell/app_style.h"

#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTransform>

namespace {
constexpr int kRingSize = 64;
constexpr int kRingWidth = 8;
constexpr qsizetype kCacheLimit = 8;
} // namespace

PreviewImage::PreviewImage(QNetworkAccessManager &transport, int height, QWidget *parent)
    : QWidget(parent)
    , m_transport(transport)
    , m_height(height)
{
    setObjectName(QStringLiteral("previewImage"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setVisible(false);
}

PreviewImage::~PreviewImage() { abortLoading(); }

QSize PreviewImage::sizeHint() const { return {m_height * 3 / 2, m_height}; }

double PreviewImage::progress() const
{
    // Qt reports a total of -1 while the size is unknown.
    if (m_total <= 0)
        return 0.0;
    return qBound(0.0, double(m_received) / double(m_total), 1.0);
}

void PreviewImage::setUrl(const QString &url)
{
    // Asking again for the address already shown or loading changes nothing; after a failure the
    // same address is tried anew.
    if (url == m_url && (isLoading() || hasImage()))
        return;
    abortLoading();
    m_url = url;
    m_pixmap = QPixmap();
    m_failed = false;
    m_received = 0;
    m_total = 0;
    setVisible(!url.isEmpty());
    if (url.isEmpty()) {
        update();
        return;
    }
    if (const auto cached = m_cache.constFind(url); cached != m_cache.constEnd()) {
        m_pixmap = *cached;
        update();
        // Emitted before `setUrl` returns, as is the failure for a bad address below, so listeners
        // must be connected first.
        Q_EMIT loaded(true);
        return;
    }
    const QUrl address(url);
    if (!address.isValid() || address.isRelative()) {
        m_failed = true;
        update();
        Q_EMIT loaded(false);
        return;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_transport.get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply != m_reply)
            return;
        m_received = received;
        m_total = total;
        update();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    update();
}

void PreviewImage::abortLoading()
{
    if (QNetworkReply *reply = m_reply.data()) {
        // `abort()` emits `finished` straight away, so the reply is forgotten and disconnected
        // first; otherwise `onFinished` would take the dropped load for a failed one.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void PreviewImage::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    QPixmap pixmap;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply that did not come over HTTP has no status and reads as 0; 204 passes (204 / 100 is
    // 2), 304 does not. Bytes that are no picture leave the pixmap null, which counts as failed.
    if (reply->error() == QNetworkReply::NoError && (status == 0 || status / 100 == 2))
        pixmap.loadFromData(reply->readAll());
    if (!pixmap.isNull() && m_quarterTurns % 4 != 0)
        pixmap = pixmap.transformed(QTransform().rotate(90.0 * m_quarterTurns));
    m_pixmap = pixmap;
    m_failed = pixmap.isNull();
    if (!m_failed) {
        // With 8 pictures held the whole cache is emptied, so the ninth becomes its only entry.
        if (m_cache.size() >= kCacheLimit)
            m_cache.clear();
        m_cache.insert(m_url, pixmap);
    }
    update();
    Q_EMIT loaded(!m_failed);
}

void PreviewImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_pixmap.isNull()) {
        // A 400 x 400 picture in a 600 x 200 widget is drawn 200 x 200 at x = 200, y = 0.
        const QSize size = m_pixmap.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawPixmap(target, m_pixmap);
        return;
    }
    if (m_failed) {
        painter.setPen(QColor(0x75, 0x75, 0x75));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No preview"));
        return;
    }
    if (!isLoading())
        return;
    const QRectF ring(width() / 2.0 - kRingSize / 2.0, height() / 2.0 - kRingSize / 2.0, kRingSize, kRingSize);
    painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), kRingWidth));
    painter.drawEllipse(ring);
    painter.setPen(QPen(AppColors::primary, kRingWidth, Qt::SolidLine, Qt::RoundCap));
    // Until the size is known a short arc says that something is on its way.
    const double fraction = m_total > 0 ? progress() : 0.08;
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: 90 * 16 starts
    // at the top and the minus runs clockwise. Half received gives -2880, half a turn.
    painter.drawArc(ring, 90 * 16, -int(fraction * 360 * 16));
}

void PreviewImage::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PreviewImage::mouseReleaseEvent(QMouseEvent *event)
{
    // Sliding off the widget before letting go cancels the tap.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        Q_EMIT clicked();
}
