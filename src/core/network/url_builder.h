#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

/// Query keys and values in the order they are sent.
using QueryMap = QList<QPair<QString, QString>>;

/// Builds request URLs so that outside values (scanned codes, ids) can never change the shape of a
/// path or query, and so that Qt sends the bytes exactly as built.
class UrlBuilder
{
public:
    /// One RFC 3986 path segment: every byte but the unreserved ones percent-encoded, so "A/B?C#D"
    /// stays one segment. "." and ".." cannot be sent as a segment at all (servers resolve them
    /// even encoded) and are refused with std::invalid_argument.
    static QString pathSegment(const QString &value);
    static QString pathSegment(qint64 value);

    /// HTML form encoding: unreserved characters kept, a blank as "+", every other UTF-8 byte as %XX.
    static QByteArray formEncode(const QString &value);
    /// "key=value" pairs joined with "&", both sides form-encoded.
    static QByteArray formEncode(const QueryMap &pairs);

    /// The base URL followed by an already encoded path (and query, when given). Qt keeps the
    /// encoded bytes as they are; a base URL of "" gives a URL without scheme, which the transport refuses.
    static QUrl build(const QString &baseUrl, const QString &encodedPath);
    static QUrl build(const QString &baseUrl, const QString &encodedPath, const QByteArray &encodedQuery);
};
