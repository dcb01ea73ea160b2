#pragma once

#include "core/api/wexley/access_token_payload.h"
#include "core/settings/app_settings.h"

#include <QString>
#include <optional>

/// The identity service's token answer; the claims of the access token are read along with it.
struct WexleyToken {
    QString accessToken;
    std::optional<QString> tokenType;
    std::int64_t expiresIn = 0;
    /// Kept as received, never used.
    std::optional<QString> refreshToken;
    AccessTokenPayload payload;

    static WexleyToken fromJson(const ordered_json &json);
    /// access_token, token_type, expires_in, refresh_token (not the payload).
    ordered_json toJson() const;
};
