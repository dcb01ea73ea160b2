#pragma once

#include "core/box_tagging/box_tagging_flow.h"
#include "ui/shell/base_scaffold.h"

#include <QList>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

/// One tag sheet's free tags bound to a box type: a number of them (chosen on the tag grid), or the
/// whole sheet at once; a sheet without free tags can only be looked at.
class AssignBoxPage : public BaseScaffold
{
    Q_OBJECT
public:
    AssignBoxPage(const PageContext &context, std::shared_ptr<BoxTaggingFlow> flow, TagsSheet sheet,
                  QWidget *parent = nullptr);

    QString chosenType() const { return m_chosenType; }
    int chosenQuantity() const { return m_chosenQuantity; }
    QComboBox *quantityBox() const { return m_quantityBox; }
    QComboBox *typeBox() const { return m_typeBox; }
    QPushButton *assignQuantityButton() const { return m_assignQuantity; }
    QPushButton *assignFullSheetButton() const { return m_assignFullSheet; }
    QPushButton *filledSheetButton() const { return m_filledSheet; }

private:
    void showBoxTypes(const QList<Box> &boxes);
    void refresh();
    void assignQuantity();
    void assignFullSheet();

    std::shared_ptr<BoxTaggingFlow> m_flow;
    TagsSheet m_sheet;
    QString m_chosenType;
    int m_chosenQuantity = 1;
    QWidget *m_quantityRow;
    QComboBox *m_quantityBox;
    QComboBox *m_typeBox;
    QLabel *m_noBoxTypes;
    QPushButton *m_assignQuantity;
    QPushButton *m_assignFullSheet;
    QPushButton *m_filledSheet;
};
