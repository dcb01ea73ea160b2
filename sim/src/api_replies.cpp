/*
 * Builds JSON answers and reads JSON objects and whole numbers out of request text. The 404 and
 * 405 helpers only word their message; error() chooses the body's shape from the status, and
 * json() turns the result into the response.
 */
#include "api_replies.h"

namespace ApiReplies {

HttpResponse json(int status, const ordered_json &body)
{
    return HttpResponse::json(status, QByteArray::fromStdString(body.dump()));
}

HttpResponse error(int status, const QString &message, const QString &code)
{
    ordered_json body;
    if (status == 404) {
        body["errorMessage"] = message.toStdString();
    } else {
        body["message"] = message.toStdString();
        if (!code.isEmpty())
            body["errors"] = ordered_json::array({{{"code", code.toStdString()}}});
    }
    return json(status, body);
}

std::optional<ordered_json> object(const QByteArray &body)
{
    // With exceptions turned off, bad text parses to a discarded value, which is_object() turns
    // away too.
    ordered_json parsed = ordered_json::parse(body.toStdString(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::optional<qint64> number(const QString &text)
{
    // At most 15 digits keep the value below 10^15, so toLongLong() cannot overflow; "007" gives
    // 7.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    for (QChar c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toLongLong();
}

HttpResponse methodNotAllowed(const HttpRequest &request)
{
    return error(405, "Method " + QString::fromLatin1(request.method) + " is not allowed on " + request.path);
}

HttpResponse noRoute(const HttpRequest &request)
{
    return error(404, "No route for " + QString::fromLatin1(request.method) + ' ' + request.path);
}

} // namespace ApiReplies
