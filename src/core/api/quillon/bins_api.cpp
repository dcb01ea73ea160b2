/*
 * Reads bins one at a time, by query, or in full. The full read is a loop over the query search,
 * so it shares that method's URL, headers and status check.
 */
#include "core/api/quillon/bins_api.h"

#include "core/network/rest_client.h"

QCoro::Task<Bin> BinsApi::fetchBin(QString bin)
{
    const QString context = QStringLiteral("Cannot fetch bin ") + bin;
    const HttpResponse response = co_await restClient().get(endpoint(QStringLiteral("/api/bins/") + segment(bin)),
                                                           createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<Bin>(response, context);
}

QCoro::Task<QList<Bin>> BinsApi::searchBins(QueryMap query)
{
    const QString context = QStringLiteral("Cannot search bins");
    const HttpResponse response = co_await restClient().get(endpoint(QStringLiteral("/api/bins"), query),
                                                           createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseListAnswer<Bin>(response, context);
}

QCoro::Task<QList<Bin>> BinsApi::searchAllBins()
{
    QList<Bin> all;
    // Pages are awaited one after another, which keeps their order. The loop has no other exit
    // than an empty page: 250 bins take four requests, returning 100, 100, 50 and 0.
    for (int page = 1;; ++page) {
        QueryMap query;
        query.append({QStringLiteral("page"), QString::number(page)});
        query.append({QStringLiteral("per_page"), QStringLiteral("100")});
        const QList<Bin> bins = co_await searchBins(query);
        if (bins.isEmpty())
            co_return all;
        all += bins;
    }
}
