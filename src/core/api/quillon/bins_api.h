#pragma once

#include "core/data/bin.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <qcoro/qcorotask.h>

/// Storage bins of the site's order-management server.
class BinsApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<Bin> fetchBin(QString bin);
    QCoro::Task<QList<Bin>> searchBins(QueryMap query);
    /// Every bin: pages 1, 2, 3 ... of 100 bins, stopping at the first empty page, in page order.
    QCoro::Task<QList<Bin>> searchAllBins();
};
