#pragma once

#include "core/network/base_network_api.h"

#include <qcoro/qcorotask.h>

/// A label printer's print endpoint: its base URL is the chosen printer's service address.
class LprPrinterApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    /// Posts the label text to the base URL as it is (one byte per character, the low 8 bits, the
    /// same bytes the label was made of), without headers; answers the service's body text.
    QCoro::Task<QString> printLabel(QString label);
};
