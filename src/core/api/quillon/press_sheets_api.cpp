/*
 * Fetches press sheets by id and requests transitions on them, checking for status 200 before
 * parsing the sheet in the answer.
 */
#include "core/api/quillon/press_sheets_api.h"

#include "core/api/quillon/transition_body.h"
#include "core/network/rest_client.h"

QCoro::Task<PressSheet> PressSheetsApi::fetchPressSheet(QString id)
{
    const QString context = QStringLiteral("Cannot fetch press sheet ") + id;
    const HttpResponse response = co_await restClient().get(endpoint(QStringLiteral("/api/press-sheets/") + segment(id)),
                                                           createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<PressSheet>(response, context);
}

// Turns the number into decimal text and delegates, so 42 and "42" lead to the same request and
// the same failure text.
QCoro::Task<PressSheet> PressSheetsApi::fetchPressSheet(qint64 id)
{
    co_return co_await fetchPressSheet(QString::number(id));
}

// The result is a new PressSheet parsed from the response; a sheet the caller already holds stays
// as it was and must be replaced by hand.
QCoro::Task<PressSheet> PressSheetsApi::requestTransition(Transition transition)
{
    const QString context = transitionFailureText(transition);
    const HttpResponse response = co_await restClient().post(
        endpoint(QStringLiteral("/api/press-sheets/") + segment(transition.entityId) + QStringLiteral("/transition")),
        transitionBody(transition), createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<PressSheet>(response, context);
}
