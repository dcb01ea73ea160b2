// Object keys of the program store go on the wire encoded once and are signed exactly as sent: a
// key from a listing (any bytes the store holds) must come back out of the request URL unchanged,
// and the path the request carries must be the one that was signed.
#include "fuzz_check.h"

#include "core/network/paper_trail_client.h"
#include "core/programs/s3_client.h"
#include "core/programs/sig_v4_signer.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QUrl>

namespace {

// Members are initialised in declaration order, so transport and log must stay above the client
// that is built from them.
struct Store {
    QNetworkAccessManager transport;
    PaperTrailClient log;
    S3Client client;

    Store()
        : client(AwsS3Settings{QStringLiteral("us-west-1"), QStringLiteral("http://127.0.0.1:9000/store"),
                               QStringLiteral("quillon-programs"), QStringLiteral("AKIDEXAMPLE"),
                               QStringLiteral("secret")},
                 transport, log)
    {
    }
};

// Set once in LLVMFuzzerInitialize, after the application object exists, and shared by every
// input.
Store *store = nullptr;

// Lower-case digits are refused because Signature Version 4 asks for upper-case escapes: "%2F"
// passes, "%2f" does not.
bool isUpperHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool onlyEncodedBytes(const QByteArray &encoded, bool slashAllowed)
{
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c == '%') {
            // Both digits must lie inside the array, so a cut-off "%4" at the end fails before it
            // is indexed.
            if (i + 2 >= encoded.size() || !isUpperHexDigit(encoded.at(i + 1)) || !isUpperHexDigit(encoded.at(i + 2)))
                return false;
            i += 2;
            continue;
        }
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                                || c == '_' || c == '.' || c == '~';
        if (!unreserved && !(slashAllowed && c == '/'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Static because Qt keeps using the application object after this function returns.
    static QCoreApplication app(*argc, *argv);
    store = new Store;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = fuzzBytes(data, size);
    for (const bool keepSlash : {true, false}) {
        const QByteArray encoded = SigV4Signer::uriEncode(raw, keepSlash);
        fuzzCheck(onlyEncodedBytes(encoded, keepSlash), "an encoded key holds only unreserved bytes and %XX",
                  QString::fromLatin1(encoded));
        fuzzCheck(QByteArray::fromPercentEncoding(encoded) == raw, "an encoded key decodes to the key",
                  QString::fromLatin1(encoded));
    }

    // Invalid UTF-8 turns into replacement characters here, so the byte 0xFF becomes EF BF BD. The
    // checks below therefore compare with key.toUtf8(), not with raw.
    const QString key = QString::fromUtf8(raw);
    const QByteArray path = store->client.objectPath(key);
    // Slashes are encoded in a query value, so the key "a/b" is sent as "a%2Fb". The parameters
    // stand in name order, as the canonical query needs.
    const QByteArray query = "list-type=2&prefix=" + SigV4Signer::uriEncode(key.toUtf8(), false);
    // A fixed time keeps the signature the same whenever an input is replayed.
    const QNetworkRequest request =
        store->client.signedRequest(path, query, {}, QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC));
    const QUrl url = request.url();
    fuzzCheck(url.isValid(), "the request URL is valid", QString::fromLatin1(path));
    const QByteArray sentPath = url.path(QUrl::FullyEncoded).toLatin1();
    // "/store" is the path part of the configured host, which objectPath leaves out. Reading the
    // URL fully encoded shows whether QUrl re-encoded or decoded anything on the way.
    fuzzCheck(sentPath == "/store" + path, "the path sent is the path signed",
              QString::fromLatin1(sentPath) + QStringLiteral(" vs /store") + QString::fromLatin1(path));
    fuzzCheck(url.query(QUrl::FullyEncoded).toLatin1() == query, "the query sent is the query signed",
              url.query(QUrl::FullyEncoded) + QStringLiteral(" vs ") + QString::fromLatin1(query));
    // sizeof counts the closing NUL, hence the minus one: 24 characters are skipped, leaving the
    // encoded key.
    const QByteArray keyPart = sentPath.mid(qsizetype(sizeof("/store/quillon-programs/") - 1));
    if (!key.isEmpty())
        fuzzCheck(QByteArray::fromPercentEncoding(keyPart) == key.toUtf8(), "the key comes out of the URL unchanged", key);
    return 0;
}
