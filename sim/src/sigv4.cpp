/*
 * Computes AWS Signature Version 4 and takes apart the header that carries it. A request is first
 * brought into one canonical text, so that different spellings of the same path or query sign
 * alike. The hash of that text goes into the string to sign, which is signed with a key derived
 * from the secret, date, region and service. signRequest() runs these steps in order, and a
 * verifier can repeat them with the fields that parseAuthorization() returns. No state is kept
 * between calls.
 */
#include "sigv4.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>

namespace SigV4 {

namespace {

// Tests ASCII ranges by hand because isalnum() depends on the locale; bytes above 0x7F therefore
// get percent-encoded.
bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
           || c == '_' || c == '.' || c == '~';
}

// The flag lets only the first blank of an inner run through, as a space: "a \t b" becomes "a b".
QByteArray collapseBlanks(const QByteArray &value)
{
    QByteArray out;
    bool blank = false;
    for (char c : value.trimmed()) {
        if (c == ' ' || c == '\t') {
            if (!blank)
                out += ' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    return out;
}

} // namespace

QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Qt takes the message first and the key second, the reverse of the order here. The result is the
// raw 32 bytes, which signingKey() needs as its next key.
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

QByteArray uriEncode(const QByteArray &raw, bool encodeSlash)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(raw.size() * 3);
    for (char c : raw) {
        if (isUnreserved(c) || (c == '/' && !encodeSlash)) {
            out += c;
        } else {
            // char may be signed, and a negative value would give a negative index into hex. Byte
            // 0xC3 becomes "%C3".
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

QByteArray canonicalUri(const QByteArray &pathAsSent)
{
    if (pathAsSent.isEmpty())
        return "/";
    // Segment by segment, so an encoded "%2F" inside a key stays one segment's byte.
    const QList<QByteArray> segments = pathAsSent.split('/');
    QList<QByteArray> encoded;
    encoded.reserve(segments.size());
    // The slash must be encoded here: "a%2Fb" decodes to "a/b", and only encodeSlash = true turns
    // it back. The join then restores the real separators.
    for (const QByteArray &segment : segments)
        encoded << uriEncode(QByteArray::fromPercentEncoding(segment), true);
    return encoded.join('/');
}

QByteArray canonicalQuery(const QByteArray &rawQuery)
{
    QList<QPair<QByteArray, QByteArray>> pairs;
    for (const QByteArray &item : rawQuery.split('&')) {
        if (item.isEmpty())
            continue;
        // Only the first '=' separates, so "a=b=c" becomes "a=b%3Dc". A name without '=' gets an
        // empty value: "lifecycle" becomes "lifecycle=".
        const qsizetype eq = item.indexOf('=');
        const QByteArray name = eq < 0 ? item : item.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        // '+' in a query means a literal plus to S3, never a blank.
        pairs.append({uriEncode(QByteArray::fromPercentEncoding(name), true),
                      uriEncode(QByteArray::fromPercentEncoding(value), true)});
    }
    // Sorted after encoding, since the order is defined on the encoded bytes, and as pairs,
    // because joined text sorts differently: "a-b=1" precedes "a=1" as text, while the name "a"
    // precedes "a-b".
    std::sort(pairs.begin(), pairs.end());
    QByteArray out;
    for (const auto &[name, value] : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += name + '=' + value;
    }
    return out;
}

QByteArray canonicalHeaders(const HeaderList &headers, const QList<QByteArray> &signedHeaders)
{
    QByteArray out;
    // The order of signedHeaders decides the order of the lines. A listed name that no header has
    // still gives a line, and repeated headers are joined in the order of the list.
    for (const QByteArray &name : signedHeaders) {
        QList<QByteArray> values;
        for (const auto &[headerName, value] : headers) {
            if (headerName.toLower() == name)
                values << collapseBlanks(value);
        }
        out += name + ':' + values.join(',') + '\n';
    }
    return out;
}

QByteArray canonicalRequest(const QByteArray &method, const QByteArray &pathAsSent,
                            const QByteArray &rawQuery, const HeaderList &headers,
                            const QList<QByteArray> &signedHeaders, const QByteArray &payloadHash)
{
    // canonicalHeaders() ends its last line itself, so the line break added after it makes the
    // blank line the format requires. The payload hash goes in as given.
    return method + '\n' + canonicalUri(pathAsSent) + '\n' + canonicalQuery(rawQuery) + '\n'
           + canonicalHeaders(headers, signedHeaders) + '\n' + signedHeaders.join(';') + '\n'
           + payloadHash;
}

QByteArray credentialScope(const QByteArray &dateStamp, const QByteArray &region,
                           const QByteArray &service)
{
    return dateStamp + '/' + region + '/' + service + "/aws4_request";
}

QByteArray stringToSign(const QByteArray &amzDate, const QByteArray &scope,
                        const QByteArray &canonicalRequest)
{
    return "AWS4-HMAC-SHA256\n" + amzDate + '\n' + scope + '\n' + sha256Hex(canonicalRequest);
}

QByteArray signingKey(const QByteArray &secretKey, const QByteArray &dateStamp,
                      const QByteArray &region, const QByteArray &service)
{
    // Each raw digest is the key of the next step, so the order is fixed and the result holds for
    // one day, region and service only.
    const QByteArray dateKey = hmacSha256("AWS4" + secretKey, dateStamp);
    const QByteArray regionKey = hmacSha256(dateKey, region);
    const QByteArray serviceKey = hmacSha256(regionKey, service);
    return hmacSha256(serviceKey, "aws4_request");
}

QByteArray signature(const QByteArray &secretKey, const QByteArray &dateStamp,
                     const QByteArray &region, const QByteArray &service,
                     const QByteArray &stringToSign)
{
    return hmacSha256(signingKey(secretKey, dateStamp, region, service), stringToSign).toHex();
}

SignedRequest signRequest(const QByteArray &method, const QByteArray &pathAsSent,
                          const QByteArray &rawQuery, const HeaderList &headers,
                          const QByteArray &payloadHash, const QByteArray &accessKey,
                          const QByteArray &secretKey, const QByteArray &region,
                          const QByteArray &service, const QByteArray &amzDate)
{
    // A header given twice is named once; canonicalHeaders() gathers both values under that name.
    // SigV4 wants the names sorted.
    QList<QByteArray> names;
    for (const auto &header : headers) {
        const QByteArray name = header.first.toLower();
        if (!names.contains(name))
            names << name;
    }
    std::sort(names.begin(), names.end());

    SignedRequest out;
    // "20130524T000000Z" gives "20130524". Scope and key must use the same day, or the signature
    // will not verify.
    const QByteArray dateStamp = amzDate.left(8);
    const QByteArray scope = credentialScope(dateStamp, region, service);
    out.canonicalRequest = canonicalRequest(method, pathAsSent, rawQuery, headers, names, payloadHash);
    out.stringToSign = stringToSign(amzDate, scope, out.canonicalRequest);
    out.signedHeaders = names.join(';');
    out.signature = signature(secretKey, dateStamp, region, service, out.stringToSign);
    out.authorization = "AWS4-HMAC-SHA256 Credential=" + accessKey + '/' + scope
                        + ",SignedHeaders=" + out.signedHeaders + ",Signature=" + out.signature;
    return out;
}

// *out is written only after the checks have passed; on false it is unchanged and *error holds the
// reason.
bool parseAuthorization(const QByteArray &value, Authorization *out, QByteArray *error)
{
    static const QByteArray algorithm = "AWS4-HMAC-SHA256";
    const QByteArray trimmed = value.trimmed();
    if (!trimmed.startsWith(algorithm + ' ')) {
        *error = "the authorization mechanism is not AWS4-HMAC-SHA256";
        return false;
    }
    QByteArray credential, signedHeaders, sig;
    // The offsets 11, 14 and 10 are the lengths of the prefixes. Parts may come in any order,
    // unknown ones are skipped, and a repeated one replaces the earlier value.
    for (QByteArray part : trimmed.mid(algorithm.size() + 1).split(',')) {
        part = part.trimmed();
        if (part.startsWith("Credential="))
            credential = part.mid(11);
        else if (part.startsWith("SignedHeaders="))
            signedHeaders = part.mid(14);
        else if (part.startsWith("Signature="))
            sig = part.mid(10);
    }
    if (credential.isEmpty() || signedHeaders.isEmpty() || sig.isEmpty()) {
        *error = "the authorization header needs Credential, SignedHeaders and Signature";
        return false;
    }
    // Five non-empty pieces are required, so an access key containing a slash is refused. Their
    // contents are passed on as they stand.
    const QList<QByteArray> scope = credential.split('/');
    if (scope.size() != 5 || scope.contains(QByteArray())) {
        *error = "the Credential is not access-key/date/region/service/aws4_request";
        return false;
    }
    out->accessKey = scope[0];
    out->dateStamp = scope[1];
    out->region = scope[2];
    out->service = scope[3];
    out->terminator = scope[4];
    out->signedHeaders = signedHeaders.split(';');
    out->signature = sig;
    return true;
}

} // namespace SigV4
