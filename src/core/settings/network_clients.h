#pragma once

#include "settings/app_settings.h"

/// Registry of the station's settings, REST clients and API objects (process-wide, never torn down).
class NetworkClients
{
public:
    static AppSettings &appSettings();
};
