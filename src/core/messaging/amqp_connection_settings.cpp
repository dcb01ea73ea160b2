/*
 * Maps the rabbit settings onto connection settings, supplying a port and virtual host where none
 * is given, and renders the result as text for messages.
 */
#include "core/messaging/amqp_connection_settings.h"

AmqpConnectionSettings AmqpConnectionSettings::fromRabbit(const RabbitSettings &rabbit)
{
    AmqpConnectionSettings settings;
    settings.host = rabbit.host;
    settings.port = rabbit.port > 0 ? rabbit.port : 5672;
    settings.virtualHost = rabbit.virtualHost.isEmpty() ? QStringLiteral("/") : rabbit.virtualHost;
    settings.username = rabbit.username;
    settings.password = rabbit.password;
    return settings;
}

QString AmqpConnectionSettings::describe() const
{
    // The slash is added only when missing: "/" gives "host:5672/", and "orders" gives
    // "host:5672/orders".
    return QStringLiteral("%1:%2%3%4")
        .arg(host, QString::number(port), virtualHost.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"),
             virtualHost);
}
