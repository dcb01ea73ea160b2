#pragma once

#include "core/network/base_network_api.h"

/// Microsoft Graph: kept configured (base URL, location, client) for when it is needed; no operations yet.
class GraphApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;
};
