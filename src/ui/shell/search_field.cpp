/*
 * Builds a row of symbol, text field and cancel button around one QLineEdit, which holds the only
 * copy of the text. The button clears that line edit, and the line edit's change signal is passed
 * on as the field's own, so typing and cancelling reach listeners by the same path.
 */
#include "ui/shell/search_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace {

constexpr int kSymbolSize = 40;

/// The two symbols are drawn here rather than taken from an icon theme the station may not have.
QPixmap symbol(bool cancel)
{
    const qreal ratio = 2.0;
    QPixmap pixmap(int(kSymbolSize * ratio), int(kSymbolSize * ratio));
    // The pixmap has 80 x 80 real pixels, but with the ratio set before the painter opens, the
    // drawing below uses 40 x 40 coordinates.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x42, 0x42, 0x42), 4, Qt::SolidLine, Qt::RoundCap));
    if (cancel) {
        painter.drawLine(QPointF(10, 10), QPointF(30, 30));
        painter.drawLine(QPointF(30, 10), QPointF(10, 30));
    } else {
        painter.drawEllipse(QPointF(17, 17), 10, 10);
        // The handle starts about 11.3 from the circle's centre, within the ring's outer edge at
        // 12 (radius 10 plus half the pen), so the two join.
        painter.drawLine(QPointF(25, 25), QPointF(34, 34));
    }
    return pixmap;
}

} // namespace

SearchField::SearchField(QWidget *parent)
    : QFrame(parent)
    , m_edit(new QLineEdit)
{
    setObjectName(QStringLiteral("searchField"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(4);
    auto *search = new QLabel;
    search->setPixmap(symbol(false));
    m_edit->setObjectName(QStringLiteral("searchText"));
    m_edit->setPlaceholderText(QStringLiteral("Search"));
    auto *cancel = new QToolButton;
    cancel->setObjectName(QStringLiteral("searchCancel"));
    cancel->setIcon(symbol(true));
    cancel->setIconSize(QSize(kSymbolSize, kSymbolSize));
    cancel->setFixedSize(64, 64);
    // Tapping cancel leaves the keyboard focus in the text, so typing can go on at once.
    cancel->setFocusPolicy(Qt::NoFocus);
    row->addWidget(search);
    row->addWidget(m_edit, 1);
    row->addWidget(cancel);
    connect(cancel, &QToolButton::clicked, m_edit, &QLineEdit::clear);
    connect(m_edit, &QLineEdit::textChanged, this, &SearchField::textChanged);
}

QString SearchField::text() const
{
    return m_edit->text();
}
