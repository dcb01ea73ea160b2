/*
 * Sets a spin box between two step buttons that act on it directly, so the number lives in the
 * spin box alone and callers read or limit it through spinBox().
 */
#include "ui/shell/quantity_stepper.h"

#include "ui/shell/step_button.h"

#include <QHBoxLayout>
#include <QSpinBox>

QuantityStepper::QuantityStepper(QWidget *parent)
    : QWidget(parent)
    , m_spinBox(new QSpinBox)
{
    m_spinBox->setObjectName(QStringLiteral("boxQuantity"));
    m_spinBox->setMinimumSize(220, 72);
    m_spinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_spinBox->setAlignment(Qt::AlignCenter);
    // Both buttons keep the spin box's pointer, so it has to exist before them; the row further
    // down gives all three their parent.
    auto *down = new StepButton(QStringLiteral("\u2212"), m_spinBox, -1);
    down->setObjectName(QStringLiteral("quantityDown"));
    down->setAccessibleName(QStringLiteral("Less"));
    auto *up = new StepButton(QStringLiteral("+"), m_spinBox, 1);
    up->setObjectName(QStringLiteral("quantityUp"));
    up->setAccessibleName(QStringLiteral("More"));
    // As tall as the stylesheet makes buttons: a fixed height below it pushed them out of the row.
    for (QPushButton *button : {down, up})
        button->setFixedWidth(88);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(down);
    row->addWidget(m_spinBox);
    row->addWidget(up);
}
