#include "ui/shell/content_button.h"

#include <QEvent>
#include <QLayout>

ContentButton::ContentButton(QWidget *parent)
    : QPushButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ContentButton::sizeHint() const
{
    return layout() ? layout()->sizeHint().expandedTo(QPushButton::sizeHint()) : QPushButton::sizeHint();
}

bool ContentButton::event(QEvent *event)
{
    const bool handled = QPushButton::event(event);
    // The style sheet sets a minimum height when it polishes the button; the content's own height
    // has to win, also when the content changes later.
    if ((event->type() == QEvent::Polish || event->type() == QEvent::LayoutRequest) && layout())
        setMinimumHeight(sizeHint().height());
    return handled;
}
