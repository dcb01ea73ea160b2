#pragma once

#include "http_server.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

using ordered_json = nlohmann::ordered_json;

/// Answers shaped the way the site's services write them.
namespace ApiReplies {

HttpResponse json(int status, const ordered_json &body);
/// 404s carry {"errorMessage"}, every other failure {"message", "errors": [{"code"}]}.
HttpResponse error(int status, const QString &message, const QString &code = {});
/// The body as a JSON object, or nothing when it is not one.
std::optional<ordered_json> object(const QByteArray &body);
/// A non-negative decimal integer made of digits only.
std::optional<qint64> number(const QString &text);
/// 405 naming the method and the path.
HttpResponse methodNotAllowed(const HttpRequest &request);
/// 404 naming the method and the path.
HttpResponse noRoute(const HttpRequest &request);

inline std::string s(const QString &text) { return text.toStdString(); }
inline QString q(const std::string &text) { return QString::fromStdString(text); }

} // namespace ApiReplies
