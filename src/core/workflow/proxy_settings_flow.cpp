/*
 * Loads a proxy's settings file, prepares the list of presses to choose from and saves the edited
 * values. read keeps the whole JSON object next to the parsed settings, and write needs that
 * object back, since it puts the settings into it before replacing the file.
 */
#include "core/workflow/proxy_settings_flow.h"

#include "core/api/dravo/dravo_api.h"
#include "core/settings/json_file.h"

ProxySettingsFlow::MachineChoice ProxySettingsFlow::machineChoice(const QList<Machine> &machines, const QString &hostName)
{
    MachineChoice choice;
    for (const Machine &machine : machines) {
        // The index is taken before the append, and the test for selected < 0 lets the first of
        // equal names win.
        if (!hostName.isEmpty() && machine.shortName == hostName && choice.selected < 0)
            choice.selected = int(choice.entries.size());
        choice.entries.append({machine.shortName, machine.shortName});
    }
    if (hostName.isEmpty()) {
        choice.selected = choice.entries.isEmpty() ? -1 : 0;
    } else if (choice.selected < 0) {
        // Only the label carries the mark; the entry's value stays the plain name. With A and B
        // listed, host name C gives C, A, B and index 0.
        choice.entries.prepend({hostName + QLatin1String(" (not in list)"), hostName});
        choice.selected = 0;
    }
    return choice;
}

bool ProxySettingsFlow::showsLogin(const QString &shortName)
{
    return shortName.contains(QLatin1String("HP"));
}

QCoro::Task<ProxySettingsFlow::SettingsFile> ProxySettingsFlow::read(QString path)
{
    SettingsFile file;
    file.object = co_await JsonFile::read(path);
    file.settings = ProxySettings::fromJson(file.object);
    co_return file;
}

QCoro::Task<> ProxySettingsFlow::write(QString path, ordered_json object, ProxySettings settings)
{
    settings.writeInto(object);
    // Indented like the file the proxy ships with, so it stays readable for whoever opens it next.
    const QByteArray text = QByteArray::fromStdString(object.dump(2)) + '\n';
    co_await JsonFile::write(path, text);
}

ProxySettingsFlow::ProxySettingsFlow(DravoApi &dravoApi)
    : m_dravoApi(dravoApi)
{
}

QCoro::Task<QList<Machine>> ProxySettingsFlow::fetchMachines()
{
    co_return co_await m_dravoApi.fetchMachines();
}
