#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

/// One HTTP/1.1 request as it came off the wire. The store needs the target
/// byte for byte (a signature covers the path as sent), which is why it does
/// not go through a parsing URL class.
struct S3HttpRequest {
    QByteArray method;
    QByteArray target;  ///< "/bucket/key?query" as sent
    QByteArray path;    ///< target before '?'
    QByteArray query;   ///< target after '?', "" without one
    QByteArray version; ///< "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers; ///< names lower-cased, values as sent
    QByteArray body;

    QByteArray header(const QByteArray &lowerName) const;
    bool hasHeader(const QByteArray &lowerName) const;
    bool keepAlive() const;

    enum class Parse { Incomplete, Done, Bad };
    /// Takes one whole request off the front of buffer.
    static Parse take(QByteArray &buffer, S3HttpRequest *out, QByteArray *error);
};
