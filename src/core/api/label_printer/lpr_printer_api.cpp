/*
 * Sends a label to the base URL itself, with no path added, then checks for status 200 and decodes
 * the reply as UTF-8.
 */
#include "core/api/label_printer/lpr_printer_api.h"

#include "core/network/rest_client.h"
#include "core/printing/label_bytes.h"

QCoro::Task<QString> LprPrinterApi::printLabel(QString label)
{
    const QString context = QStringLiteral("Cannot sent label to printer: ") + baseUrl();
    const HttpResponse response = co_await restClient().post(QUrl(baseUrl()), labelBytes(label));
    expectStatus(response, 200, context);
    co_return QString::fromUtf8(response.body);
}
