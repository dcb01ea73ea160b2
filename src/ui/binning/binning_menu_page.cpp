/*
 * Builds the menu from a small table, one button per row, and a click pushes the row's route with
 * its argument. A new entry needs only a new row.
 */
#include "ui/binning/binning_menu_page.h"

#include "ui/shell/route_names.h"
#include "ui/shell/navigator.h"

#include <QPushButton>
#include <QVBoxLayout>

BinningMenuPage::BinningMenuPage(const PageContext &context, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Binning"), parent)
{
    setObjectName(QStringLiteral("binningMenuPage"));
    struct Entry {
        QString text;
        QString route;
        QVariant argument;
    };
    // The argument's type belongs to the route: the first one is handed a std::optional<bool>, the
    // other two an empty QVariant.
    const QList<Entry> entries{
        {QStringLiteral("Shipping Boxes In Bins"), Routes::shipGroupsListPage, routeArgument(std::optional<bool>(true))},
        {QStringLiteral("Bins"), Routes::aisleListPage, {}},
        {QStringLiteral("Inventory"), Routes::nonPrintableProductListPage, {}},
    };
    for (const Entry &entry : entries) {
        auto *button = new QPushButton(entry.text);
        button->setObjectName(QStringLiteral("binningMenuButton"));
        button->setFocusPolicy(Qt::NoFocus);
        // The entry is captured by value because the table is gone once the constructor returns.
        connect(button, &QPushButton::clicked, this, [this, entry] {
            [[maybe_unused]] auto opening = navigator().push(entry.route, entry.argument);
        });
        contentLayout()->addWidget(button);
    }
    contentLayout()->addStretch(1);
}
