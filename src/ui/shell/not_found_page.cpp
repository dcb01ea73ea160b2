#include "ui/shell/not_found_page.h"

#include "ui/shell/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NotFoundPage::NotFoundPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
{
    auto *label = new QLabel(QStringLiteral("No Page Found"), this);
    label->setObjectName(QStringLiteral("notFound"));
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label, 1);
    // A touch station has no system back key: without this the operator would be stuck here.
    auto *back = new QPushButton(QStringLiteral("Back"), this);
    layout->addWidget(back, 0, Qt::AlignHCenter);
    Navigator *navigator = &context.navigator;
    connect(back, &QPushButton::clicked, this, [this, navigator] { navigator->close(this); });
}
