/*
 * Moves six text members between a proxy's JSON settings file and a ProxySettings. fromJson() is
 * strict about the three groups but lenient about absent members. writeInto() lays the output of
 * toJson() over an existing document, so that content the struct does not know survives.
 */
#include "core/settings/proxy_settings.h"

#include "core/data/json_parse_error.h"

#include <nlohmann/json.hpp>

namespace {

// The reference points into file. A null group is found, and so is reported as not an object, not
// as missing.
const ordered_json &group(const ordered_json &file, const char *name)
{
    const auto found = file.find(name);
    if (found == file.end())
        throw JsonParseError(QStringLiteral("ProxySettings: group \"%1\" missing").arg(QLatin1String(name)));
    if (!found->is_object())
        throw JsonParseError(QStringLiteral("ProxySettings: group \"%1\" is not an object").arg(QLatin1String(name)));
    return *found;
}

QString member(const ordered_json &group, const char *groupName, const char *name)
{
    const auto found = group.find(name);
    if (found == group.end() || found->is_null())
        return {};
    if (!found->is_string())
        throw JsonParseError(QStringLiteral("ProxySettings: \"%1\" member \"%2\" is not a text")
                                 .arg(QLatin1String(groupName), QLatin1String(name)));
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

ProxySettings ProxySettings::fromJson(const ordered_json &json)
{
    // Without this check a list at the top would be reported as a missing group.
    if (!json.is_object())
        throw JsonParseError(QStringLiteral("ProxySettings: the settings file does not hold a JSON object"));
    const ordered_json &connectionStrings = group(json, "ConnectionStrings");
    const ordered_json &papertrail = group(json, "PapertrailSettings");
    const ordered_json &dfe = group(json, "DfeSettings");
    ProxySettings settings;
    settings.appConfig = member(connectionStrings, "ConnectionStrings", "AppConfig");
    settings.hostName = member(papertrail, "PapertrailSettings", "HostName");
    settings.login = member(dfe, "DfeSettings", "Login");
    settings.password = member(dfe, "DfeSettings", "Password");
    settings.pressUrl = member(dfe, "DfeSettings", "PressUrl");
    settings.callbackProxyUrl = member(dfe, "DfeSettings", "CallbackProxyUrl");
    return settings;
}

ordered_json ProxySettings::toJson() const
{
    ordered_json json = ordered_json::object();
    // The double braces matter: a list of name and value pairs becomes an object, while single
    // braces would give a two-item list.
    json["ConnectionStrings"] = {{"AppConfig", appConfig.toStdString()}};
    json["PapertrailSettings"] = {{"HostName", hostName.toStdString()}};
    json["DfeSettings"] = {{"Login", login.toStdString()},
                           {"Password", password.toStdString()},
                           {"PressUrl", pressUrl.toStdString()},
                           {"CallbackProxyUrl", callbackProxyUrl.toStdString()}};
    return json;
}

void ProxySettings::writeInto(ordered_json &file) const
{
    // Kept in a variable because items() only refers to its object, and a temporary could be gone
    // before the loop runs.
    const ordered_json groups = toJson();
    for (const auto &group : groups.items()) {
        // A missing group is created here as null, then made an object below. A group of another
        // kind is replaced as well, where fromJson() would throw.
        ordered_json &target = file[group.key()];
        if (!target.is_object())
            target = ordered_json::object();
        // Empty members are written too, so one that was null or absent in the file ends up as "".
        for (const auto &member : group.value().items())
            target[member.key()] = member.value();
    }
}
