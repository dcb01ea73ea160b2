#pragma once

#include "core/data/ship_group.h"
#include "core/data/transition.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

/// Ship groups (shipments under construction) of the site's order-management server.
class ShipGroupsApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    /// `barcode` is whatever code identifies the group to the server (a scanned code, a box barcode, an id).
    QCoro::Task<ShipGroup> fetchShipGroup(QString barcode);
    QCoro::Task<QList<ShipGroup>> findShipGroups(QueryMap query);
    QCoro::Task<ShipGroup> requestTransition(Transition transition);
    /// Changes only what is set: non-empty texts, a weight above 0, a non-empty list of box barcodes.
    QCoro::Task<ShipGroup> updateShipGroup(QString id, QString boxBarcode = {}, QString productBoxType = {},
                                           std::optional<QStringList> productBoxesBarcodeList = std::nullopt,
                                           QString trackingNumber = {}, double weight = 0);
    /// Success is 200 here, not 201.
    QCoro::Task<ShipGroup> createShipGroup(QStringList productBoxBarcodes, QString boxBarcode = {},
                                           QString productBoxType = {});
};
