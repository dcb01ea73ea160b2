/*
 * Lists the order items of one product, each as a button with its number, quantity and expiry. The
 * items arrive complete as the argument and nothing is fetched. A click turns the item into
 * request text for the product item page.
 */
#include "ui/inventory/order_items_list_page.h"

#include "core/data/iso_date_time.h"
#include "core/workflow/inventory_flow.h"
#include "core/workflow/product_item_flow.h"
#include "ui/shell/button_list.h"
#include "ui/shell/content_button.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

// The title is the first item's product name, or empty without items. Base classes are initialised
// before members, so the name is read before m_items takes the list over by move.
OrderItemsListPage::OrderItemsListPage(const PageContext &context, QList<OrderItem> items, QWidget *parent)
    : BaseScaffold(context, items.isEmpty() ? QString() : items.first().product.name, parent)
    , m_items(std::move(items))
    , m_list(new ButtonList)
{
    setObjectName(QStringLiteral("orderItemsListPage"));
    contentLayout()->addWidget(m_list, 1);
    // Taken once, so all rows are judged against the same moment; an item that expires while the
    // page is open keeps its mark.
    const QDateTime now = QDateTime::currentDateTime();
    QList<QPushButton *> buttons;
    for (const OrderItem &item : std::as_const(m_items)) {
        auto *button = new ContentButton;
        button->setObjectName(QStringLiteral("orderItemButton"));
        button->setFocusPolicy(Qt::NoFocus);
        // Made once for both the visible lines and the accessible name. Order 12 with item number
        // 3 reads "12-3".
        const QStringList lines{
            QStringLiteral("%1-%2").arg(QString::number(item.order), QString::number(item.number)),
            QStringLiteral("QTY: ") + QString::number(item.quantity),
            expiryLine(item.expiresAt)};
        button->addLine(lines.at(0), "orderItemNumber");
        button->addLine(lines.at(1), "orderItemQuantity");
        // The stylesheet shows an expired item's line in red, any other in green.
        button->addLine(lines.at(2), "orderItemExpiry")->setProperty("expired", item.expiresAt < now);
        button->setAccessibleName(lines.join(QLatin1Char('\n')));
        connect(button, &QPushButton::clicked, this, [this, item] { boxItem(item); });
        buttons.append(button);
    }
    m_list->setButtons(buttons);
}

QList<QPushButton *> OrderItemsListPage::itemButtons() const
{
    return m_list->buttons();
}

void OrderItemsListPage::boxItem(const OrderItem &item)
{
    // The product item page takes this page's place.
    replaceBy(Routes::packerItemInfoPage,
              ProductItemFlow::requestText(InventoryFlow::productItemFor(item), QString()));
}
