/*
 * Holds what the running station may change. The printer and the location are read from and
 * written straight into the shared AppSettings, the tones live in this object, and the UV folders
 * go through Global. A setter compares first, writes next and emits `changed` last, so a listener
 * reads the new value and repeating a value emits nothing.
 */
#include "core/settings/station_preferences.h"

#include "core/platform/global.h"
#include "core/settings/app_settings.h"

#include <QtGlobal>

StationPreferences::StationPreferences(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
}

const PrinterSettings &StationPreferences::printer() const
{
    return m_settings.printer;
}

void StationPreferences::setPrinterName(const QString &name)
{
    if (m_settings.printer.name == name)
        return;
    m_settings.printer.name = name;
    Q_EMIT changed(Preference::printer);
}

void StationPreferences::setPrinter(const PrinterSettings &printer)
{
    // A printer counts as the same when both fields match, and then nothing is copied.
    if (m_settings.printer.name == printer.name && m_settings.printer.appIdForPrint == printer.appIdForPrint)
        return;
    m_settings.printer = printer;
    Q_EMIT changed(Preference::printer);
}

QString StationPreferences::location() const
{
    return m_settings.defaultLocation;
}

void StationPreferences::setLocation(const QString &location)
{
    if (m_settings.defaultLocation == location)
        return;
    m_settings.defaultLocation = location;
    Q_EMIT changed(Preference::location);
}

void StationPreferences::setScanTones(const ScanToneSettings &tones)
{
    // Clamped before the comparison: with 100 stored, a request for 150 becomes 100 and emits
    // nothing, provided `enabled` is unchanged.
    const ScanToneSettings kept{tones.enabled, qBound(0, tones.volume, 100)};
    if (m_scanTones == kept)
        return;
    m_scanTones = kept;
    Q_EMIT changed(Preference::scanTones);
}

void StationPreferences::setScanTonesEnabled(bool enabled)
{
    setScanTones({enabled, m_scanTones.volume});
}

void StationPreferences::setScanVolume(int volume)
{
    setScanTones({m_scanTones.enabled, volume});
}

QString StationPreferences::uvFilesFolder(double width, double height) const
{
    return Global::getUvFilesPath(width, height);
}

void StationPreferences::setUvFilesFolder(const QString &folder, double width, double height)
{
    if (Global::getUvFilesPath(width, height) == folder)
        return;
    Global::saveUvFilesPath(folder, width, height);
    Q_EMIT changed(Preference::uvFolder);
}
