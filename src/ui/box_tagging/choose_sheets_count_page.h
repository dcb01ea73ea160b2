#pragma once

#include "ui/shell/base_scaffold.h"

class QPushButton;
class QSpinBox;

/// How many sheets of 30 tags to print; leaves with the count, or with nothing after "Back".
class ChooseSheetsCountPage : public BaseScaffold
{
    Q_OBJECT
public:
    explicit ChooseSheetsCountPage(const PageContext &context, QWidget *parent = nullptr);

    QSpinBox *countBox() const { return m_count; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *backButton() const { return m_backButton; }

private:
    QSpinBox *m_count;
    QPushButton *m_printButton;
    QPushButton *m_backButton;
};
