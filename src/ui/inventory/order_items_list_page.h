#pragma once

#include "core/data/order_item.h"
#include "ui/shell/base_scaffold.h"

#include <QList>
#include <qcoro/qcorotask.h>

class ButtonList;
class QPushButton;

/// The order items of one non-printable product with quantity and expiry (red once past). An item
/// gives way to the product item page, where the whole item is boxed.
class OrderItemsListPage : public BaseScaffold
{
    Q_OBJECT
public:
    OrderItemsListPage(const PageContext &context, QList<OrderItem> items, QWidget *parent = nullptr);

    QList<QPushButton *> itemButtons() const;

private:
    void boxItem(const OrderItem &item);

    QList<OrderItem> m_items;
    ButtonList *m_list;
};
