/*
 * Extracts the claims from a JSON Web Token without asking any service. The token is split at its
 * dots, the second part is decoded from base64url and parsed as JSON, and JsonReader then picks
 * out the claims. The other parts of the token are not read.
 */
#include "core/api/wexley/access_token_payload.h"

#include "core/data/json_reader.h"

namespace {

QByteArray decodeBase64Url(QByteArray part)
{
    // Maps the URL alphabet to the standard one first, because the strict decoding below stops at
    // '-' and '_'.
    part.replace('-', '+').replace('_', '/');
    // A part of 10 characters gets two '=' to reach 12; a length already divisible by 4, zero
    // included, gets none.
    while (part.size() % 4 != 0)
        part.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(part, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JsonParseError(QStringLiteral("AccessTokenPayload: the token's payload is not base64"));
    return *decoded;
}

} // namespace

AccessTokenPayload AccessTokenPayload::fromJson(const QString &accessToken)
{
    AccessTokenPayload payload;
    const QStringList parts = accessToken.split(QLatin1Char('.'));
    // Returning before any decoding lets an access token that is not dotted pass without an
    // exception, with both times left at 0.
    if (parts.size() < 2)
        return payload;

    const QByteArray bytes = decodeBase64Url(parts.at(1).toLatin1());
    const ordered_json json = ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    // The false given to parse switches off the library's own exceptions, so malformed text shows
    // up as a discarded value and leaves here as JsonParseError.
    if (json.is_discarded())
        throw JsonParseError(QStringLiteral("AccessTokenPayload: the token's payload is not JSON"));
    const JsonReader reader(json, "AccessTokenPayload");

    if (const ordered_json *roles = reader.find("roles")) {
        if (!roles->is_array())
            reader.fail("roles", QStringLiteral("is not a list"));
        // A role that is not a string is kept as its JSON text, so 7 becomes "7" instead of
        // failing the token.
        for (const ordered_json &role : *roles)
            payload.roles.append(role.is_string() ? jsonText(role) : QString::fromStdString(role.dump()));
    }
    // Absent time claims keep 0 (the token then counts as expired); present ones must be integers.
    payload.exp = reader.optionalInt64("exp");
    payload.nbf = reader.optionalInt64("nbf");
    payload.uniqueName = reader.optionalText("unique_name");
    payload.name = reader.optionalText("name");
    // The choice depends on finding "email", not on its content: with "email": "" the "upn" claim
    // is not read.
    payload.email = reader.find("email") ? reader.optionalText("email") : reader.optionalText("upn");
    payload.azureTenant = reader.optionalText("azuretenant");
    return payload;
}
