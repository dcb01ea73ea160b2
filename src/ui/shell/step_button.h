#pragma once

#include <QPushButton>

class QAbstractSpinBox;

/// A "−" or "+" button for a spin box that a gloved hand can hold: a tap steps once; held, it
/// repeats after a short pause and takes bigger steps the longer it is held (1, then 5, then 10
/// steps a repeat), so 4 → 100 is one hold, and a tap after it fine-tunes.
class StepButton : public QPushButton
{
    Q_OBJECT
public:
    /// `direction` is +1 or −1; each step is the spin box's single step.
    StepButton(const QString &text, QAbstractSpinBox *target, int direction, QWidget *parent = nullptr);

    /// Steps a repeat takes after `repeats` repeats of one hold.
    static int stepsForRepeat(int repeats);

private:
    void onClicked();

    QAbstractSpinBox *m_target;
    int m_direction;
    int m_repeats = 0;
};
