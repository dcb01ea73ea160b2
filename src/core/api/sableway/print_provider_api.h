#pragma once

#include "core/data/shipment_response.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <qcoro/qcorotask.h>

/// The print-provider service; requests carry the location's client name and API key.
class PrintProviderApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    /// One shipment per package of the order, each with its label.
    QCoro::Task<QList<ShipmentResponse>> fetchShippingLabel(QString order, QString trackingNumber);
    QCoro::Task<QList<ShipmentResponse>> fetchShippingLabel(qint64 order, QString trackingNumber);
};
