#pragma once

#include "core/data/press_sheet.h"
#include "core/data/transition.h"
#include "core/network/base_network_api.h"

#include <qcoro/qcorotask.h>

/// Press sheets of the site's order-management server.
class PressSheetsApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<PressSheet> fetchPressSheet(QString id);
    QCoro::Task<PressSheet> fetchPressSheet(qint64 id);
    /// Applies the transition to the sheet whose id is `transition.entityId`; answers the updated sheet.
    QCoro::Task<PressSheet> requestTransition(Transition transition);
};
