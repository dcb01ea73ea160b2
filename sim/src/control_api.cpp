/*
 * Answers the control routes that read and change the simulator's state. handle() compares one
 * path segment and the method in a run of ifs; a known name with an unhandled method falls out of
 * its block to the 404 at the end. Where a POST changes a setting, it then shares GET's answer, so
 * the client sees the state now in force. Setters hand back a problem as text, and an empty text
 * means success. approve() and printing() handle the two routes that publish messages and so
 * depend on the phone bus.
 */
#include "control_api.h"

#include "api_replies.h"
#include "log_sink.h"
#include "printer_port.h"
#include "site_simulator.h"
#include "wexley_api.h"

using ApiReplies::error;
using ApiReplies::json;
using ApiReplies::q;
using ApiReplies::s;

namespace {


// Gives an empty text for a missing key and for a value of another type alike, so the caller's
// isEmpty() covers both; {"email": 5} reads as no email.
QString text(const ordered_json &body, const char *key)
{
    return body.contains(key) && body[key].is_string() ? q(body[key].get<std::string>()) : QString();
}

} // namespace

HttpResponse ControlApi::handle(const HttpRequest &request, const QStringList &rest)
{
    const QString what = rest.value(0);
    const QByteArray method = request.method;
    if (rest.size() > 1)
        return error(404, "No control route " + request.path);
    if (what == "health" && method == "GET")
        return json(200, {{"ok", true}});
    if (what == "reset" && method == "POST") {
        m_sim.reset();
        return json(200, {{"reset", true}});
    }
    if (what == "config" && method == "GET")
        return json(200, m_sim.deploymentConfig());
    if (what == "log-lines") {
        if (method == "DELETE") {
            m_sim.logSink().clear();
            return json(200, {{"cleared", true}});
        }
        if (method == "GET") {
            ordered_json lines = ordered_json::array();
            for (const QString &line : m_sim.logSink().lines())
                lines.push_back(s(line));
            return json(200, lines);
        }
    }
    if (what == "log-sink") {
        if (method == "POST") {
            // With exceptions turned off, text that is no JSON becomes a discarded value, and the
            // is_object() test below refuses it with the same 400 as a wrong shape.
            const ordered_json body = ordered_json::parse(request.body.toStdString(), nullptr, false);
            if (!body.is_object() || !body.contains("mode") || !body["mode"].is_string())
                return error(400, "Give {\"mode\": \"normal\" | \"refuse\" | \"swallow\"}");
            const QString problem = m_sim.logSink().setMode(QString::fromStdString(body["mode"].get<std::string>()));
            if (!problem.isEmpty())
                return error(400, problem);
        }
        // A POST that gets this far has set the mode, so it shares GET's answer. Other methods
        // drop to the final 404.
        if (method == "POST" || method == "GET")
            return json(200, {{"mode", s(m_sim.logSink().mode())}});
    }
    if (what == "printer-port") {
        if (method == "POST") {
            const ordered_json body = ordered_json::parse(request.body.toStdString(), nullptr, false);
            if (!body.is_object() || !body.contains("mode") || !body["mode"].is_string())
                return error(400, "Give {\"mode\": \"normal\" | \"jam\"}");
            const QString problem = m_sim.printerPort().setMode(QString::fromStdString(body["mode"].get<std::string>()));
            if (!problem.isEmpty())
                return error(400, problem);
        }
        if (method == "POST" || method == "GET")
            return json(200, {{"mode", s(m_sim.printerPort().mode())}});
    }
    if (what == "print-jobs") {
        if (method == "DELETE") {
            m_sim.clearPrintJobs();
            return json(200, {{"cleared", true}});
        }
        if (method == "GET") {
            // Only "1" and lower-case "true" ask for detail. Any other value, or none, gives the
            // short form: a plain list of Base64 texts without via and printer.
            const bool detail = request.queryValue("detail") == "1" || request.queryValue("detail") == "true";
            ordered_json jobs = ordered_json::array();
            for (const auto &job : m_sim.printJobs()) {
                // Print data may hold any bytes, but dump() throws on text that is not UTF-8.
                // Base64 keeps the answer plain ASCII and the data exact.
                const std::string data = job.data.toBase64().toStdString();
                if (detail)
                    jobs.push_back({{"via", s(job.via)}, {"printer", s(job.printer)}, {"data", data}});
                else
                    jobs.push_back(data);
            }
            return json(200, jobs);
        }
    }
    if (what == "state" && method == "GET") {
        // What a site's services hold now, for tests that check the effect of a whole run.
        const QString location = request.queryValue("site").isEmpty() ? QStringLiteral("LV") : request.queryValue("site");
        const ordered_json *site = m_sim.state().site(location);
        if (!site)
            return error(404, "No site " + location);
        // A site without side data is no error: it is shown as an empty object, so the key "side"
        // is there in either case.
        const ordered_json *side = m_sim.state().sideSite(location);
        // The shipments come in one list and are picked by "_location". One without that key reads
        // as an empty location, which matches no site here.
        ordered_json shipments = ordered_json::array();
        for (const auto &shipment : m_sim.state().shipments())
            if (shipment.value("_location", std::string()) == location.toStdString())
                shipments.push_back(shipment);
        return json(200, {{"site", *site}, {"side", side ? *side : ordered_json::object()}, {"shipments", shipments}});
    }
    if (what == "notes" && method == "GET")
        return json(200, m_sim.state().notes());
    if (what == "app-codes" && method == "GET")
        return json(200, m_sim.wexley().appCodes());
    if (what == "requests") {
        if (method == "DELETE") {
            m_sim.clearRequestLog();
            return json(200, {{"cleared", true}});
        }
        if (method == "GET")
            return json(200, m_sim.requestLog());
    }
    if (what == "store-requests") {
        if (method == "DELETE") {
            m_sim.clearStoreRequestLog();
            return json(200, {{"cleared", true}});
        }
        if (method == "GET") {
            ordered_json lines = ordered_json::array();
            for (const QString &line : m_sim.storeRequestLog())
                lines.push_back(line.toStdString());
            return json(200, lines);
        }
    }
    if (what == "faults") {
        if (method == "DELETE") {
            m_sim.faults().clear();
            return json(200, {{"cleared", true}});
        }
        if (method == "GET")
            return json(200, m_sim.faults().list());
        if (method == "POST") {
            const auto body = ordered_json::parse(request.body.toStdString(), nullptr, false);
            const QString problem = m_sim.faults().add(body);
            if (!problem.isEmpty())
                return error(400, problem, "E_FAULT");
            return json(200, m_sim.faults().list());
        }
    }
    if (what == "token" && method == "GET") {
        const QString email = request.queryValue("email");
        if (!email.contains('@'))
            return error(400, "Give ?email=someone@example.com", "E_QUERY");
        // toLongLong() gives 0 for a missing or unreadable lifetime, and expires_in then shows
        // tokenLifetime(); ?lifetime=60 shows 60.
        const qint64 lifetime = request.queryValue("lifetime").toLongLong();
        return json(200, {{"access_token", m_sim.wexley().tokenFor(email, lifetime).toStdString()},
                          {"token_type", "Bearer"},
                          {"expires_in", lifetime > 0 ? lifetime : m_sim.wexley().tokenLifetime()}});
    }
    if (what == "identity" && method == "POST") {
        const auto body = ApiReplies::object(request.body);
        if (!body)
            return error(400, "The body must be a JSON object", "E_BODY");
        // A field left out is passed on as 0. The answer reads both lifetimes back instead of
        // echoing the request, so it shows what is in force.
        m_sim.wexley().setLifetimes(body->value("tokenLifetimeSeconds", qint64(0)),
                                    body->value("appCodeLifetimeSeconds", qint64(0)));
        return json(200, {{"tokenLifetimeSeconds", m_sim.wexley().tokenLifetime()},
                          {"appCodeLifetimeSeconds", m_sim.wexley().appCodeLifetime()}});
    }
    if (what == "station-messages") {
        if (method == "DELETE") {
            m_sim.phoneBus().clearStationMessages();
            return json(200, {{"cleared", true}});
        }
        if (method == "GET") {
            ordered_json messages = ordered_json::array();
            for (const auto &message : m_sim.phoneBus().stationMessages()) {
                // A body that is no JSON is shown as the text it was.
                const auto body = ordered_json::parse(message.body.toStdString(), nullptr, false);
                messages.push_back({{"receivedAt", SiteState::isoTime(message.receivedAt)},
                                    {"routingKey", s(message.routingKey)},
                                    {"body", body.is_discarded() ? ordered_json(message.body.toStdString()) : body}});
            }
            return json(200, {{"listening", m_sim.phoneBus().isListening()}, {"messages", messages}});
        }
    }
    if (what == "mode") {
        if (method == "POST") {
            const auto body = ApiReplies::object(request.body);
            if (!body)
                return error(400, "The body must be a JSON object", "E_BODY");
            // Both keys are checked before either is applied, so a refused request changes
            // nothing: {"strict": true, "variety": 1} gives 400 and leaves strict as it was.
            for (const char *key : {"strict", "variety"})
                if (body->contains(key) && !(*body)[key].is_boolean())
                    return error(400, QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)), "E_BODY");
            if (body->contains("strict"))
                m_sim.setStrict((*body)["strict"].get<bool>());
            if (body->contains("variety"))
                m_sim.setVariety((*body)["variety"].get<bool>());
        }
        if (method == "POST" || method == "GET")
            return json(200, {{"strict", m_sim.isStrict()}, {"variety", m_sim.isVariety()}});
    }
    if (what == "approve" && method == "POST")
        return approve(request);
    if (what == "printing" && method == "POST")
        return printing(request);
    return error(404, "No control route " + QString::fromLatin1(method) + ' ' + request.path);
}

// Finds the application by its code or its id, settles two locations and has the simulator publish
// the approval. A code wins when both are given, and the id in its record then replaces the appId
// from the body.
HttpResponse ControlApi::approve(const HttpRequest &request)
{
    const auto body = ApiReplies::object(request.body);
    if (!body)
        return error(400, "The body must be a JSON object", "E_BODY");
    const QString email = text(*body, "email");
    if (!email.contains('@'))
        return error(400, "\"email\" is required", "E_BODY");
    QString appId = text(*body, "appId");
    QString routeLocation, signInLocation = text(*body, "location");
    const QString code = text(*body, "appCode");
    const ordered_json *record = nullptr;
    if (!code.isEmpty()) {
        // A code has to be known, since the id comes from its record. An id given directly needs
        // no record, and record may then stay null.
        record = m_sim.wexley().findCode(code);
        if (!record)
            return error(404, "Unknown application code");
        appId = q((*record)["appId"].get<std::string>());
    } else if (!appId.isEmpty()) {
        const ordered_json codes = m_sim.wexley().appCodes();
        // There is no break, so with several codes for one id the last in the list decides. The
        // record comes from findCode() because codes ends with this block and a pointer into it
        // would dangle.
        for (const auto &entry : codes)
            if (entry["appId"] == s(appId))
                record = m_sim.wexley().findCode(q(entry["code"].get<std::string>()));
    } else {
        return error(400, "Give \"appCode\" or \"appId\"", "E_BODY");
    }
    // The station listens on the location it asked its code for; the operator may sign it in elsewhere.
    if (record)
        routeLocation = q((*record)["location"].get<std::string>());
    // The sign-in location is the body's, else the record's category, else the route location,
    // else LV. A record with location A and category B routes to A and signs in at B; with
    // "location": "C" in the body it still routes to A but signs in at C.
    if (signInLocation.isEmpty() && record)
        signInLocation = q((*record)["category"].get<std::string>());
    if (signInLocation.isEmpty())
        signInLocation = routeLocation.isEmpty() ? QStringLiteral("LV") : routeLocation;
    // Without a location from a record, the message goes where the sign-in is; a request that
    // names no location either gets LV for both.
    if (routeLocation.isEmpty())
        routeLocation = signInLocation;
    QString problem;
    if (!m_sim.approve(appId, email, routeLocation, signInLocation, &problem))
        return error(m_sim.phoneBus().isConfigured() ? 502 : 503, "Cannot publish the approval: " + problem, "E_BUS");
    return json(200, {{"published", true}, {"routingKey", s(PhoneBus::routingKey(routeLocation, "auth"))},
                      {"appId", s(appId)}, {"location", s(signInLocation)}});
}

HttpResponse ControlApi::printing(const HttpRequest &request)
{
    const auto body = ApiReplies::object(request.body);
    if (!body || !body->contains("printingData") || !(*body)["printingData"].is_object())
        return error(400, "The body needs \"location\" and \"printingData\": {...}", "E_BODY");
    const QString location = text(*body, "location").isEmpty() ? QStringLiteral("LV") : text(*body, "location");
    // Tested before sending, so that a missing broker gives 503 and 502 is left for a send that
    // failed.
    if (!m_sim.phoneBus().isConfigured())
        return error(503, "Cannot publish the print job: no message broker configured (--amqp-host)", "E_BUS");
    QString problem;
    // Only the inner object is sent, as compact JSON with its keys in the order the client gave
    // them.
    if (!m_sim.phoneBus().sendPrinting(location, QByteArray::fromStdString((*body)["printingData"].dump()), &problem))
        return error(502, "Cannot publish the print job: " + problem, "E_BUS");
    return json(200, {{"published", true}, {"routingKey", s(PhoneBus::routingKey(location, "printing"))}});
}
