/*
 * Covers its parent with a half-transparent white sheet and paints on it either a turning arc or a
 * ring filled to the share done. The busy switch shows the cover and runs the timer that turns the
 * arc; the progress amounts are only stored, and painting picks the shape by whether the total is
 * above 0. An event filter on the parent keeps the cover at the parent's size, so the parent must
 * not be null.
 */
#include "ui/shell/busy_overlay.h"

#include "ui/shell/app_style.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kSpinnerSize = 96;
constexpr int kPenWidth = 10;

/// Where the spinner (or the progress ring) is drawn in an overlay of `area`.
QRectF ringRect(const QRect &area)
{
    return QRectF(area.width() / 2.0 - kSpinnerSize / 2.0, area.height() / 2.0 - kSpinnerSize / 2.0, kSpinnerSize,
                  kSpinnerSize);
}

} // namespace

BusyOverlay::BusyOverlay(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("busyOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    parent->installEventFilter(this);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 12 degrees every 40 ms makes a full turn in 30 ticks, or 1.2 seconds.
        m_angle = (m_angle + 12) % 360;
        // Only the spinner moves: repainting the whole cover would repaint the whole page under it
        // every tick. The progress ring does not turn; its amounts come with setProgress.
        if (m_total <= 0)
            update(ringRect(rect()).toAlignedRect().adjusted(-kPenWidth, -kPenWidth, kPenWidth, kPenWidth));
    });
}

void BusyOverlay::setBusy(bool busy)
{
    if (busy) {
        setGeometry(parentWidget()->rect());
        raise();
        show();
        m_timer->start();
    } else {
        m_timer->stop();
        hide();
        // With the amounts cleared, the next busy spell starts as a spinner and not at the last
        // percentage.
        m_done = 0;
        m_total = 0;
    }
}

void BusyOverlay::setProgress(qint64 done, qint64 total)
{
    m_done = done;
    m_total = total;
    update();
}

bool BusyOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

QString BusyOverlay::progressText(qint64 done, qint64 total)
{
    const double mb = 1024.0 * 1024.0;
    return QStringLiteral("%1 of %2 MB").arg(QString::number(double(done) / mb, 'f', 1),
                                             QString::number(double(total) / mb, 'f', 1));
}

void BusyOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(255, 255, 255, 150));
    const QRectF arc = ringRect(rect());
    QPen pen(AppColors::primary, kPenWidth, Qt::SolidLine, Qt::RoundCap);
    if (m_total <= 0) {
        p.setPen(pen);
        // Qt counts angles in sixteenths of a degree, counter-clockwise, so the negated angle
        // turns the arc clockwise. The 270 degree span leaves a quarter open.
        p.drawArc(arc, -m_angle * 16, 270 * 16);
        return;
    }
    // The total is above 0 here, so the division holds. 3 of 12 gives 0.25: the ring spans -1440
    // sixteenths, a quarter clockwise from the top, and the text reads 25%.
    const double share = std::clamp(double(m_done) / double(m_total), 0.0, 1.0);
    p.setPen(QPen(QColor(0xBB, 0xDE, 0xFB), kPenWidth));
    p.drawEllipse(arc);
    p.setPen(pen);
    p.drawArc(arc, 90 * 16, -int(share * 360 * 16));
    QFont font = p.font();
    font.setPointSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(arc, Qt::AlignCenter, QStringLiteral("%1%").arg(int(share * 100)));
    const QRectF below(0, arc.bottom() + 12, width(), 40);
    font.setBold(false);
    p.setFont(font);
    p.drawText(below, Qt::AlignHCenter | Qt::AlignTop, progressText(m_done, m_total));
}
