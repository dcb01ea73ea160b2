#pragma once

#include "core/data/label_printer_info.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <qcoro/qcorotask.h>

/// The label printers registered for the site.
class LabelPrinterInfoApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<QList<LabelPrinterInfo>> fetchLabelPrintersInfo();
};
