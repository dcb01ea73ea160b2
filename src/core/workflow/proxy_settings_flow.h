#pragma once

#include "core/data/json_types.h"
#include "core/data/machine.h"
#include "core/settings/proxy_settings.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

class DravoApi;

/// A local proxy's settings file as the proxy settings page edits it: read and checked, the press
/// it serves chosen from the presses of the press-basket service, written back with everything
/// else in the file kept.
class ProxySettingsFlow
{
public:
    /// The whole file as read, and the members edited on the page.
    struct SettingsFile {
        ordered_json object;
        ProxySettings settings;
    };

    /// One entry of the press drop-down.
    struct MachineEntry {
        QString label;
        /// What choosing the entry makes `hostName`.
        QString shortName;
    };
    struct MachineChoice {
        QList<MachineEntry> entries;
        /// The entry shown as selected; -1 when there is none.
        int selected = -1;
    };

    /// The machines' short names in the service's order. The entry of `hostName` is selected; while
    /// `hostName` is empty the first machine is. A `hostName` the service does not list gets an
    /// entry of its own, first, marked "(not in list)", so the file's value is never shown as another.
    static MachineChoice machineChoice(const QList<Machine> &machines, const QString &hostName);
    /// Whether the press's front end needs a login: its short name contains "HP".
    static bool showsLogin(const QString &shortName);

    /// Reads the settings file; fails when it cannot be read, is not JSON or not a settings object.
    static QCoro::Task<SettingsFile> read(QString path);
    /// Writes the members of `settings` into the file object as read and replaces the file with it.
    static QCoro::Task<> write(QString path, ordered_json object, ProxySettings settings);

    /// Requests go out through these APIs, which outlive every request.
    explicit ProxySettingsFlow(DravoApi &dravoApi);
    QCoro::Task<QList<Machine>> fetchMachines();

private:
    DravoApi &m_dravoApi;
};
