#include "core/platform/global.h"

#include "core/platform/platform.h"

#include <QLocale>
#include <QSettings>

namespace {

// The platform key-value store of the station: the registry on Windows, an ini file elsewhere.
QSettings keyValueStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quillon-station"),
                     QStringLiteral("quillon-station"));
}

} // namespace

QString Global::platform(const Platform &platform)
{
    return platform.isWindows() ? QStringLiteral("windows") : QStringLiteral("linux");
}

QString Global::appsFolderOnS3(const Platform &platform)
{
    return Global::platform(platform) + QLatin1String("/apps");
}

QString Global::utilsFolderOnS3(const Platform &platform)
{
    return Global::platform(platform) + QLatin1String("/utils");
}

// As the coater's folders have always been keyed, and as the UV coater page shows sizes.
QString Global::substrateSize(double value)
{
    QString text = QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

QString Global::uvFilesKey(double width, double height)
{
    return QLatin1String("substrate_") + substrateSize(width) + QLatin1Char('x') + substrateSize(height);
}

QString Global::getUvFilesPath(double width, double height)
{
    return keyValueStore().value(uvFilesKey(width, height)).toString();
}

void Global::saveUvFilesPath(const QString &folder, double width, double height)
{
    QSettings store = keyValueStore();
    store.setValue(uvFilesKey(width, height), folder);
    store.sync();
}
