#pragma once

#include "core/workflow/phantom_box_flow.h"
#include "ui/shell/base_scaffold.h"

#include <QList>

#include <memory>

class ButtonList;
class QNetworkAccessManager;
class QPushButton;

/// The product boxes that make up one physical box, each with its order item's picture, quantity,
/// current step and expiry. Scanning further boxes ("Add Product Box") moves them into this physical
/// box under its next phantom numbers; a tap opens a box on its single operation page.
class PhantomBoxPage : public BaseScaffold
{
    Q_OBJECT
public:
    PhantomBoxPage(const PageContext &context, std::shared_ptr<PhantomBoxFlow> flow, QNetworkAccessManager &previews,
                   QList<ProductBox> boxes, QWidget *parent = nullptr);

    const QList<ProductBox> &boxes() const { return m_boxes; }
    /// One button per box, in the list's order.
    QList<QPushButton *> boxButtons() const;

private:
    void load();
    void showBoxes();
    QPushButton *boxButton(qsizetype index);
    void addProductBox();
    void moveIn(const QString &code, const QList<ProductBox> &moving);
    void openBox(qsizetype index);

    std::shared_ptr<PhantomBoxFlow> m_flow;
    QNetworkAccessManager &m_previews;
    QList<ProductBox> m_boxes;
    QList<std::optional<OrderItem>> m_orderItems;
    ButtonList *m_list;
};
