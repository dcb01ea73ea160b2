#pragma once

#include "core/data/component.h"
#include "core/data/transition.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <qcoro/qcorotask.h>

/// Components (separately tracked parts of order items) of the site's order-management server.
class ComponentsApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<Component> fetchComponent(QString barcode);
    QCoro::Task<QList<Component>> searchComponents(QueryMap query);
    QCoro::Task<Component> requestTransition(Transition transition);
};
