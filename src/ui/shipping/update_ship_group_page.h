#pragma once

#include "core/workflow/ship_groups_flow.h"
#include "ui/shell/base_scaffold.h"

#include <memory>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

/// Corrects a ship box: its weight, the box itself (a tagged box, which sets the box type) and an
/// added product box. Leaving hands the group as the server last answered back to the opener (read
/// again first after an update failed: it may have gone through unanswered).
class UpdateShipGroupPage : public BaseScaffold
{
    Q_OBJECT
public:
    UpdateShipGroupPage(const PageContext &context, std::shared_ptr<ShipGroupsFlow> flow, ShipGroup group,
                        QWidget *parent = nullptr);

    const ShipGroup &group() const { return m_group; }
    QDoubleSpinBox *weightField() const { return m_weight; }
    QPushButton *updateWeightButton() const { return m_updateWeight; }

protected:
    /// Return in the weight field is "Update weight".
    void onFieldSubmitted(QWidget *field) override;

private:
    void leaveWithTheGroup();
    void showGroup(const ShipGroup &group);
    /// "Update weight" while the field holds another weight above 0; a hint while it holds 0.
    void offerWeightUpdate();
    void updateWeight();
    void changeBox();
    void confirmBoxChange(const Tag &tag);
    void addProductBox();

    std::shared_ptr<ShipGroupsFlow> m_flow;
    ShipGroup m_group;
    QLabel *m_summary;
    QLabel *m_weightLabel;
    QDoubleSpinBox *m_weight;
    QPushButton *m_updateWeight;
    QLabel *m_weightHint;
    QLabel *m_boxType;
};
