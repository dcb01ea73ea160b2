/*
 * Keeps one process-wide AppSettings, built on first call and shared by reference.
 */
#include "settings/network_clients.h"

AppSettings &NetworkClients::appSettings()
{
    static AppSettings settings;
    return settings;
}
