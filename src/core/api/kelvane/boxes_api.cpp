/*
 * Fetches the box list for the configured location with an authenticated GET, checking for status
 * 200 before the body is parsed into Box records.
 */
#include "core/api/kelvane/boxes_api.h"

#include "core/network/rest_client.h"

QCoro::Task<QList<Box>> BoxesApi::fetchBoxes()
{
    const QString context = QStringLiteral("Cannot fetch boxes");
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/v1/") + segment(location()) + QStringLiteral("/boxes")),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseListAnswer<Box>(response, context);
}
