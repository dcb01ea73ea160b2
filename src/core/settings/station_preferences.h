#pragma once

#include "core/data/printing_data.h"

#include <QObject>
#include <QString>

struct AppSettings;

/// The tones that tell the operator how a scan went.
struct ScanToneSettings {
    bool enabled = true;
    /// 0–100.
    int volume = 60;
    bool operator==(const ScanToneSettings &) const = default;
};

/// What the station changes while it runs: the label printer (and the station that owns it), the
/// site it works for, the scan tones and the UV-file folder of each substrate size. Each has its
/// setter; `changed` says which one moved. Everything else in the settings comes from the deployment
/// configuration and is only read. The printer and the site stay fields of the settings record (its
/// JSON form carries them), written here only. The tones start as deployed and last for the run;
/// the UV folders are kept in the machine's key-value store, as they always were.
class StationPreferences : public QObject
{
    Q_OBJECT
public:
    enum class Preference { printer, location, scanTones, uvFolder };
    Q_ENUM(Preference)

    /// `settings` outlives the preferences.
    explicit StationPreferences(AppSettings &settings, QObject *parent = nullptr);

    const PrinterSettings &printer() const;
    /// The label printer this station prints on; the station that owns it stays as it was.
    void setPrinterName(const QString &name);
    /// A printer of another station, as its printer code names it.
    void setPrinter(const PrinterSettings &printer);
    /// Forgets the label printer (one that refused a job): the next label asks for a printer again.
    void forgetPrinter() { setPrinterName(QString()); }

    /// The site code the station works for.
    QString location() const;
    void setLocation(const QString &location);

    const ScanToneSettings &scanTones() const { return m_scanTones; }
    void setScanTones(const ScanToneSettings &tones);
    void setScanTonesEnabled(bool enabled);
    /// Kept within 0–100.
    void setScanVolume(int volume);

    /// The remembered UV-file folder for a substrate size, "" when none is remembered.
    QString uvFilesFolder(double width, double height) const;
    /// Remembers (or replaces) it; stored once this returns.
    void setUvFilesFolder(const QString &folder, double width, double height);

Q_SIGNALS:
    void changed(StationPreferences::Preference preference);

private:
    AppSettings &m_settings;
    ScanToneSettings m_scanTones;
};
