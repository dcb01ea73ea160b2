#include "ui/shell/quantity_stepper.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

QuantityStepper::QuantityStepper(QWidget *parent)
    : QWidget(parent)
    , m_spinBox(new QSpinBox)
{
    m_spinBox->setObjectName(QStringLiteral("boxQuantity"));
    m_spinBox->setMinimumSize(220, 72);
    m_spinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_spinBox->setAlignment(Qt::AlignCenter);
    auto *down = new QPushButton(QStringLiteral("\u2212"));
    down->setObjectName(QStringLiteral("quantityDown"));
    down->setAccessibleName(QStringLiteral("Less"));
    auto *up = new QPushButton(QStringLiteral("+"));
    up->setObjectName(QStringLiteral("quantityUp"));
    up->setAccessibleName(QStringLiteral("More"));
    for (QPushButton *button : {down, up}) {
        button->setFixedSize(88, 72);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(down, &QPushButton::clicked, m_spinBox, &QSpinBox::stepDown);
    connect(up, &QPushButton::clicked, m_spinBox, &QSpinBox::stepUp);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(down);
    row->addWidget(m_spinBox);
    row->addWidget(up);
}
