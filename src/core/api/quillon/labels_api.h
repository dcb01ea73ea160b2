#pragma once

#include "core/network/base_network_api.h"

#include <qcoro/qcorotask.h>

/// Ready-made labels the order-management server renders (ZPL).
class LabelsApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    /// The packing-list label of a ship box; every decoded byte becomes the character of the same
    /// code (ISO 8859-1), so the label reaches the printer byte for byte.
    QCoro::Task<QString> fetchShipBoxLabel(QString barcode);
};
