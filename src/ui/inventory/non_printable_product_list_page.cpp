/*
 * Reads the products that are still to box and shows a button for each with its name and number of
 * order items. The reading starts in the constructor and is repeated when the opened item list is
 * gone. Each successful one replaces the stored products and the buttons together, so the two stay
 * in step; after a failure the earlier ones remain.
 */
#include "ui/inventory/non_printable_product_list_page.h"

#include "ui/shell/button_list.h"
#include "ui/shell/content_button.h"
#include "ui/shell/navigator.h"
#include <QPushButton>


NonPrintableProductListPage::NonPrintableProductListPage(const PageContext &context,
                                                         std::shared_ptr<InventoryFlow> flow, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Non Printable Product to Box"), parent)
    , m_flow(std::move(flow))
    , m_list(new ButtonList)
{
    setObjectName(QStringLiteral("nonPrintableProductListPage"));
    contentLayout()->addWidget(m_list, 1);
    load();
}

QList<QPushButton *> NonPrintableProductListPage::productButtons() const
{
    return m_list->buttons();
}

void NonPrintableProductListPage::load()
{
    runFlow(
        m_flow->fetchNonPrintableOrderItems(),
        [this](const QList<InventoryFlow::ProductItems> &products) {
            m_products = products;
            QList<QPushButton *> buttons;
            for (const InventoryFlow::ProductItems &product : products) {
                auto *button = new ContentButton;
                button->setObjectName(QStringLiteral("productButton"));
                button->setFocusPolicy(Qt::NoFocus);
                // Counts order items, not pieces: three order items with a quantity of 10 each
                // give "Total: 3".
                const QString total = QStringLiteral("Total: ") + QString::number(product.second.size());
                button->addLine(product.first, "productName");
                button->addLine(total, "productTotal");
                button->setAccessibleName(product.first + QLatin1Char('\n') + total);
                // Copied for the click handler, because the product belongs to a list that may be
                // gone by then.
                const QList<OrderItem> items = product.second;
                connect(button, &QPushButton::clicked, this, [this, items] { openProduct(items); });
                buttons.append(button);
            }
            m_list->setButtons(buttons);
        },
        {}, m_flow);
}

void NonPrintableProductListPage::openProduct(const QList<OrderItem> &items)
{
    // A click during a reading is ignored, as the buttons are about to be replaced.
    if (isLoading())
        return;
    // Read again when the list closes or gives way to the product item page.
    openOnTop(Routes::orderItemsListPage, QVariant::fromValue(items), [this](const QVariant &) { load(); });
}
