#pragma once

#include "core/data/basket.h"
#include "core/data/machine.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <qcoro/qcorotask.h>

/// The press-basket service; its paths carry the location.
class DravoApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<QList<Machine>> fetchMachines();
    /// The basket whose job has this outer id (a press sheet id).
    QCoro::Task<Basket> fetchBasketByOuterId(QString id);
};
