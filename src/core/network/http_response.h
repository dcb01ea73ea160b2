#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

/// Request headers in the order they must go out on the wire.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

/// What a service answered: any status, the caller decides what it means.
struct HttpResponse {
    int statusCode = 0;
    QString reasonPhrase;
    QByteArray body;
};
