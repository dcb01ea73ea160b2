#pragma once

#include "ui/shell/page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class StationPreferences;

/// Prints a label for a short text: a box type chosen elsewhere (fixed), or whatever the operator
/// types. The label goes to the printing menu as a ZPL job. A text with a character the printer
/// cannot print (beyond its single-byte set) is not made into a label: the page names the character.
class LabelsCreatorPage : public Page
{
    Q_OBJECT
public:
    LabelsCreatorPage(const PageContext &context, const StationPreferences &preferences, const QString &text = {},
                      QWidget *parent = nullptr);

    QString text() const { return m_text; }

private:
    void refresh();
    void createLabel();

    const StationPreferences &m_preferences;
    QString m_text;
    QLineEdit *m_field;
    /// Names the characters a label cannot print; hidden while there are none.
    QLabel *m_unprintable;
    QPushButton *m_createButton;
    QPushButton *m_backButton;
};
