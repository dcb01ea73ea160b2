#pragma once

#include "core/workflow/operation_entity.h"
#include "core/workflow/product_item_flow.h"
#include "ui/shell/base_scaffold.h"

#include <QList>
#include <QString>

#include <memory>

class PaperTrailClient;
class PreviewImage;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QSpinBox;

/// One lot of finished pieces becomes a product box or components here. The operator scans the label
/// of the box the pieces go into: a label in use adds a phantom box to that physical box, a tag makes
/// a new box of the tag's type (asking first when it is not the type the lot wants). The new box or
/// first component then takes this page's place on its single operation page.
class ProductItemPage : public BaseScaffold
{
    Q_OBJECT
public:
    ProductItemPage(const PageContext &context, std::shared_ptr<ProductItemFlow> flow, QNetworkAccessManager &previews,
                    PaperTrailClient &log, ProductItemFlow::Request request, QWidget *parent = nullptr);

    const ProductItem &lot() const { return m_lot; }
    /// The number of pieces the new box will hold.
    int quantity() const { return m_quantity; }
    bool showsFront() const { return m_showFront; }

private:
    void scanBox();
    void labelChecked(const QString &code, const QList<ProductBox> &boxes);
    void askAddToPhantomBox(const QList<ProductBox> &boxes);
    void tagFetched(const Tag &tag);
    void askWrongBoxType(const Tag &tag);
    void createBox(const QString &barcode, const QString &boxType);
    /// The box was not made, or its answer was lost: the scan button tries again (and finds a box
    /// that was made).
    void creationFailed(const QString &text);
    void boxCreated(const ProductItemFlow::CreatedBox &created);
    void createComponents();
    void openInstead(const OperationEntity &entity);
    void showPreview();

    std::shared_ptr<ProductItemFlow> m_flow;
    PaperTrailClient &m_log;
    ProductItem m_lot;
    QString m_tableName;
    int m_quantity;
    bool m_showFront = true;
    PreviewImage *m_preview;
};
