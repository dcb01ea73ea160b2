#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

/// Signs S3 requests with AWS Signature Version 4 (header form, AWS4-HMAC-SHA256).
///
/// The path is taken exactly as it goes on the wire: S3 wants it encoded once and never
/// normalised, so the caller encodes the key with `uriEncode` and the signer does not touch it.
class SigV4Signer
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;      ///< "GET"
        QByteArray path;        ///< as sent, already encoded: "/bucket/linux/apps/a%20b.zip"
        QByteArray query;       ///< as sent, without "?"; "" for none
        Headers headers;        ///< every header to sign, "host" included; names in any case
        QByteArray payloadHash; ///< hex SHA-256 of the body, or "UNSIGNED-PAYLOAD"
    };

    struct Signature {
        QByteArray canonicalRequest;
        QByteArray stringToSign;
        QByteArray signedHeaders; ///< "host;x-amz-content-sha256;x-amz-date"
        QByteArray signature;     ///< lower-case hex
        QByteArray authorization; ///< the Authorization header value
    };

    SigV4Signer(QString accessKey, QString secretKey, QString region, QString service = QStringLiteral("s3"));

    Signature sign(const Request &request, const QDateTime &at) const;

    /// "20130524T000000Z" for a moment (in UTC).
    static QByteArray amzDate(const QDateTime &at);
    /// S3's URI encoding: unreserved characters stay, every other byte becomes %XX (upper case);
    /// "/" stays when `keepSlash` (object keys in a path).
    static QByteArray uriEncode(const QByteArray &raw, bool keepSlash);
    /// The query as signed: pairs decoded, re-encoded, sorted by name then value; "a" is "a=".
    static QByteArray canonicalQuery(const QByteArray &rawQuery);
    static QByteArray sha256Hex(const QByteArray &data);

private:
    QString m_accessKey;
    QString m_secretKey;
    QString m_region;
    QString m_service;
};
