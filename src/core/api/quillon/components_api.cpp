/*
 * Reads components and asks the server to move one through a transition. The three methods follow
 * the same path: build the context text, await the request, check for status 200, parse the
 * answer.
 */
#include "core/api/quillon/components_api.h"

#include "core/api/quillon/transition_body.h"
#include "core/network/rest_client.h"

QCoro::Task<Component> ComponentsApi::fetchComponent(QString barcode)
{
    const QString context = QStringLiteral("Cannot fetch component ") + barcode;
    const HttpResponse response = co_await restClient().get(endpoint(QStringLiteral("/api/components/") + segment(barcode)),
                                                           createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<Component>(response, context);
}

// The query is taken by value, so it lives in the coroutine frame and stays valid while the
// request is suspended.
QCoro::Task<QList<Component>> ComponentsApi::searchComponents(QueryMap query)
{
    const QString context = QStringLiteral("Cannot fetch components");
    const HttpResponse response = co_await restClient().get(endpoint(QStringLiteral("/api/components"), query),
                                                           createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseListAnswer<Component>(response, context);
}

// The entity id selects the component in the path, and the transition itself also supplies the
// body and the failure text. The returned component comes from the server's answer; no local
// object is changed.
QCoro::Task<Component> ComponentsApi::requestTransition(Transition transition)
{
    const QString context = transitionFailureText(transition);
    const HttpResponse response = co_await restClient().post(
        endpoint(QStringLiteral("/api/components/") + segment(transition.entityId) + QStringLiteral("/transition")),
        transitionBody(transition), createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<Component>(response, context);
}
