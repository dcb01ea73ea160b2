#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

/// The claims the station reads from an identity-service access token.
struct AccessTokenPayload {
    QStringList roles;
    std::int64_t exp = 0;
    std::int64_t nbf = 0;
    QString uniqueName;
    QString name;
    /// The "email" claim, else the "upn" claim.
    QString email;
    QString azureTenant;

    /// Reads the claims of a JSON Web Token (its second part, base64url with or without padding).
    /// A token with fewer than two parts gives the defaults; a claim of the wrong type, or a
    /// second part that is not base64 JSON, throws JsonParseError.
    static AccessTokenPayload fromJson(const QString &accessToken);
};
