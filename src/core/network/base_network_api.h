#pragma once

#include "core/data/json_reader.h"
#include "core/network/http_response.h"
#include "core/network/url_builder.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

class RestClient;

/// Base of every service API: its REST client (fixed at creation), base URL and location (set by
/// the registry on every sign-in), the two header sets and the mapping of unexpected statuses.
class BaseNetworkApi
{
public:
    explicit BaseNetworkApi(RestClient &restClient);
    virtual ~BaseNetworkApi();
    BaseNetworkApi(const BaseNetworkApi &) = delete;
    BaseNetworkApi &operator=(const BaseNetworkApi &) = delete;

    void init(const QString &baseUrl, const QString &location);

    RestClient &restClient() const { return m_restClient; }
    QString baseUrl() const { return m_baseUrl; }
    QString location() const { return m_location; }

    /// Accept, X-Client-Name, Authorization (bearer), Content-Type: in this order.
    HttpHeaders createWexleyAuthNetworkHeaders() const;
    /// X-Sableway-Client, X-Sableway-ApiKey, Content-Type: in this order.
    HttpHeaders createSablewayAuthNetworkHeaders() const;

    /// Raises the CustomException kind that matches the status, with context, status, reason and
    /// the server's own message (when the body carries one) as its message.
    [[noreturn]] void errorHandler(const HttpResponse &response, const QString &context) const;
    /// The text shown instead of an UnauthorisedException's own: who lacks access to what.
    QString makeAuthErrorMessage() const;

    /// The message errorHandler builds, without raising (the exception kind depends only on the status).
    static QString errorMessage(const HttpResponse &response, const QString &context);

protected:
    using ordered_json = nlohmann::ordered_json;

    /// baseUrl followed by a path whose outside values went through `segment`.
    QUrl endpoint(const QString &encodedPath) const;
    /// The same with the query map form-encoded as query string.
    QUrl endpoint(const QString &encodedPath, const QueryMap &query) const;
    static QString segment(const QString &value) { return UrlBuilder::pathSegment(value); }
    static QString segment(qint64 value) { return UrlBuilder::pathSegment(value); }

    /// Calls errorHandler unless the status is `expected`.
    void expectStatus(const HttpResponse &response, int expected, const QString &context) const;
    /// The body as JSON; a body that is not JSON fails with a JsonParseError that names the operation.
    static ordered_json jsonBody(const HttpResponse &response, const QString &context);
    /// Runs a record parser on an answer; its JsonParseError gets the operation's context in front.
    template<class F> static auto parseAnswer(const HttpResponse &response, const QString &context, F parse)
    {
        const ordered_json json = jsonBody(response, context);
        try {
            return parse(json);
        } catch (const std::exception &error) {
            rethrowAsParseError(error, context);
        }
    }
    /// The JSON text of a request body.
    static QByteArray bodyText(const ordered_json &json);

private:
    [[noreturn]] static void rethrowAsParseError(const std::exception &error, const QString &context);

    RestClient &m_restClient;
    QString m_baseUrl;
    QString m_location;
};
