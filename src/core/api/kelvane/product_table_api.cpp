/*
 * Reads tables and takes items off them at the configured location. Single-table calls require
 * status 200 and parse one record, while the listing also copes with there being no tables.
 * Removal answers a table parsed from the response to its own POST, so no second fetch is made.
 */
#include "core/api/kelvane/product_table_api.h"

#include "core/network/rest_client.h"

QCoro::Task<ProductTable> ProductTableApi::fetchProductTable(QString name)
{
    const QString context = QStringLiteral("Cannot fetch product table ") + name;
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/v1/") + segment(location()) + QStringLiteral("/table/") + segment(name)),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<ProductTable>(response, context);
}

QCoro::Task<QList<ProductTable>> ProductTableApi::fetchProductTables()
{
    const QString context = QStringLiteral("Cannot fetch product tables");
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/v1/") + segment(location()) + QStringLiteral("/tables")),
        createWexleyAuthNetworkHeaders());
    // Unlike the single-table calls, 404 is let through here; other codes besides 200 go to
    // errorHandler.
    if (response.statusCode != 200 && response.statusCode != 404)
        errorHandler(response, context);
    // An empty body holds no JSON to parse, so it is answered before the parser is reached.
    if (response.body.isEmpty())
        co_return QList<ProductTable>();
    co_return co_await parseListAnswer<ProductTable>(response, context);
}

QCoro::Task<ProductTable> ProductTableApi::removeProductTable(QString tableName, QStringList itemsIds)
{
    // Starting from an explicit array keeps an empty id list as [] instead of null.
    ordered_json ids = ordered_json::array();
    for (const QString &id : itemsIds)
        ids.push_back(toJsonText(id));
    // The nested braces make an object: ids "a" and "b" give {"itemsIds":["a","b"]}.
    const ordered_json body{{"itemsIds", ids}};

    const QString context = QStringLiteral("Cannot remove [") + itemsIds.join(QStringLiteral(", "))
        + QStringLiteral("] product items to ") + tableName;
    const HttpResponse response = co_await restClient().post(endpoint(QStringLiteral("/api/v1/") + segment(location())
                                                                     + QStringLiteral("/table/") + segment(tableName)
                                                                     + QStringLiteral("/remove")),
                                                            bodyText(body), createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<ProductTable>(response, context);
}
