#pragma once

#include "core/data/box.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <qcoro/qcorotask.h>

/// Box types of the cutting-table service.
class BoxesApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<QList<Box>> fetchBoxes();
};
