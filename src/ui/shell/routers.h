#pragma once

#include <QString>
#include <QVariant>

class QWidget;

/// The navigator's route factory: logs every page change, builds the three top-level pages.
class Routers
{
public:
    static QWidget *generateRouters(const QString &name, const QVariant &argument);
    /// The argument as written in the route log line ("" for none).
    static QString argumentText(const QVariant &argument);
    /// "App version: …, Page: …[, arguments: …]" (arguments only under 200 characters).
    static QString routeLogLine(const QString &version, const QString &name, const QVariant &argument);
};
