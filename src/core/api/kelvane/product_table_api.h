#pragma once

#include "core/data/product_table.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <QStringList>
#include <qcoro/qcorotask.h>

/// Packer tables of the cutting-table service.
class ProductTableApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<ProductTable> fetchProductTable(QString name);
    /// Every packer table; a 404 or an empty body means there are none.
    QCoro::Task<QList<ProductTable>> fetchProductTables();
    /// Takes boxed items (by ProductItem id) off a table; answers what remains on it.
    QCoro::Task<ProductTable> removeProductTable(QString tableName, QStringList itemsIds);
};
