/*
 * Fetches the list of label printers with an authenticated GET; the path carries no location, and
 * the status must be 200 before parsing.
 */
#include "core/api/quillon/label_printer_info_api.h"

#include "core/network/rest_client.h"

QCoro::Task<QList<LabelPrinterInfo>> LabelPrinterInfoApi::fetchLabelPrintersInfo()
{
    const QString context = QStringLiteral("Cannot fetch label printers info");
    const HttpResponse response =
        co_await restClient().get(endpoint(QStringLiteral("/api/printers")), createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseListAnswer<LabelPrinterInfo>(response, context);
}
