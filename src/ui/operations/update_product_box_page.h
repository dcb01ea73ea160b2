#pragma once

#include "core/data/order_item.h"
#include "core/data/product_box.h"
#include "ui/shell/page.h"

#include <QVariant>
#include <qcoro/qcorotask.h>

class PreviewImage;
class QLabel;
class QPushButton;
class QSpinBox;

/// Corrects the number of pieces in one product box and moves it into another physical box (the
/// tag scanned for it gives the new barcode and box type). Leaving hands the box as it is now back.
class UpdateProductBoxPage : public Page
{
    Q_OBJECT
public:
    explicit UpdateProductBoxPage(ProductBox box, QWidget *parent = nullptr);
    /// Throws std::invalid_argument when the argument holds no product box.
    static UpdateProductBoxPage *fromRouteArgument(const QVariant &argument);

    const ProductBox &box() const { return m_box; }
    int chosenQuantity() const { return m_quantity; }
    bool showsFront() const { return m_showFront; }

private:
    QCoro::Task<void> loadOrderItem();
    QCoro::Task<void> updateQuantity();
    QCoro::Task<void> changeBox();

    void refresh();
    void showPreview();

    ProductBox m_box;
    OrderItem m_orderItem;
    int m_quantity;
    bool m_orderItemLoaded = false;
    bool m_showFront = true;
    PreviewImage *m_preview;
    QLabel *m_orderLine;
    QLabel *m_quantityLabel;
    QSpinBox *m_quantityBox;
    QPushButton *m_updateQuantity;
    QLabel *m_boxTypeLine;
    QPushButton *m_changeBox;
};
