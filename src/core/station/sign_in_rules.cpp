/*
 * Answers the small questions the sign-in upkeep asks, each from its arguments alone, without
 * keeping state between calls.
 */
#include "core/station/sign_in_rules.h"

#include "core/messaging/amqp_client.h"

#include <nlohmann/json.hpp>

bool isPastHalfLife(const WexleyToken &token, qint64 nowSeconds)
{
    // With exp 10000 and expiresIn 3600 the limit is 8200: false at 8200, true from 8201.
    return nowSeconds > token.payload.exp - token.expiresIn / 2;
}

std::optional<QString> chooseLabelPrinter(const QStringList &installedPrinters, const QString &current)
{
    if (installedPrinters.isEmpty())
        return std::nullopt;
    if (!current.isEmpty() && installedPrinters.contains(current))
        return current;
    return installedPrinters.last();
}

bool isQrCodeDue(qint64 elapsedSeconds, const AccessTokenPayload &code)
{
    // With nbf 1000 and exp 1300 this turns true at 291 elapsed seconds.
    return elapsedSeconds > code.exp - code.nbf - 10;
}

QString messageAppId(const ordered_json &body)
{
    if (!body.is_object() || !body.contains("appId"))
        return {};
    const ordered_json &appId = body["appId"];
    if (appId.is_string())
        return QString::fromStdString(appId.get<std::string>());
    if (appId.is_null())
        return {};
    // A number 17 becomes the text 17, so it compares equal to an id sent as a string.
    return QString::fromStdString(appId.dump());
}

ListenerTarget ListenerTarget::of(const AmqpClient &bus)
{
    const AmqpConnectionSettings settings = bus.connectionSettings();
    return ListenerTarget{settings.host,     settings.port,  settings.virtualHost, settings.username,
                          settings.password, bus.exchange(), bus.location()};
}
