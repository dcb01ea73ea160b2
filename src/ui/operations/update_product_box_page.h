#pragma once

#include "core/data/order_item.h"
#include "core/data/product_box.h"
#include "core/data/tag.h"
#include "core/workflow/update_product_box_flow.h"
#include "ui/shell/base_scaffold.h"

#include <QVariant>

#include <memory>

class PreviewImage;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QSpinBox;
class QuantityStepper;

/// Corrects the number of pieces in one product box and moves it into another physical box (the
/// tag scanned for it gives the new barcode and box type). Leaving hands the box as it is now back.
class UpdateProductBoxPage : public BaseScaffold
{
    Q_OBJECT
public:
    UpdateProductBoxPage(const PageContext &context, std::shared_ptr<UpdateProductBoxFlow> flow,
                         QNetworkAccessManager &previews, ProductBox box, QWidget *parent = nullptr);

    const ProductBox &box() const { return m_box; }
    int chosenQuantity() const { return m_quantity; }
    bool showsFront() const { return m_showFront; }

private:
    void loadOrderItem();
    void updateQuantity();
    void changeBox();
    void confirmNewBox(const Tag &tag);
    void showQuantityChanged(const ProductBox &box);

    void refresh();
    void showPreview();

    std::shared_ptr<UpdateProductBoxFlow> m_flow;
    ProductBox m_box;
    OrderItem m_orderItem;
    int m_quantity;
    bool m_showFront = true;
    PreviewImage *m_preview;
    QLabel *m_orderLine;
    QLabel *m_quantityLabel;
    QuantityStepper *m_quantityStepper;
    QSpinBox *m_quantityBox;
    QPushButton *m_updateQuantity;
    QLabel *m_boxTypeLine;
    QPushButton *m_changeBox;
};
