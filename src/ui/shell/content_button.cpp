#include "ui/shell/content_button.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

ContentButton::ContentButton(QWidget *parent)
    : QPushButton(parent)
    , m_column(new QVBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_column->setContentsMargins(20, 10, 20, 10);
    m_column->setSpacing(4);
}

QLabel *ContentButton::addLine(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_column->addWidget(label, 0, Qt::AlignLeft);
    return label;
}

QSize ContentButton::sizeHint() const
{
    return m_column->sizeHint().expandedTo(QPushButton::sizeHint());
}

bool ContentButton::event(QEvent *event)
{
    const bool handled = QPushButton::event(event);
    // The style sheet sets a minimum height when it polishes the button; the content's own height
    // has to win, also when the content changes later.
    if (event->type() == QEvent::Polish || event->type() == QEvent::LayoutRequest)
        setMinimumHeight(sizeHint().height());
    return handled;
}
