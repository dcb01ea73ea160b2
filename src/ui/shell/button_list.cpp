/*
 * Fills a touch-scrolled area with a column of buttons and dividers. The constructor puts one
 * stretch into the layout, and replacing the buttons relies on it staying the last item: it is
 * kept while clearing, and everything new goes in before it.
 */
#include "ui/shell/button_list.h"

#include <QFrame>
#include <QPushButton>
#include <QScroller>
#include <QVBoxLayout>

void setUpTouchScroll(QScrollArea *area, QWidget *body)
{
    area->setObjectName(QStringLiteral("buttonList"));
    area->setWidget(body);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
}

ButtonList::ButtonList(QWidget *parent)
    : QScrollArea(parent)
    , m_list(new QVBoxLayout)
{
    auto *body = new QWidget;
    body->setLayout(m_list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(6);
    m_list->addStretch(1);
    setUpTouchScroll(this, body);
}

void ButtonList::setButtons(const QList<QPushButton *> &buttons)
{
    // Stops at the stretch. The widgets are deleted later, so a button whose click led here can
    // finish its signal; a button already in the list must not be passed in again.
    while (m_list->count() > 1) {
        QLayoutItem *item = m_list->takeAt(0);
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_buttons = buttons;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setObjectName(QStringLiteral("stepDivider"));
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(2);
            m_list->insertWidget(m_list->count() - 1, divider);
        }
        m_list->insertWidget(m_list->count() - 1, m_buttons.at(i));
    }
}
