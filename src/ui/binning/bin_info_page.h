#pragma once

#include "core/workflow/bins_flow.h"
#include "ui/shell/base_scaffold.h"

#include <memory>

class ButtonList;
class QLabel;
class QPushButton;
class StationPreferences;

/// What one bin holds: its order, the ship group in it with its items, the order's other bins, and
/// the group's packing list to print.
class BinInfoPage : public BaseScaffold
{
    Q_OBJECT
public:
    BinInfoPage(const PageContext &context, std::shared_ptr<BinsFlow> flow, const StationPreferences &preferences,
                Bin bin, QWidget *parent = nullptr);

    const BinsFlow::Contents &contents() const { return m_contents; }
    QPushButton *printButton() const { return m_printButton; }
    QList<QPushButton *> itemRows() const;

private:
    void showContents();
    void printPackingList();

    std::shared_ptr<BinsFlow> m_flow;
    const StationPreferences &m_preferences;
    Bin m_bin;
    BinsFlow::Contents m_contents;
    QPushButton *m_printButton;
    QLabel *m_expiry;
    QLabel *m_relatedBins;
    ButtonList *m_items;
};
