#pragma once

#include <QWidget>

class QSpinBox;

/// A number to pick with gloves on: large "−" and "+" buttons either side of a spin box whose own
/// arrows are hidden; the buttons step it by its single step. The spin box is "boxQuantity", the
/// buttons "quantityDown" and "quantityUp", held to count fast.
class QuantityStepper : public QWidget
{
    Q_OBJECT
public:
    explicit QuantityStepper(QWidget *parent = nullptr);

    QSpinBox *spinBox() const { return m_spinBox; }

private:
    QSpinBox *m_spinBox;
};
