/*
 * Requests the shipments and labels of one order and tracking number from the print-provider
 * service. The numeric overload only turns the order into decimal text and awaits the text
 * overload, so the request and its checks exist once.
 */
#include "core/api/sableway/print_provider_api.h"

#include "core/network/rest_client.h"

QCoro::Task<QList<ShipmentResponse>> PrintProviderApi::fetchShippingLabel(QString order, QString trackingNumber)
{
    const QString context =
        QStringLiteral("Cannot fetch shipping label with ") + trackingNumber + QStringLiteral(" for ") + order;
    const HttpResponse response = co_await restClient().get(endpoint(QStringLiteral("/api/v1/shipping/order/") + segment(order)
                                                                    + QStringLiteral("/labels/") + segment(trackingNumber)),
                                                           createSablewayAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseListAnswer<ShipmentResponse>(response, context);
}

QCoro::Task<QList<ShipmentResponse>> PrintProviderApi::fetchShippingLabel(qint64 order, QString trackingNumber)
{
    // QString::number is what selects the text overload; passing the qint64 on would call this
    // method again without end.
    co_return co_await fetchShippingLabel(QString::number(order), std::move(trackingNumber));
}
