#include "shell/busy_overlay.h"

#include "shell/app_style.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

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
        m_angle = (m_angle + 12) % 360;
        update();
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
    }
}

bool BusyOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void BusyOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(255, 255, 255, 150));
    const int size = 96;
    const QRectF arc(width() / 2.0 - size / 2.0, height() / 2.0 - size / 2.0, size, size);
    QPen pen(AppColors::primary, 10, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(arc, -m_angle * 16, 270 * 16);
}
