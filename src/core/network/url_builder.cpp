/*
 * Encodes outside values and joins them to a base URL. Values go through pathSegment or formEncode
 * first; build then appends the results unchanged, so a raw value handed to it could alter the
 * URL's structure.
 */
#include "core/network/url_builder.h"

#include <stdexcept>

QString UrlBuilder::pathSegment(const QString &value)
{
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        throw std::invalid_argument("\"" + value.toStdString() + "\" cannot be used as a path value");
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString UrlBuilder::pathSegment(qint64 value)
{
    return QString::number(value);
}

QByteArray UrlBuilder::formEncode(const QString &value)
{
    // Blanks are spared here and become "+" in the next step, after real plus signs have already
    // turned into "%2B": "a b+c" gives "a+b%2Bc".
    QByteArray encoded = QUrl::toPercentEncoding(value, QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray UrlBuilder::formEncode(const QueryMap &pairs)
{
    QByteArray out;
    for (const auto &[key, value] : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += formEncode(key) + '=' + formEncode(value);
    }
    return out;
}

namespace {
QByteArray encodedBase(const QString &baseUrl)
{
    // The base comes from the deployment configuration, so it may be written with raw characters;
    // normalise it once, then append the already encoded parts untouched.
    return QUrl(baseUrl, QUrl::TolerantMode).toEncoded();
}
} // namespace

QUrl UrlBuilder::build(const QString &baseUrl, const QString &encodedPath)
{
    // Strict mode makes a malformed result an invalid URL instead of letting Qt repair it.
    return QUrl::fromEncoded(encodedBase(baseUrl) + encodedPath.toLatin1(), QUrl::StrictMode);
}

QUrl UrlBuilder::build(const QString &baseUrl, const QString &encodedPath, const QByteArray &encodedQuery)
{
    // The "?" is added here, so the query must come without one.
    return QUrl::fromEncoded(encodedBase(baseUrl) + encodedPath.toLatin1() + '?' + encodedQuery,
                             QUrl::StrictMode);
}
