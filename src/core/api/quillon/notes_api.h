#pragma once

#include "core/network/base_network_api.h"

#include <qcoro/qcorotask.h>

/// Appends notes to the history of entities on the order-management server. Each answers true.
class NotesApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<bool> sendProductBoxNote(QString barcode, QString message);
    QCoro::Task<bool> sendShipGroupNote(QString id, QString message);
    QCoro::Task<bool> sendPressSheetNote(qint64 id, QString message);
    QCoro::Task<bool> sendComponentNote(QString barcode, QString message);

private:
    QCoro::Task<bool> sendNote(QString encodedPath, QString message, QString context);
};
