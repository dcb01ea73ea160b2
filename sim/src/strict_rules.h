#pragma once

#include "http_server.h"

#include <QString>

/// What a correct station always sends and the real services count on. The
/// simulator refuses anything less with 400 so that a station leaving a header
/// or a body key out fails its tests instead of passing here and failing on site.
namespace StrictRules {

/// The refusal for `request`, or "" when a correct station could have sent it.
/// `service` is the first path segment ("quillon", "kelvane", "wexley", ...).
QString refusal(const HttpRequest &request, const QString &service);

} // namespace StrictRules
