#pragma once

#include "core/network/base_network_api.h"

/// The box service: kept configured (base URL, location, client) for when it is needed; no operations yet.
class HobbinApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;
};
