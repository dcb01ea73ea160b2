/*
 * Converts the token answer from JSON and back. The claims are not written out, because fromJson
 * derives them again from the access token.
 */
#include "core/api/wexley/wexley_token.h"

#include "core/data/json_reader.h"

WexleyToken WexleyToken::fromJson(const ordered_json &json)
{
    const JsonReader reader(json, "WexleyToken");
    WexleyToken token;
    token.accessToken = reader.requiredText("access_token");
    token.tokenType = reader.nullableText("token_type");
    token.expiresIn = reader.requiredInt64("expires_in");
    token.refreshToken = reader.nullableText("refresh_token");
    // Needs accessToken to be set already. A JsonParseError from the claims is not caught, so no
    // partly filled token is returned.
    token.payload = AccessTokenPayload::fromJson(token.accessToken);
    return token;
}

ordered_json WexleyToken::toJson() const
{
    // An unset text is written as null, so its key stays in the output.
    const auto optionalText = [](const std::optional<QString> &text) {
        return text ? toJsonText(*text) : ordered_json(nullptr);
    };
    return {{"access_token", toJsonText(accessToken)},
            {"token_type", optionalText(tokenType)},
            {"expires_in", expiresIn},
            {"refresh_token", optionalText(refreshToken)}};
}
