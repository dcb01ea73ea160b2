#pragma once

#include "core/data/json_types.h"

#include <QString>

/// The members of a local proxy's settings file that a technician sets on site; all "" when absent.
struct ProxySettings {
    /// ConnectionStrings → AppConfig
    QString appConfig;
    /// PapertrailSettings → HostName: the short name of the press the proxy serves.
    QString hostName;
    /// DfeSettings → Login
    QString login;
    /// DfeSettings → Password
    QString password;
    /// DfeSettings → PressUrl
    QString pressUrl;
    /// DfeSettings → CallbackProxyUrl
    QString callbackProxyUrl;

    /// Reads the members from the file's object. A missing or null member gives ""; a missing group,
    /// a group that is not an object or a member that is not a text throws a JsonParseError.
    static ProxySettings fromJson(const ordered_json &json);
    /// Exactly the three groups: ConnectionStrings, PapertrailSettings, DfeSettings.
    ordered_json toJson() const;
    /// Sets the six members in the file's object; a missing group is added at the end, members
    /// already there keep their place, and everything else in the file stays as it is.
    void writeInto(ordered_json &file) const;
};
