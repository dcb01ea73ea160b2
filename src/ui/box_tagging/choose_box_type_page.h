#pragma once

#include "core/data/box.h"
#include "ui/shell/base_scaffold.h"

#include <QList>

class QComboBox;
class QPushButton;

/// Picks the box type new tag sheets are bound to; leaves with the chosen `Type`, or with nothing
/// after "Skip" (the sheets are then printed without a type).
class ChooseBoxTypePage : public BaseScaffold
{
    Q_OBJECT
public:
    ChooseBoxTypePage(const PageContext &context, const QList<Box> &boxes, QWidget *parent = nullptr);

    QString chosenType() const { return m_chosenType; }
    QComboBox *typeBox() const { return m_typeBox; }
    QPushButton *chooseButton() const { return m_chooseButton; }
    QPushButton *skipButton() const { return m_skipButton; }

private:
    void choose(const QString &type);

    QString m_chosenType;
    QComboBox *m_typeBox;
    QPushButton *m_chooseButton;
    QPushButton *m_skipButton;
};
