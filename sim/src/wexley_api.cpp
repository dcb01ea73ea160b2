/*
 * Serves the token endpoint and the application-code endpoints, with accounts and default
 * lifetimes read from the shared SiteState and signing left to the TokenIssuer. handle() routes by
 * path and method; token() turns a grant into an access token. An application code goes through
 * two calls: generate() signs it and records it in m_appCodes, and authenticate() later looks up
 * that record, verifies the code and marks it used. A code must therefore pass both the signature
 * check and the lookup in this object's list.
 */
#include "wexley_api.h"

#include "api_replies.h"
#include "site_state.h"
#include "token_issuer.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUuid>

using ApiReplies::error;
using ApiReplies::json;
using ApiReplies::q;
using ApiReplies::s;

namespace {


// The first match wins. A missing key and an empty value both give an empty string, so callers
// can't tell them apart.
QString formValue(const QList<QPair<QString, QString>> &form, const QString &key)
{
    for (const auto &[k, v] : form)
        if (k == key)
            return v;
    return {};
}

} // namespace

// Both references are kept, so the state and the issuer must outlive this object. reset() reads
// the identity data at once, which means the state must be loaded before construction.
WexleyApi::WexleyApi(SiteState &state, const TokenIssuer &tokens, QObject *parent)
    : QObject(parent), m_state(state), m_tokens(tokens)
{
    reset();
}

void WexleyApi::reset()
{
    // Replaces whatever setLifetimes() had set; the fallbacks apply when the seed names no
    // lifetime.
    m_tokenLifetime = m_state.identity().value("tokenLifetimeSeconds", 3600);
    m_appCodeLifetime = m_state.identity().value("appCodeLifetimeSeconds", 120);
}

// Zero or a negative number leaves a lifetime as it is: setLifetimes(600, 0) changes only the
// token lifetime. Tokens and codes already issued keep the expiry signed into them.
void WexleyApi::setLifetimes(qint64 tokenSeconds, qint64 appCodeSeconds)
{
    if (tokenSeconds > 0)
        m_tokenLifetime = tokenSeconds;
    if (appCodeSeconds > 0)
        m_appCodeLifetime = appCodeSeconds;
}

bool WexleyApi::needsBearer(const QStringList &rest)
{
    return rest.value(0) == "api";
}

// The user list only supplies the display name, matched without regard to case; an address not
// listed there still gets claims, with the address itself as name. The other claims keep the
// address as the caller spelled it.
ordered_json WexleyApi::userClaims(const QString &email, bool withEmail) const
{
    std::string name = s(email);
    for (const auto &user : m_state.identity().value("users", ordered_json::array()))
        if (q(user.value("email", std::string())).compare(email, Qt::CaseInsensitive) == 0)
            name = user.value("name", name);
    ordered_json claims = {{"aud", "quillon"}, {"iss", s(m_state.baseUrl() + "/wexley")}, {"sub", s(email)},
                           {"roles", {"Station.Operator"}}, {"unique_name", s(email)}, {"name", name},
                           {"upn", s(email)}, {"azuretenant", "quillon-sim"},
                           {"appid", m_state.identity().value("clientId", std::string())}};
    // The service account's token names its user only by upn, as the directory does.
    if (withEmail)
        claims["email"] = s(email);
    return claims;
}

// A lifetime of zero or less means the configured token lifetime.
QByteArray WexleyApi::tokenFor(const QString &email, qint64 lifetimeSeconds) const
{
    return m_tokens.issue(userClaims(email, true), lifetimeSeconds > 0 ? lifetimeSeconds : m_tokenLifetime);
}

// A known path with the wrong method gets 405, an unknown path 404. The caller's claims matter
// only to authenticate(), which records who approved the code.
HttpResponse WexleyApi::handle(const HttpRequest &request, const QStringList &rest, const ordered_json &caller)
{
    if (rest.size() == 2 && rest[0] == "oauth2" && rest[1] == "token")
        return request.method == "POST" ? token(request) : error(405, "Use POST");
    if (rest.size() == 3 && rest[0] == "api" && rest[1] == "appcode" && rest[2] == "generate")
        return request.method == "POST" ? generate(request) : error(405, "Use POST");
    if (rest.size() == 3 && rest[0] == "api" && rest[1] == "appcode" && rest[2] == "authenticate")
        return request.method == "POST" ? authenticate(request, caller) : error(405, "Use POST");
    return error(404, "No route for " + request.path);
}

HttpResponse WexleyApi::token(const HttpRequest &request)
{
    const auto form = HttpServer::parseForm(request.body);
    const ordered_json &identity = m_state.identity();
    // The client is checked before the grant, so a wrong client gets 401 whatever else the form
    // holds.
    if (formValue(form, "client_id") != q(identity.value("clientId", std::string()))
        || formValue(form, "client_secret") != q(identity.value("clientSecret", std::string())))
        return error(401, "invalid_client", "E_CLIENT");
    const QString grant = formValue(form, "grant_type");
    ordered_json claims;
    if (grant == "password") {
        const QString user = formValue(form, "username");
        const QString password = formValue(form, "password");
        const ordered_json account = identity.value("serviceAccount", ordered_json::object());
        // The service account's address is compared without regard to case, while the listed users
        // below must match exactly.
        bool known = user.compare(q(account.value("email", std::string())), Qt::CaseInsensitive) == 0
                     && password == q(account.value("password", std::string()));
        for (const auto &entry : identity.value("users", ordered_json::array()))
            if (entry.contains("password") && q(entry.value("email", std::string())) == user
                && q(entry["password"].get<std::string>()) == password)
                known = true;
        if (!known)
            return error(400, "invalid_grant", "E_CREDENTIALS");
        // Without the "email" claim, authenticate() falls back to "upn" for this caller.
        claims = userClaims(user, false);
    } else if (grant == "client_credentials") {
        const QString impersonate = formValue(form, "impersonate").trimmed();
        // Only an "@" is required; the address need not belong to a listed user.
        if (impersonate.isEmpty() || !impersonate.contains('@'))
            return error(400, "invalid_request", "E_IMPERSONATE");
        claims = userClaims(impersonate, true);
    } else {
        return error(400, "unsupported_grant_type", "E_GRANT");
    }
    const QByteArray accessToken = m_tokens.issue(claims, m_tokenLifetime);
    return json(200, {{"access_token", accessToken.toStdString()}, {"token_type", "Bearer"},
                      {"expires_in", m_tokenLifetime},
                      {"refresh_token", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}});
}

HttpResponse WexleyApi::generate(const HttpRequest &request)
{
    const auto body = ApiReplies::object(request.body);
    if (!body || !body->contains("appId") || !(*body)["appId"].is_string() || (*body)["appId"].get<std::string>().empty())
        return error(400, "The body needs \"appId\"", "E_BODY");
    // Gives an empty string for a key that is absent or not a string, so a numeric "location" is
    // treated as left out instead of throwing.
    auto text = [&](const char *key) {
        return body->contains(key) && (*body)[key].is_string() ? (*body)[key].get<std::string>() : std::string();
    };
    const std::string appId = text("appId"), location = text("location"), category = text("category");
    // The random "jti" makes each code's text different even for equal requests within one second,
    // which findCode() needs because it returns the first match.
    ordered_json claims = {{"typ", "appcode"}, {"iss", s(m_state.baseUrl() + "/wexley")}, {"appId", appId},
                           {"location", location}, {"category", category},
                           {"jti", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}};
    // The claim is present only if the request had the key, whereas the record below holds
    // "requestId" in either case, empty if need be.
    if (body->contains("requestId"))
        claims["requestId"] = text("requestId");
    const QByteArray code = m_tokens.issue(claims, m_appCodeLifetime);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // "expiresAt" in the record is for readers of the list; authenticate() goes by the "exp"
    // signed into the code.
    m_appCodes.push_back({{"code", code.toStdString()}, {"appId", appId}, {"location", location},
                          {"category", category}, {"requestId", text("requestId")},
                          {"createdAt", SiteState::isoTime(now)},
                          {"expiresAt", SiteState::isoTime(now.addSecs(m_appCodeLifetime))},
                          {"approvedBy", nullptr}, {"used", false}});
    // Emitted after the record is stored, so a directly connected slot can already find the code
    // or mark it approved.
    emit appCodeGenerated(q(appId), q(location), q(category));
    return json(200, {{"statusCode", "200"}, {"result", {{"code", code.toStdString()}, {"expiresIn", m_appCodeLifetime}}}});
}

// The pointer refers into m_appCodes and may dangle once generate() appends another record, so
// don't keep it across requests.
ordered_json *WexleyApi::findCode(const QString &code)
{
    for (auto &entry : m_appCodes)
        if (entry["code"] == s(code))
            return &entry;
    return nullptr;
}

// Marks every record of the app that has no approver yet and leaves earlier approvals alone.
// "used" is not touched, so the code can still be authenticated once.
void WexleyApi::markApproved(const QString &appId, const QString &email)
{
    for (auto &entry : m_appCodes)
        if (entry["appId"] == s(appId) && entry["approvedBy"].is_null())
            entry["approvedBy"] = s(email);
}

// Only a malformed body gets 400. A refused code is answered with 200 and "success" false, so
// clients must read the body. A refusal leaves the record unchanged.
HttpResponse WexleyApi::authenticate(const HttpRequest &request, const ordered_json &caller)
{
    const auto body = ApiReplies::object(request.body);
    if (!body || !body->contains("code") || !(*body)["code"].is_string())
        return error(400, "The body needs \"code\"", "E_BODY");
    const QString code = q((*body)["code"].get<std::string>());
    ordered_json *entry = findCode(code);
    auto refuse = [](const char *description) {
        return json(200, {{"success", false}, {"description", description}});
    };
    if (!entry)
        return refuse("Unknown application code");
    ordered_json claims;
    QString reason;
    if (!m_tokens.verify(code.toUtf8(), &claims, &reason))
        return refuse("Application code expired");
    // Checked after the expiry, so a used code that has since expired is reported as expired.
    if ((*entry)["used"] == true)
        return refuse("Application code already used");
    (*entry)["used"] = true;
    // Takes "email", then "upn", then an empty string. The caller must be a JSON object, since
    // value() throws on other types.
    const std::string email = caller.value("email", caller.value("upn", std::string()));
    (*entry)["approvedBy"] = email;
    return json(200, {{"success", true}, {"description", "Approved"}, {"appId", (*entry)["appId"]},
                      {"user", {{"email", email}}}, {"location", (*entry)["location"]}});
}
