/*
 * Converts the settings records to JSON and builds the application id. `AppSettings::toJson`
 * assembles the whole document by calling `toJson` on each nested record, so a field appears only
 * if its own record lists it. Keys are spelled out by hand, and renaming a member does not rename
 * its key. Passwords and keys are included as plain text.
 */
#include "core/settings/app_settings.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

namespace {
// Gives UTF-8, which the JSON library expects; a null string becomes "" and not a JSON null.
std::string s(const QString &v) { return v.toStdString(); }
}

ordered_json RabbitSettings::toJson() const
{
    return {{"host", s(host)}, {"virtualHost", s(virtualHost)}, {"exchange", s(exchange)},
            {"username", s(username)}, {"password", s(password)}};
}

ordered_json AwsS3Settings::toJson() const
{
    return {{"region", s(region)}, {"host", s(host)}, {"bucketId", s(bucketId)},
            {"accessKey", s(accessKey)}, {"secretKey", s(secretKey)}};
}

// The inner braces make a pair starting with a string, which the library reads as an object
// member: {"host": "..."}.
ordered_json HostSettings::toJson() const { return {{"host", s(host)}}; }

ordered_json SablewaySettings::toJson() const
{
    return {{"host", s(host)}, {"apiClientName", s(apiClientName)}, {"apiKey", s(apiKey)}};
}

ordered_json MicrosoftAadSettings::toJson() const
{
    return {{"company", s(company)}, {"tenant", s(tenant)}, {"clientId", s(clientId)},
            {"scope", s(scope)}, {"redirectUri", s(redirectUri)}};
}

ordered_json QuillonSettings::toJson() const
{
    // Created explicitly as an object, so an empty map gives {} and not null. Entries follow the
    // map's key order.
    ordered_json hosts = ordered_json::object();
    for (auto it = hostByLocation.cbegin(); it != hostByLocation.cend(); ++it)
        hosts[s(it.key())] = s(it.value());
    return {{"hostByLocation", hosts}};
}

ordered_json WexleySettings::toJson() const
{
    return {{"host", s(host)}, {"clientId", s(clientId)}, {"clientSecret", s(clientSecret)},
            {"userEmail", s(userEmail)}, {"userPassword", s(userPassword)}};
}

ordered_json BarcodeScannerSettings::toJson() const
{
    return {{"prefix", s(prefix)}, {"postfix", s(postfix)}};
}

ordered_json AppSettings::toJson() const
{
    // Starts as an array for the same reason: without testers the value is [].
    ordered_json emails = ordered_json::array();
    for (const QString &e : testersEmails)
        emails.push_back(s(e));
    return {{"appId", s(appId)},
            {"appName", s(appName)},
            {"version", s(version)},
            {"defaultLocation", s(defaultLocation)},
            {"company", s(company)},
            {"userEmail", s(userEmail)},
            {"rabbit", rabbit.toJson()},
            {"printer", printer.toJson()},
            {"awsS3", awsS3.toJson()},
            {"hobbin", hobbin.toJson()},
            {"sableway", sableway.toJson()},
            {"microsoftAad", microsoftAad.toJson()},
            {"quillon", quillon.toJson()},
            {"ormond", ormond.toJson()},
            {"kelvane", kelvane.toJson()},
            {"varrick", varrick.toJson()},
            {"dravo", dravo.toJson()},
            {"wexley", wexley.toJson()},
            {"barcodeScanner", barcodeScanner.toJson()},
            {"testersEmails", emails}};
}

// For 5 March 2024, 14:07:09.042 the parts are 240305, 02, 07 and 042, giving 2403050207042.
// Seconds are not part of it.
QString makeAppId(const QDateTime &localTime)
{
    // "hh" with an "AP" marker gives the 12-hour clock; the marker itself is dropped.
    const QString hour = localTime.toString(QStringLiteral("hh AP")).left(2);
    // Every part is zero-padded, which fixes the length at 6 + 2 + 2 + 3 characters.
    return localTime.toString(QStringLiteral("yyMMdd")) + hour + localTime.toString(QStringLiteral("mm"))
           + localTime.toString(QStringLiteral("zzz"));
}
