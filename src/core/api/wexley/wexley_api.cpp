/*
 * Talks to the identity service in two ways. Application codes are generated and confirmed with
 * JSON bodies and the Wexley authorization headers. Tokens are requested with form bodies and
 * headers without authorization; the login and the impersonation variant differ only in their form
 * fields and both end in fetchToken. The answers differ too: a code comes back as text, a
 * confirmation as the raw body, and a token as a parsed WexleyToken.
 */
#include "core/api/wexley/wexley_api.h"

#include "core/data/json_reader.h"
#include "core/network/rest_client.h"
#include "core/network/unauthorised_exception.h"

namespace {
// Serves both the status check and the parser in fetchToken, so login and impersonation failures
// read alike.
const QString kTokenFailure = QStringLiteral("Cannot fetch Wexley token");
}

// The content type has to match the body fetchToken posts, which UrlBuilder::formEncode writes as
// a form and not as JSON.
HttpHeaders WexleyApi::createTokenHeaders() const
{
    return {
        {"Accept", "*/*"},
        {"X-Client-Name", restClient().clientName().toUtf8()},
        {"Content-Type", "application/x-www-form-urlencoded"},
    };
}

QCoro::Task<QString> WexleyApi::fetchApplicationCode(QString appId, QString category, QString requestId)
{
    const QString context = QStringLiteral("Failed to generate a appcode");
    ordered_json body{{"appId", toJsonText(appId)}, {"location", toJsonText(location())},
                      {"category", toJsonText(category)}};
    // An empty requestId leaves the key out of the body instead of sending an empty text.
    if (!requestId.isEmpty())
        body["requestId"] = toJsonText(requestId);

    const HttpResponse response = co_await restClient().post(endpoint(QStringLiteral("/api/appcode/generate")),
                                                            bodyText(body), createWexleyAuthNetworkHeaders());
    // The body is read before the status: the service reports its own status inside it.
    jsonBody(response, context);
    // An HTTP status other than 200 or 201 does not settle the outcome. With HTTP 500 and
    // "statusCode": "200" in the body, the method goes on to read the code; with "404" it calls
    // errorHandler; with "abc" the number check fails the answer.
    if (response.statusCode != 200 && response.statusCode != 201) {
        const int reportedStatus = parseAnswer(response, context, [](const ordered_json &answer) {
            const JsonReader reader(answer, "application code answer");
            const QString statusText = reader.requiredText("statusCode");
            bool isNumber = false;
            const int status = statusText.toInt(&isNumber);
            if (!isNumber)
                reader.fail("statusCode", QStringLiteral("is not a number: \"%1\"").arg(statusText));
            return status;
        });
        if (reportedStatus != 200)
            errorHandler(response, context);
    }
    // Expects {"result": {"code": ...}}. A string code is returned as it is, any other JSON value
    // as its JSON text, so the number 4821 becomes "4821".
    co_return parseAnswer(response, context, [](const ordered_json &answer) {
        const JsonReader reader(answer, "application code answer");
        const JsonReader result(reader.requiredObject("result"), "application code result");
        const ordered_json *code = result.find("code");
        if (!code)
            result.fail("code", QStringLiteral("missing"));
        return code->is_string() ? jsonText(*code) : QString::fromStdString(code->dump());
    });
}

QCoro::Task<QString> WexleyApi::authenticateWithApplicationCode(QString code)
{
    const QString context = QStringLiteral("Cannot authenticate with code");
    const ordered_json body{{"code", toJsonText(code)}};
    const HttpResponse response = co_await restClient().post(endpoint(QStringLiteral("/api/appcode/authenticate")),
                                                            bodyText(body), createWexleyAuthNetworkHeaders());
    // The status is checked before the body is parsed, unlike in fetchApplicationCode, because a
    // refusal of the code arrives inside a 200 answer.
    expectStatus(response, 200, context);
    // "success" must be present as a boolean. The description is read only for a refusal, so an
    // accepted answer cannot fail over it.
    const auto [success, description] = parseAnswer(response, context, [](const ordered_json &json) {
        const JsonReader reader(json, "authentication answer");
        const bool accepted = reader.requiredBool("success");
        return std::pair{accepted, accepted ? QString() : reader.optionalText("description")};
    });
    // The status check has already passed here, so this flag alone keeps a refused code from being
    // returned as a confirmation.
    if (!success)
        throw UnauthorisedException(QStringLiteral("Cannot authenticate: ") + description);
    co_return QString::fromUtf8(response.body);
}

// Sends the password grant: the client's own credentials together with those of the user who logs
// in.
QCoro::Task<WexleyToken> WexleyApi::fetchTokenByLogin(QString username, QString password, QString clientId,
                                                      QString clientSecret)
{
    QueryMap form;
    form.append({QStringLiteral("grant_type"), QStringLiteral("password")});
    form.append({QStringLiteral("client_id"), clientId});
    form.append({QStringLiteral("client_secret"), clientSecret});
    form.append({QStringLiteral("username"), username});
    form.append({QStringLiteral("password"), password});
    co_return co_await fetchToken(form);
}

// Sends the client_credentials grant: no user name or password, only the client's credentials and
// the identity to act as.
QCoro::Task<WexleyToken> WexleyApi::fetchTokenByImpersonating(QString clientId, QString clientSecret,
                                                              QString impersonate)
{
    QueryMap form;
    form.append({QStringLiteral("grant_type"), QStringLiteral("client_credentials")});
    form.append({QStringLiteral("client_id"), clientId});
    form.append({QStringLiteral("client_secret"), clientSecret});
    form.append({QStringLiteral("impersonate"), impersonate});
    co_return co_await fetchToken(form);
}

// Common end of both token requests. A 200 answer must also parse as a WexleyToken, which includes
// reading the claims inside the access token, so an unreadable payload fails the request even
// though the service granted it.
QCoro::Task<WexleyToken> WexleyApi::fetchToken(QueryMap form)
{
    const HttpResponse response = co_await restClient().post(endpoint(QStringLiteral("/oauth2/token")),
                                                            UrlBuilder::formEncode(form), createTokenHeaders());
    expectStatus(response, 200, kTokenFailure);
    co_return co_await parseRecordAnswer<WexleyToken>(response, kTokenFailure);
}
