#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

/// AWS Signature Version 4 as S3 uses it, for both sides: the store verifies
/// with it and the smoke tests sign requests with it the way a client would.
namespace SigV4 {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

/// Lower-case hex of SHA-256.
QByteArray sha256Hex(const QByteArray &data);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);

/// S3 URI encoding: unreserved characters stay, everything else becomes %XX
/// (upper-case hex); '/' is kept only when encodeSlash is false.
QByteArray uriEncode(const QByteArray &raw, bool encodeSlash);

/// The path exactly as it travels (already percent-encoded by the client),
/// encoded once: decoding and re-encoding makes "%7e" and "~" sign alike but
/// never touches "//", "." or ".." segments.
QByteArray canonicalUri(const QByteArray &pathAsSent);

/// The raw query string ("prefix=a%2Fb&list-type=2", "lifecycle") in the
/// canonical form: every name and value encoded, sorted, "name=value".
QByteArray canonicalQuery(const QByteArray &rawQuery);

/// Header values trimmed with inner runs of blanks collapsed; headers that
/// occur twice are joined with ','. Names in signedHeaders are lower case.
QByteArray canonicalHeaders(const HeaderList &headers, const QList<QByteArray> &signedHeaders);

QByteArray canonicalRequest(const QByteArray &method, const QByteArray &pathAsSent,
                            const QByteArray &rawQuery, const HeaderList &headers,
                            const QList<QByteArray> &signedHeaders, const QByteArray &payloadHash);

/// "20130524/us-east-1/s3/aws4_request"
QByteArray credentialScope(const QByteArray &dateStamp, const QByteArray &region,
                           const QByteArray &service);

QByteArray stringToSign(const QByteArray &amzDate, const QByteArray &scope,
                        const QByteArray &canonicalRequest);

QByteArray signingKey(const QByteArray &secretKey, const QByteArray &dateStamp,
                      const QByteArray &region, const QByteArray &service);

/// Lower-case hex signature of stringToSign.
QByteArray signature(const QByteArray &secretKey, const QByteArray &dateStamp,
                     const QByteArray &region, const QByteArray &service,
                     const QByteArray &stringToSign);

struct SignedRequest {
    QByteArray canonicalRequest;
    QByteArray stringToSign;
    QByteArray signedHeaders; ///< "host;x-amz-content-sha256;x-amz-date"
    QByteArray signature;
    QByteArray authorization; ///< the whole Authorization header value
};

/// Signs a request as a client would: every header given is signed (names are
/// lower-cased); headers must already hold host, x-amz-date and
/// x-amz-content-sha256. amzDate is "20130524T000000Z".
SignedRequest signRequest(const QByteArray &method, const QByteArray &pathAsSent,
                          const QByteArray &rawQuery, const HeaderList &headers,
                          const QByteArray &payloadHash, const QByteArray &accessKey,
                          const QByteArray &secretKey, const QByteArray &region,
                          const QByteArray &service, const QByteArray &amzDate);

/// The parts of an "AWS4-HMAC-SHA256 Credential=..., SignedHeaders=..., Signature=..." header.
struct Authorization {
    QByteArray accessKey, dateStamp, region, service, terminator;
    QList<QByteArray> signedHeaders;
    QByteArray signature;
};

/// False (with a reason) when the header is not a well-formed SigV4 header.
bool parseAuthorization(const QByteArray &value, Authorization *out, QByteArray *error);

} // namespace SigV4
