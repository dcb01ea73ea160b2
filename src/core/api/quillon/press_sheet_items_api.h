#pragma once

#include "core/data/component.h"
#include "core/data/press_sheet.h"
#include "core/data/product_box.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <qcoro/qcorotask.h>

/// Positions of press sheets, and the boxes and components made from them.
class PressSheetItemsApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    /// The same sheet with its `items` replaced by the positions the server lists for it.
    QCoro::Task<PressSheet> fillPressSheetWithItems(PressSheet pressSheet);
    /// Boxes the given positions; barcode, box type and quantity are sent only when set.
    QCoro::Task<ProductBox> createProductBox(qint64 pressSheetId, QList<int> positions, QString barcode = {},
                                             QString boxType = {}, int quantity = 0);
    QCoro::Task<QList<Component>> createComponents(qint64 pressSheetId, int position);
};
