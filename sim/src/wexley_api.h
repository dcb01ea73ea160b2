#pragma once

#include "http_server.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

class SiteState;
class TokenIssuer;

/// The identity service: OAuth 2 tokens (service-account password grant and
/// client-credentials impersonation) and one-time application codes.
class WexleyApi : public QObject
{
    Q_OBJECT
public:
    WexleyApi(SiteState &state, const TokenIssuer &tokens, QObject *parent = nullptr);

    /// `rest` holds the path segments after "/wexley".
    HttpResponse handle(const HttpRequest &request, const QStringList &rest, const ordered_json &caller);
    /// Whether the path needs a bearer token (the token endpoint does not).
    static bool needsBearer(const QStringList &rest);

    /// A token for a user as the impersonation grant would give it.
    QByteArray tokenFor(const QString &email, qint64 lifetimeSeconds = 0) const;

    /// Every code handed out, newest last, with the appId it was made for.
    ordered_json appCodes() const { return m_appCodes; }
    /// The code record, or nullptr.
    ordered_json *findCode(const QString &code);
    void markApproved(const QString &appId, const QString &email);

    qint64 tokenLifetime() const { return m_tokenLifetime; }
    qint64 appCodeLifetime() const { return m_appCodeLifetime; }
    void setLifetimes(qint64 tokenSeconds, qint64 appCodeSeconds);
    /// Back to the seed's lifetimes; codes handed out are kept (stations may be mid-sign-in).
    void reset();

signals:
    void appCodeGenerated(const QString &appId, const QString &location, const QString &category);

private:
    HttpResponse token(const HttpRequest &request);
    HttpResponse generate(const HttpRequest &request);
    HttpResponse authenticate(const HttpRequest &request, const ordered_json &caller);
    ordered_json userClaims(const QString &email, bool withEmail) const;

    SiteState &m_state;
    const TokenIssuer &m_tokens;
    ordered_json m_appCodes = ordered_json::array();
    qint64 m_tokenLifetime = 3600;
    qint64 m_appCodeLifetime = 120;
};
