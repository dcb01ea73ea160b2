#include "ui/shell/step_button.h"

#include <QAbstractSpinBox>

namespace {

constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 90;

} // namespace

StepButton::StepButton(const QString &text, QAbstractSpinBox *target, int direction, QWidget *parent)
    : QPushButton(text, parent)
    , m_target(target)
    , m_direction(direction)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeat(true);
    setAutoRepeatDelay(kFirstRepeatMs);
    setAutoRepeatInterval(kRepeatMs);
    connect(this, &QPushButton::clicked, this, &StepButton::onClicked);
}

int StepButton::stepsForRepeat(int repeats)
{
    if (repeats <= 10)
        return 1;
    return repeats <= 20 ? 5 : 10;
}

void StepButton::onClicked()
{
    // While the button is held Qt clicks it on every repeat; the release clicks once more, which
    // only counts as a step when there was no repeat (a tap).
    if (isDown()) {
        ++m_repeats;
        m_target->stepBy(m_direction * stepsForRepeat(m_repeats));
        return;
    }
    if (m_repeats == 0)
        m_target->stepBy(m_direction);
    m_repeats = 0;
}
