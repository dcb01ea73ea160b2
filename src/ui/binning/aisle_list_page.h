#pragma once

#include "core/workflow/bins_flow.h"
#include "ui/shell/base_scaffold.h"

#include <memory>

class ButtonList;
class QPushButton;

/// The aisles of the binning rack, one button each; an aisle opens the list of its bins.
class AisleListPage : public BaseScaffold
{
    Q_OBJECT
public:
    AisleListPage(const PageContext &context, std::shared_ptr<BinsFlow> flow, QWidget *parent = nullptr);

    const BinsFlow::Aisles &aisles() const { return m_aisles; }
    QList<QPushButton *> aisleButtons() const;

private:
    std::shared_ptr<BinsFlow> m_flow;
    BinsFlow::Aisles m_aisles;
    ButtonList *m_list;
};
