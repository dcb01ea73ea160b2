/*
 * Sends a log line for the requested route, then builds its page. Two names are answered here and
 * the others are handed on to AppsRouters with the argument untouched.
 */
#include "ui/shell/routers.h"

#include "ui/apps/apps_page.h"
#include "ui/login/login_page.h"
#include "core/network/paper_trail_client.h"
#include "core/settings/network_clients.h"
#include "ui/shell/apps_routers.h"

#include <QMetaType>

QString Routers::argumentText(const QVariant &argument)
{
    if (!argument.isValid())
        return {};
    if (argument.typeId() == QMetaType::Bool)
        return argument.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Whatever QVariant can turn into a string is written as its value: an int 42 becomes "42".
    if (argument.canConvert<QString>())
        return argument.toString();
    // Records have no short text form; name their type like any other object.
    return QStringLiteral("Instance of '%1'").arg(QString::fromLatin1(argument.metaType().name()));
}

QString Routers::routeLogLine(const QString &version, const QString &name, const QVariant &argument)
{
    QString line = QStringLiteral("App version: ") + version + QStringLiteral(", Page: ") + name;
    if (argument.isValid()) {
        const QString text = argumentText(argument);
        // A long text is left out whole, not cut: 199 characters are logged, 200 are not.
        if (text.size() < 200)
            line += QStringLiteral(", arguments: ") + text;
    }
    return line;
}

QWidget *Routers::generateRouters(const QString &name, const QVariant &argument)
{
    // Logged before the name is matched, so a name that no page answers to leaves its line too.
    PaperTrailClient::sendInfoMessageToPaperTrail(
        routeLogLine(NetworkClients::appSettings().version, name, argument));
    if (name == QLatin1String("loginPage"))
        return new LoginPage;
    if (name == QLatin1String("appsPage"))
        return new AppsPage;
    return AppsRouters::generateRouters(name, argument);
}
