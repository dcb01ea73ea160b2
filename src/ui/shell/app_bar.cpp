#include "ui/shell/app_bar.h"

#include "ui/shell/app_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

const QColor kGoodFlash(0x2E, 0x7D, 0x32);
const QColor kBadFlash(0xC6, 0x28, 0x28);

} // namespace

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_back(new QPushButton(QStringLiteral("\u2190"), this))
    , m_actions(new QHBoxLayout)
    , m_journal(new QPushButton(QStringLiteral("Scans"), this))
    , m_flashTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setMinimumHeight(80);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setFixedWidth(72);
    m_back->setFocusPolicy(Qt::NoFocus);
    // A tap target as tall as the bar allows; kept narrow so a long title keeps its room.
    m_journal->setObjectName(QStringLiteral("journalButton"));
    m_journal->setAccessibleName(QStringLiteral("Scan journal"));
    m_journal->setToolTip(QStringLiteral("Scan journal"));
    m_journal->setFocusPolicy(Qt::NoFocus);
    m_journal->setMinimumSize(112, 64);
    m_flashTimer->setSingleShot(true);
    m_flashTimer->setInterval(kFlashMs);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(m_back);
    layout->addWidget(m_title, 1);
    layout->addLayout(m_actions);
    layout->addSpacing(8);
    layout->addWidget(m_journal);
    connect(m_back, &QPushButton::clicked, this, &AppBar::backRequested);
    connect(m_journal, &QPushButton::clicked, this, &AppBar::journalRequested);
    connect(m_flashTimer, &QTimer::timeout, this, [this] {
        m_flash = QColor();
        applyColor();
    });
}

void AppBar::setTitle(const QString &title) { m_title->setText(title); }
QString AppBar::title() const { return m_title->text(); }

void AppBar::setColor(const QColor &color)
{
    m_color = color;
    applyColor();
}

void AppBar::flash(bool good)
{
    m_flash = good ? kGoodFlash : kBadFlash;
    applyColor();
    m_flashTimer->start();
}

QString AppBar::flashing() const
{
    if (!m_flash.isValid())
        return QString();
    return m_flash == kGoodFlash ? QStringLiteral("good") : QStringLiteral("bad");
}

void AppBar::applyColor()
{
    const QColor color = m_flash.isValid() ? m_flash : m_color;
    setStyleSheet(color.isValid() ? QStringLiteral("QWidget#appBar { background: %1; }").arg(color.name())
                                  : QString());
}

void AppBar::setBackVisible(bool visible) { m_back->setVisible(visible); }

void AppBar::addAction(QWidget *widget)
{
    widget->setFocusPolicy(Qt::NoFocus);
    m_actions->addWidget(widget);
}
