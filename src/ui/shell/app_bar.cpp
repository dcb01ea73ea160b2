#include "ui/shell/app_bar.h"

#include "ui/shell/app_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_back(new QPushButton(QStringLiteral("\u2190"), this))
    , m_actions(new QHBoxLayout)
{
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setMinimumHeight(80);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setFixedWidth(72);
    m_back->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(m_back);
    layout->addWidget(m_title, 1);
    layout->addLayout(m_actions);
    connect(m_back, &QPushButton::clicked, this, &AppBar::backRequested);
}

void AppBar::setTitle(const QString &title) { m_title->setText(title); }
QString AppBar::title() const { return m_title->text(); }

void AppBar::setColor(const QColor &color)
{
    setStyleSheet(color.isValid() ? QStringLiteral("QWidget#appBar { background: %1; }").arg(color.name())
                                  : QString());
}

void AppBar::setBackVisible(bool visible) { m_back->setVisible(visible); }

void AppBar::addAction(QWidget *widget)
{
    widget->setFocusPolicy(Qt::NoFocus);
    m_actions->addWidget(widget);
}
