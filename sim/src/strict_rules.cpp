/*
 * Checks the form of a request before its content is handled: refusal() picks the rules by service
 * name and returns the first problem found as a message, or an empty string when there is none.
 * The services that use the bearer headers share one header check, after which quillon requests
 * are checked by body and the side services by path. The functions keep no state, so the order of
 * the checks only decides which problem gets reported. A service name without a branch of its own
 * passes unchecked.
 */
#include "strict_rules.h"

#include <nlohmann/json.hpp>

#include <QStringList>

namespace {

// The header is looked up in lower case, so this relies on the request storing its header names
// that way. A blank value counts as missing unless mayBeEmpty is set, but even then the header
// itself must be present.
QString missingHeader(const HttpRequest &request, const QByteArray &name, const QByteArray &mustStartWith = {},
                      bool mayBeEmpty = false)
{
    const QByteArray key = name.toLower();
    if (!request.headers.contains(key) || (!mayBeEmpty && request.headers.value(key).trimmed().isEmpty()))
        return QStringLiteral("Missing header %1").arg(QString::fromLatin1(name));
    // Only the received value is lowered, so mustStartWith has to be passed in lower case.
    // Matching a prefix lets parameters follow: "Application/JSON; charset=utf-8" passes for
    // "application/json".
    if (!mustStartWith.isEmpty() && !request.headers.value(key).trimmed().toLower().startsWith(mustStartWith))
        return QStringLiteral("Header %1 must be %2, not \"%3\"")
            .arg(QString::fromLatin1(name), QString::fromLatin1(mustStartWith), QString::fromUtf8(request.headers.value(key)));
    return {};
}

/// The headers every bearer-token request of the station carries. The client name is the
/// station's program name, empty until the station has been given one, but always sent.
QString missingBearerHeaders(const HttpRequest &request)
{
    for (const QString &problem : {missingHeader(request, "X-Client-Name", {}, true),
                                   missingHeader(request, "Content-Type", "application/json")})
        if (!problem.isEmpty())
            return problem;
    return {};
}

QString quillonBody(const HttpRequest &request)
{
    const QStringList &segments = request.segments;
    if (request.method != "POST")
        return {};
    // For an empty path the index is -1, for which value() returns an empty string instead of
    // failing.
    const QString last = segments.value(segments.size() - 1);
    if (last == QLatin1String("transition")) {
        // With exceptions turned off, broken JSON gives a discarded value that is not an object,
        // so it gets the same answer as a missing "note".
        const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_object() || !body.contains("note") || !body["note"].is_string())
            return QStringLiteral("A transition body needs \"note\" (a text, \"\" for none)");
    }
    if (last == QLatin1String("create-components") && request.body.trimmed().isEmpty())
        return QStringLiteral("create-components needs a body (\"{}\")");
    return {};
}

QString sideServicePath(const HttpRequest &request, const QString &service)
{
    const QString location = request.segments.value(3);
    if (!location.isEmpty() && location != location.toUpper())
        return QStringLiteral("Location \"%1\" must be upper case").arg(location);
    // This relies on a trailing slash adding an empty segment: with it the path has six segments,
    // and exactly five means the slash was left out.
    if (service == QLatin1String("varrick") && request.segments.value(4) == QLatin1String("assignBoxType")
        && request.segments.size() == 5)
        return QStringLiteral("assignBoxType must be posted to \"assignBoxType/\" (with the trailing slash)");
    return {};
}

} // namespace

QString StrictRules::refusal(const HttpRequest &request, const QString &service)
{
    if (service == QLatin1String("quillon")) {
        if (QString problem = missingBearerHeaders(request); !problem.isEmpty())
            return problem;
        return quillonBody(request);
    }
    if (service == QLatin1String("dravo") || service == QLatin1String("kelvane") || service == QLatin1String("varrick")) {
        if (QString problem = missingBearerHeaders(request); !problem.isEmpty())
            return problem;
        return sideServicePath(request, service);
    }
    if (service == QLatin1String("wexley")) {
        // The token endpoint takes a form body, so the JSON content type of the other wexley paths
        // must not be demanded here.
        if (request.segments.value(1) == QLatin1String("oauth2")) {
            if (QString problem = missingHeader(request, "X-Client-Name", {}, true); !problem.isEmpty())
                return problem;
            return missingHeader(request, "Content-Type", "application/x-www-form-urlencoded");
        }
        return missingBearerHeaders(request);
    }
    if (service == QLatin1String("sableway"))
        return missingHeader(request, "Content-Type", "application/json");
    return {};
}
