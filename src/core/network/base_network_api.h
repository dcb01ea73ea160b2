#pragma once

#include "core/data/json_reader.h"
#include "core/data/json_text.h"
#include "core/network/http_response.h"
#include "core/network/url_builder.h"
#include "core/platform/background.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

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
    /// Who lacks access to what: what the operator reads about this service's refusals.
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
    /// For answers that are small by nature (tokens, codes); records come through the two below.
    template<class F> static auto parseAnswer(const HttpResponse &response, const QString &context, F parse)
    {
        const ordered_json json = jsonBody(response, context);
        try {
            return parse(json);
        } catch (const std::exception &error) {
            rethrowAsParseError(error, context);
        }
    }
    /// The answer's record, failing as parseAnswer does.
    template<class T> static QCoro::Task<T> parseRecordAnswer(HttpResponse response, QString context)
    {
        const auto read = [response, context] {
            return parseAnswer(response, context, [](const ordered_json &json) { return T::fromJson(json); });
        };
        co_return co_await readAnswer(response.body.size(), read);
    }
    /// The answer's list of records; one bad element fails the whole list and is named.
    template<class T> static QCoro::Task<QList<T>> parseListAnswer(HttpResponse response, QString context)
    {
        const auto read = [response, context] { return listFromAnswer<T>(response, context); };
        co_return co_await readAnswer(response.body.size(), read);
    }
    /// The JSON text of a request body.
    static QByteArray bodyText(const ordered_json &json);

private:
    /// Up to this size an answer is read where it arrived (a few hundred records, about a
    /// millisecond); a bigger one on a worker thread, so the screen never freezes on it.
    static constexpr qsizetype kInlineAnswerBytes = 64 * 1024;

    template<class Read> static QCoro::Task<std::invoke_result_t<Read &>> readAnswer(qsizetype size, Read read)
    {
        if (size <= kInlineAnswerBytes)
            co_return read();
        co_return co_await runInBackground(read);
    }

    template<class T> static QList<T> listFromAnswer(const HttpResponse &response, const QString &context)
    {
        std::optional<QList<T>> list;
        try {
            list = JsonText::listFromText<T>(response.body);
        } catch (const std::exception &error) {
            rethrowAsParseError(error, context);
        }
        if (list)
            return std::move(*list);
        // Not a list after all: read whole, the answer fails with what it holds instead.
        return parseAnswer(response, context, [](const ordered_json &json) { return listFromJson<T>(json); });
    }

    [[noreturn]] static void rethrowAsParseError(const std::exception &error, const QString &context);

    RestClient &m_restClient;
    QString m_baseUrl;
    QString m_location;
};
