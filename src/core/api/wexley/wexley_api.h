#pragma once

#include "core/api/wexley/wexley_token.h"
#include "core/network/base_network_api.h"

#include <qcoro/qcorotask.h>

/// The identity service: station and impersonation tokens, and one-time application codes.
class WexleyApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    /// A new application code for this station (sent with the API's location); requestId only when set.
    QCoro::Task<QString> fetchApplicationCode(QString appId, QString category, QString requestId);
    /// Confirms another station's code; answers the service's body text unchanged. A refused code
    /// raises UnauthorisedException "Cannot authenticate: <description>".
    QCoro::Task<QString> authenticateWithApplicationCode(QString code);
    QCoro::Task<WexleyToken> fetchTokenByLogin(QString username, QString password, QString clientId,
                                               QString clientSecret);
    QCoro::Task<WexleyToken> fetchTokenByImpersonating(QString clientId, QString clientSecret, QString impersonate);

    /// Accept, X-Client-Name, Content-Type form: the headers of a token request (no Authorization).
    HttpHeaders createTokenHeaders() const;

private:
    QCoro::Task<WexleyToken> fetchToken(QueryMap form);
};
