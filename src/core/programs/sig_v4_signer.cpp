/*
 * Computes the AWS Signature Version 4 values for a request without sending or changing it. `sign`
 * folds the request into one canonical text, hashes that into the string to sign, and signs this
 * with a key derived from the secret, day, region and service. No header is added here, x-amz-date
 * included, so the caller must pass and send exactly the headers that are to be signed. Results
 * depend only on the arguments and the four strings given at construction.
 */
#include "core/programs/sig_v4_signer.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>
#include <map>

namespace {

// Takes the key first, as the derivation chain in `sign` reads, while Qt wants the message first.
// Returns the raw 32 bytes, not hex, because the next link uses them as its key.
QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// Header values are signed trimmed, with runs of blanks inside folded to one.
QByteArray foldBlanks(const QByteArray &value)
{
    QByteArray out;
    out.reserve(value.size());
    bool inBlank = false;
    for (const char c : value.trimmed()) {
        const bool blank = c == ' ' || c == '\t';
        if (blank && inBlank)
            continue;
        out += blank ? ' ' : c;
        inBlank = blank;
    }
    return out;
}

} // namespace

SigV4Signer::SigV4Signer(QString accessKey, QString secretKey, QString region, QString service)
    : m_accessKey(std::move(accessKey))
    , m_secretKey(std::move(secretKey))
    , m_region(std::move(region))
    , m_service(std::move(service))
{
}

QByteArray SigV4Signer::amzDate(const QDateTime &at)
{
    // T and Z are quoted literals, so the conversion is what makes the Z true: 02:00 at UTC+2 ends
    // in T000000Z.
    return at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray SigV4Signer::sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray SigV4Signer::uriEncode(const QByteArray &raw, bool keepSlash)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(raw.size() * 3);
    for (const char c : raw) {
        // Unsigned, because a negative char would shift to a negative index into `kHex`. The byte
        // 0xC3 splits into C and 3, giving %C3.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
                                || (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.'
                                || byte == '~';
        if (unreserved || (keepSlash && byte == '/')) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

QByteArray SigV4Signer::canonicalQuery(const QByteArray &rawQuery)
{
    QList<QPair<QByteArray, QByteArray>> pairs;
    for (const QByteArray &item : rawQuery.split('&')) {
        if (item.isEmpty())
            continue;
        // Only the first "=" separates: "a=b=c" is the name a with the value b%3Dc.
        const qsizetype eq = item.indexOf('=');
        const QByteArray name = eq < 0 ? item : item.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        // Decoding first makes an already encoded query come out encoded exactly once.
        pairs.append({uriEncode(QByteArray::fromPercentEncoding(name), false),
                      uriEncode(QByteArray::fromPercentEncoding(value), false)});
    }
    // Sorted after encoding, since the order must hold for the encoded text:
    // "prefix=a/b&list-type=2" becomes "list-type=2&prefix=a%2Fb".
    std::sort(pairs.begin(), pairs.end());
    QByteArray out;
    for (const auto &[name, value] : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += name + '=' + value;
    }
    return out;
}

SigV4Signer::Signature SigV4Signer::sign(const Request &request, const QDateTime &at) const
{
    // Names lower-cased and sorted; a header given twice is signed once with its values joined.
    std::map<QByteArray, QList<QByteArray>> byName;
    for (const auto &[name, value] : request.headers)
        byName[name.toLower().trimmed()].append(foldBlanks(value));

    QByteArray canonicalHeaders;
    QList<QByteArray> names;
    for (const auto &[name, values] : byName) {
        canonicalHeaders += name + ':' + values.join(',') + '\n';
        names.append(name);
    }

    Signature out;
    out.signedHeaders = names.join(';');
    // Each header line already ends in a newline, so the one added after the block forms the blank
    // line the format requires.
    out.canonicalRequest = request.method + '\n' + (request.path.isEmpty() ? QByteArray("/") : request.path) + '\n'
                           + canonicalQuery(request.query) + '\n' + canonicalHeaders + '\n' + out.signedHeaders
                           + '\n' + request.payloadHash;

    const QByteArray date = amzDate(at);
    // Cut from `date` rather than formatted again, so the day in the scope and the full timestamp
    // agree.
    const QByteArray day = date.left(8);
    const QByteArray scope = day + '/' + m_region.toUtf8() + '/' + m_service.toUtf8() + "/aws4_request";
    out.stringToSign = "AWS4-HMAC-SHA256\n" + date + '\n' + scope + '\n' + sha256Hex(out.canonicalRequest);

    // Each result keys the next step, in this fixed order and with the same day, region and
    // service as `scope`; a mismatch gives a signature the store cannot reproduce.
    const QByteArray dateKey = hmac("AWS4" + m_secretKey.toUtf8(), day);
    const QByteArray regionKey = hmac(dateKey, m_region.toUtf8());
    const QByteArray serviceKey = hmac(regionKey, m_service.toUtf8());
    const QByteArray signingKey = hmac(serviceKey, "aws4_request");
    out.signature = hmac(signingKey, out.stringToSign).toHex();

    out.authorization = "AWS4-HMAC-SHA256 Credential=" + m_accessKey.toUtf8() + '/' + scope
                        + ",SignedHeaders=" + out.signedHeaders + ",Signature=" + out.signature;
    return out;
}
