#pragma once

#include "core/workflow/packer_table_flow.h"
#include "ui/shell/base_scaffold.h"

#include <QList>
#include <QSet>

#include <memory>

class PaperTrailClient;
class QFrame;
class QNetworkAccessManager;
class QPushButton;
class QVBoxLayout;

/// One packer table: its lots grouped by order on coloured cards, brought into line with what each
/// order item still needs (lots of finished order items are taken off the table). A lot opens the
/// product item page; an order's lots go into one physical box of phantom boxes under a scanned tag.
class PackerTableInfoPage : public BaseScaffold
{
    Q_OBJECT
public:
    PackerTableInfoPage(const PageContext &context, std::shared_ptr<PackerTableFlow> flow,
                        QNetworkAccessManager &previews, PaperTrailClient &log, ProductTable table,
                        QWidget *parent = nullptr);

    const ProductTable &table() const { return m_table; }
    const QList<QList<ProductItem>> &groups() const { return m_groups.groups; }
    /// One card per order group, in display order.
    QList<QFrame *> cards() const { return m_cards; }

private:
    void prepare();
    void reload();
    void showGroups();
    QFrame *card(const QList<ProductItem> &group);
    void lotClicked(const ProductItem &lot);
    /// Asks, then takes a lot that cannot be read off the table.
    void removeUnreadable(const QString &id);
    void putInPhantomBox(const QList<ProductItem> &lots);

    std::shared_ptr<PackerTableFlow> m_flow;
    QNetworkAccessManager &m_previews;
    PaperTrailClient &m_log;
    ProductTable m_table;
    PackerTableFlow::Groups m_groups;
    QList<OrderItem> m_orderItems;
    /// Unreadable lots the remote log has heard of from this page.
    QSet<QString> m_reportedUnreadable;
    QVBoxLayout *m_column;
    QList<QFrame *> m_cards;
};
