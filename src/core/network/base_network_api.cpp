/*
 * Gives the service APIs their shared request and answer handling. `init` supplies the base URL
 * that `endpoint` builds on, and the header methods take the client's name and token. On the way
 * back, `expectStatus` lets the expected status through and sends any other to `errorHandler`,
 * which throws the matching exception; `jsonBody` then reads the body without looking at the
 * status, so the status check belongs before it.
 */
#include "core/network/base_network_api.h"

#include "core/data/json_parse_error.h"
#include "core/network/bad_request_exception.h"
#include "core/network/conflict_exception.h"
#include "core/network/fetch_data_exception.h"
#include "core/network/rest_client.h"
#include "core/network/unauthorised_exception.h"

// Only a reference is kept, so the client must outlive this object.
BaseNetworkApi::BaseNetworkApi(RestClient &restClient)
    : m_restClient(restClient)
{
}

BaseNetworkApi::~BaseNetworkApi() = default;

void BaseNetworkApi::init(const QString &baseUrl, const QString &location)
{
    m_baseUrl = baseUrl;
    m_location = location;
}

// The token is read on each call, so headers built earlier keep the token of their time.
HttpHeaders BaseNetworkApi::createWexleyAuthNetworkHeaders() const
{
    return {
        {"Accept", "*/*"},
        {"X-Client-Name", m_restClient.clientName().toUtf8()},
        {"Authorization", "Bearer " + m_restClient.accessToken().toUtf8()},
        {"Content-Type", "application/json"},
    };
}

HttpHeaders BaseNetworkApi::createSablewayAuthNetworkHeaders() const
{
    return {
        {"X-Sableway-Client", m_restClient.clientName().toUtf8()},
        {"X-Sableway-ApiKey", m_restClient.accessToken().toUtf8()},
        {"Content-Type", "application/json"},
    };
}

// With context "Save", status 409 "Conflict" and a body of
// {"message":"Locked","errors":[{"code":"E1"},{"code":"E2"}]}, the result is "Save: 409 Conflict:
// Locked, E1, E2". If the second code were a number, the text would end after "E1".
QString BaseNetworkApi::errorMessage(const HttpResponse &response, const QString &context)
{
    QString message = context;
    if (!message.isEmpty())
        message += QStringLiteral(": ");
    message += QString::number(response.statusCode) + QLatin1Char(' ') + response.reasonPhrase;

    if (response.body.isEmpty())
        return message;
    // The final `false` turns off parse exceptions: a body that is not JSON, such as an HTML error
    // page, yields a discarded value, and the status text built so far is still returned.
    const ordered_json json = ordered_json::parse(response.body.constData(),
                                                  response.body.constData() + response.body.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return message;

    // Each piece is appended only once it has been read whole; a piece of another shape ends the
    // reading and keeps what was appended so far.
    const auto text = [](const ordered_json &value) { return QString::fromStdString(value.get<std::string>()); };
    const auto messageIt = json.find("message");
    if (messageIt != json.end() && !messageIt->is_null()) {
        if (!messageIt->is_string())
            return message;
        message += QStringLiteral(": ") + text(*messageIt);
        const auto errorsIt = json.find("errors");
        if (errorsIt == json.end() || errorsIt->is_null() || !errorsIt->is_array())
            return message;
        for (const ordered_json &error : *errorsIt) {
            if (!error.is_object())
                return message;
            const auto codeIt = error.find("code");
            if (codeIt == error.end() || !codeIt->is_string())
                return message;
            message += QStringLiteral(", ") + text(*codeIt);
        }
        return message;
    }
    // Reached only when "message" is absent or null; a "message" of another type has already
    // returned above.
    const auto errorMessageIt = json.find("errorMessage");
    if (errorMessageIt != json.end() && errorMessageIt->is_string())
        message += QStringLiteral(": ") + text(*errorMessageIt);
    return message;
}

void BaseNetworkApi::errorHandler(const HttpResponse &response, const QString &context) const
{
    const QString message = errorMessage(response, context);
    switch (response.statusCode) {
    case 400:
        throw BadRequestException(message);
    case 401:
    case 403:
        throw UnauthorisedException(message, makeAuthErrorMessage());
    case 409:
        throw ConflictException(message);
    // Also takes success codes the caller did not expect, such as a 200 where 201 was required.
    // The status travels along because callers tell a 404 apart by it.
    default:
        throw FetchDataException(message, response.statusCode);
    }
}

QString BaseNetworkApi::makeAuthErrorMessage() const
{
    return m_restClient.user() + QStringLiteral(" don't have the access to ") + m_baseUrl + QLatin1Char(' ')
        + m_location + QStringLiteral("\nPlease ask IT to add the access rights");
}

QUrl BaseNetworkApi::endpoint(const QString &encodedPath) const
{
    return UrlBuilder::build(m_baseUrl, encodedPath);
}

QUrl BaseNetworkApi::endpoint(const QString &encodedPath, const QueryMap &query) const
{
    return UrlBuilder::build(m_baseUrl, encodedPath, UrlBuilder::formEncode(query));
}

void BaseNetworkApi::expectStatus(const HttpResponse &response, int expected, const QString &context) const
{
    if (response.statusCode != expected)
        errorHandler(response, context);
}

nlohmann::ordered_json BaseNetworkApi::jsonBody(const HttpResponse &response, const QString &context)
{
    // A discarded value must not reach the record parsers, so it becomes an exception here.
    const ordered_json json = JsonText::parse(response.body);
    if (json.is_discarded())
        throw JsonParseError(context + QStringLiteral(": the answer is not JSON"));
    return json;
}

// Called from catch blocks: whatever type the parser threw, callers see a JsonParseError with the
// operation named in front.
void BaseNetworkApi::rethrowAsParseError(const std::exception &error, const QString &context)
{
    throw JsonParseError(context + QStringLiteral(": ") + QString::fromUtf8(error.what()));
}

QByteArray BaseNetworkApi::bodyText(const ordered_json &json)
{
    // `dump` throws if a string in the JSON is not valid UTF-8.
    return QByteArray::fromStdString(json.dump());
}
