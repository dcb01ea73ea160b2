#pragma once

#include "ui/shell/page.h"

class QLineEdit;
class QPushButton;

/// Prints a label for a short text: a box type chosen elsewhere (fixed), or whatever the operator
/// types. The label goes to the printing menu as a ZPL job.
class LabelsCreatorPage : public Page
{
    Q_OBJECT
public:
    explicit LabelsCreatorPage(const PageContext &context, const QString &text = {}, QWidget *parent = nullptr);

    QString text() const { return m_text; }

private:
    void refresh();
    void createLabel();

    QString m_text;
    QLineEdit *m_field;
    QPushButton *m_createButton;
    QPushButton *m_backButton;
};
