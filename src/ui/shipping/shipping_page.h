#pragma once

#include "core/workflow/shipping_flow.h"
#include "ui/shell/base_scaffold.h"

#include <memory>

class QFrame;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QVBoxLayout;
class StationPreferences;

/// A complete ship group at the shipping bench: its box, order and expiry, the items with their
/// pictures, the shipping label to print, an item to move into a ship box of its own, and the box
/// update page.
class ShippingPage : public BaseScaffold
{
    Q_OBJECT
public:
    ShippingPage(const PageContext &context, std::shared_ptr<ShippingFlow> flow, QNetworkAccessManager &previews,
                 const StationPreferences &preferences, ShipGroup group, QWidget *parent = nullptr);

    const ShipGroup &group() const { return m_group; }
    const QList<OrderItem> &orderItems() const { return m_orderItems; }
    QPushButton *printButton() const { return m_printButton; }
    QList<QFrame *> itemRows() const { return m_rows; }

private:
    void showGroup();
    void printShippingLabel();
    void putToSeparateShipBox(const ShipGroupItem &item);
    void confirmSeparateShipBox(const ShipGroupItem &item, const Tag &tag);
    void openUpdate();

    std::shared_ptr<ShippingFlow> m_flow;
    QNetworkAccessManager &m_previews;
    const StationPreferences &m_preferences;
    ShipGroup m_group;
    QList<OrderItem> m_orderItems;
    QPushButton *m_printButton;
    QLabel *m_order;
    QLabel *m_weight;
    QLabel *m_shipType;
    QLabel *m_contract;
    QLabel *m_expiry;
    QVBoxLayout *m_column;
    QList<QFrame *> m_rows;
};
