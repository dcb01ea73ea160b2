#pragma once

#include "core/data/product_box.h"
#include "core/data/transition.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <qcoro/qcorotask.h>

/// Product boxes of the site's order-management server.
class ProductBoxesApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<ProductBox> fetchProductBox(QString barcode);
    QCoro::Task<QList<ProductBox>> searchProductBoxes(QueryMap query);
    QCoro::Task<ProductBox> requestTransition(Transition transition);
    /// Changes only what is set: a box type, a quantity other than 0, a new barcode (`newId`).
    QCoro::Task<ProductBox> updateProductBox(QString barcode, QString newId = {}, QString productBoxType = {},
                                             int quantity = 0);
};
