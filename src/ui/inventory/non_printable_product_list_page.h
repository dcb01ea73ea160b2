#pragma once

#include "core/workflow/inventory_flow.h"
#include "ui/shell/base_scaffold.h"

#include <QList>

#include <memory>

class ButtonList;
class QPushButton;

/// The non-printable products still to box, most urgent first, with how many order items each has.
/// A product opens the list of its order items; the products are read again when that list closes
/// or gives way to the product item page.
class NonPrintableProductListPage : public BaseScaffold
{
    Q_OBJECT
public:
    NonPrintableProductListPage(const PageContext &context, std::shared_ptr<InventoryFlow> flow,
                                QWidget *parent = nullptr);

    const QList<InventoryFlow::ProductItems> &products() const { return m_products; }
    QList<QPushButton *> productButtons() const;

private:
    void load();
    void openProduct(const QList<OrderItem> &items);

    std::shared_ptr<InventoryFlow> m_flow;
    QList<InventoryFlow::ProductItems> m_products;
    ButtonList *m_list;
};
