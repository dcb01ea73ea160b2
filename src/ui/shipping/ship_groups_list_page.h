#pragma once

#include "core/workflow/ship_groups_flow.h"
#include "ui/shell/base_scaffold.h"

#include <memory>

class ButtonList;
class QPushButton;
class SearchField;

/// The site's open ship groups (or only those waiting in bins), earliest expiry first, with a
/// search by bin or ship box; a group opens its bin's page or its shipping page.
class ShipGroupsListPage : public BaseScaffold
{
    Q_OBJECT
public:
    ShipGroupsListPage(const PageContext &context, std::shared_ptr<ShipGroupsFlow> flow, bool binsOnly,
                       QWidget *parent = nullptr);

    const QList<ShipGroup> &shownGroups() const { return m_shown; }
    QList<QPushButton *> rows() const;
    SearchField *searchField() const { return m_search; }

    /// While the search field has the focus, a scanned code is the search text.
    ScanAnswer takeScan(const ScanTicket &scan) override;

private:
    void fetchShipGroups();
    void showGroups(const QList<ShipGroup> &groups);
    void openGroup(const ShipGroup &group);

    std::shared_ptr<ShipGroupsFlow> m_flow;
    bool m_binsOnly;
    QList<ShipGroup> m_all;
    QList<ShipGroup> m_shown;
    SearchField *m_search;
    ButtonList *m_list;
};
