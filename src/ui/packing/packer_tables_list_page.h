#pragma once

#include "core/workflow/packer_table_flow.h"
#include "ui/shell/base_scaffold.h"

#include <QList>

#include <memory>

class ButtonList;
class QPushButton;

/// The packer tables of the cutting-table service, one button each; a table opens its page and the
/// tables are read again when that page closes.
class PackerTablesListPage : public BaseScaffold
{
    Q_OBJECT
public:
    PackerTablesListPage(const PageContext &context, std::shared_ptr<PackerTableFlow> flow, QWidget *parent = nullptr);

    const QList<ProductTable> &tables() const { return m_tables; }
    QList<QPushButton *> tableButtons() const;

private:
    void load();
    void openTable(const ProductTable &table);

    std::shared_ptr<PackerTableFlow> m_flow;
    QList<ProductTable> m_tables;
    ButtonList *m_list;
};
