#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

/// Issues and checks the JWT-shaped tokens of the identity service:
/// base64url(header) "." base64url(claims) "." base64url(HMAC-SHA256).
class TokenIssuer
{
public:
    TokenIssuer();

    /// Adds "iat", "nbf" and "exp" (now + lifetime) to the claims and signs them.
    QByteArray issue(ordered_json claims, qint64 lifetimeSeconds) const;
    /// True when the signature is ours and now lies within nbf..exp; otherwise
    /// false with a reason fit for a 401 body.
    bool verify(const QByteArray &token, ordered_json *claims, QString *reason) const;

    static QByteArray base64Url(const QByteArray &bytes);

private:
    QByteArray m_secret;
};
