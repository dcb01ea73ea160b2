/*
 * Reads machines and baskets through authenticated GETs whose paths start with the configured
 * location. Both methods await the response, pass it through the status check for 200 and only
 * then parse it, as a list or as a single record.
 */
#include "core/api/dravo/dravo_api.h"

#include "core/network/rest_client.h"

QCoro::Task<QList<Machine>> DravoApi::fetchMachines()
{
    const QString context = QStringLiteral("Cannot fetch machines");
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/v1/") + segment(location()) + QStringLiteral("/machines")),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseListAnswer<Machine>(response, context);
}

QCoro::Task<Basket> DravoApi::fetchBasketByOuterId(QString id)
{
    const QString context = QStringLiteral("Cannot fetch basket by outer id ") + id;
    const HttpResponse response = co_await restClient().get(endpoint(QStringLiteral("/api/v1/") + segment(location())
                                                                    + QStringLiteral("/basket/jobouterid/") + segment(id)),
                                                           createWexleyAuthNetworkHeaders());
    // The same context goes to the status check and the parser, so the requested id is at hand for
    // either.
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<Basket>(response, context);
}
