/*
 * Shows one button for each packer table the flow returns and opens the page of the table that is
 * tapped. The constructor starts the first load, and a closing table page starts the next. Each
 * load replaces both the kept tables and the buttons, so the list is rebuilt from fresh data
 * instead of being patched.
 */
#include "ui/packing/packer_tables_list_page.h"

#include "ui/shell/button_list.h"
#include "ui/shell/navigator.h"

#include <QPushButton>

PackerTablesListPage::PackerTablesListPage(const PageContext &context, std::shared_ptr<PackerTableFlow> flow,
                                           QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Tables"), parent)
    , m_flow(std::move(flow))
    , m_list(new ButtonList)
{
    setObjectName(QStringLiteral("packerTablesListPage"));
    contentLayout()->addWidget(m_list, 1);
    load();
}

QList<QPushButton *> PackerTablesListPage::tableButtons() const
{
    return m_list->buttons();
}

void PackerTablesListPage::load()
{
    runFlow(
        m_flow->fetchTables(),
        [this](const QList<ProductTable> &tables) {
            m_tables = tables;
            QList<QPushButton *> buttons;
            for (const ProductTable &table : tables) {
                auto *button = new QPushButton(table.name);
                button->setObjectName(QStringLiteral("tableButton"));
                button->setMinimumHeight(96);
                button->setFocusPolicy(Qt::NoFocus);
                // The lambda holds its own copy of the table, so a click does not depend on
                // m_tables, which the next load replaces.
                connect(button, &QPushButton::clicked, this, [this, table] { openTable(table); });
                buttons.append(button);
            }
            m_list->setButtons(buttons);
        },
        {}, m_flow);
}

void PackerTablesListPage::openTable(const ProductTable &table)
{
    if (isLoading())
        return;
    // Lots were boxed or removed up there, or the table is gone.
    openOnTop(Routes::packerTableInfoPage, QVariant::fromValue(table), [this](const QVariant &) { load(); });
}
