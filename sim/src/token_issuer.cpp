/*
 * Builds and checks tokens signed with a secret that lives as long as the TokenIssuer object.
 * issue() stamps the time claims and signs the encoded header and claims; verify() recomputes that
 * signature over the received text before it decodes the claims and looks at the times. Both need
 * the same secret, so a token has to be checked by the instance that issued it.
 */
#include "token_issuer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

// Applied to "nbf" alone; "exp" gets no allowance.
constexpr qint64 kClockSkewSeconds = 5;

QByteArray sign(const QByteArray &secret, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
}

} // namespace

TokenIssuer::TokenIssuer()
{
    // A fresh key per run: tokens from an earlier simulator never pass.
    m_secret.resize(32);
    // generate() fills whole 32-bit words, so the secret's size must stay a multiple of four; 32
    // bytes make eight words.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(m_secret.data()),
                                         reinterpret_cast<quint32 *>(m_secret.data() + m_secret.size()));
}

QByteArray TokenIssuer::base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray TokenIssuer::issue(ordered_json claims, qint64 lifetimeSeconds) const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // These three overwrite claims of the same name passed in by the caller.
    claims["iat"] = now;
    claims["nbf"] = now;
    claims["exp"] = now + lifetimeSeconds;
    const ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const QByteArray signingInput = base64Url(QByteArray::fromStdString(header.dump())) + '.'
                                    + base64Url(QByteArray::fromStdString(claims.dump()));
    return signingInput + '.' + base64Url(sign(m_secret, signingInput));
}

// Writes *claims only on success and *reason only on failure; both pointers must be valid.
bool TokenIssuer::verify(const QByteArray &token, ordered_json *claims, QString *reason) const
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) {
        *reason = "Malformed token";
        return false;
    }
    const QByteArray signingInput = parts[0] + '.' + parts[1];
    const QByteArray expected = base64Url(sign(m_secret, signingInput));
    if (expected != parts[2]) {
        *reason = "Invalid token signature";
        return false;
    }
    const auto decoded = QByteArray::fromBase64Encoding(parts[1], QByteArray::Base64UrlEncoding);
    if (!decoded) {
        *reason = "Malformed token";
        return false;
    }
    ordered_json parsed = ordered_json::parse(decoded.decoded.toStdString(), nullptr, false);
    if (!parsed.is_object() || !parsed.contains("exp") || !parsed["exp"].is_number_integer()) {
        *reason = "Malformed token";
        return false;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A token issued at 1000 for 60 seconds passes at 1059 and is refused at 1060.
    if (parsed["exp"].get<qint64>() <= now) {
        *reason = "Token expired";
        return false;
    }
    if (parsed.value("nbf", qint64(0)) > now + kClockSkewSeconds) {
        *reason = "Token not yet valid";
        return false;
    }
    *claims = std::move(parsed);
    return true;
}
