#pragma once

#include "http_server.h"

#include <QString>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

/// The other forms the services may write the same data in. The station has
/// to read all of them, so under variety the simulator answers in these forms
/// instead of the ones it writes by default.
namespace WireVariety {

/// One of the ISO 8601 forms of the same instant: a blank instead of "T",
/// no fraction, no zone (the local time of the same instant), or all three.
/// The form is chosen by the text itself, so one time always looks the same.
std::string dateForm(const std::string &isoTime);

/// Rewrites a JSON answer: times in their other forms, optional keys that hold
/// their default (or null) left out, empty "files_previews" written as [].
ordered_json reshape(const ordered_json &value);

/// The answer under variety for `request` to `service`, given the ordinary one.
HttpResponse answer(const HttpRequest &request, const QString &service, const HttpResponse &ordinary);

} // namespace WireVariety
