/*
 * Checks fault descriptions given as JSON, keeps the accepted ones in order and merges those that
 * match a request into one decision. add() fills a local fault and appends it only after the last
 * check, so a refused description leaves the list untouched. decide() counts bursts down in the
 * stored faults themselves, so list() shows what is left of them. It only sets flags for broken
 * bodies and connections; the caller has to act on them, with malform() for the body.
 */
#include "fault_injector.h"

QString FaultInjector::add(const ordered_json &spec)
{
    if (!spec.is_object())
        return "A fault is a JSON object";
    Fault fault;
    if (!spec.contains("path") || !spec["path"].is_string() || spec["path"].get<std::string>().empty()
        || spec["path"].get<std::string>()[0] != '/')
        return "\"path\" must be a path prefix starting with /";
    fault.path = QString::fromStdString(spec["path"].get<std::string>());
    // An empty result means the key is absent, which keeps the default, or its value was taken.
    // The range is tested on 64 bits before narrowing, so 4294967296 is refused instead of turning
    // into 0.
    auto readInt = [&](const char *key, int *out, int min, int max) -> QString {
        if (!spec.contains(key))
            return {};
        if (!spec[key].is_number_integer() || spec[key].get<qint64>() < min || spec[key].get<qint64>() > max)
            return QString("\"%1\" must be an integer from %2 to %3").arg(key, QString::number(min), QString::number(max));
        *out = spec[key].get<int>();
        return {};
    };
    for (const QString &error : {readInt("latencyMs", &fault.latencyMs, 0, 600000),
                                 readInt("fail503", &fault.fail503, 0, 1000000),
                                 readInt("status", &fault.status, 0, 599)})
        if (!error.isEmpty())
            return error;
    // The range check above lets 1 to 99 through; 0 stays allowed because it stands for no fixed
    // status.
    if (fault.status != 0 && fault.status < 100)
        return "\"status\" must be an HTTP status";
    if (spec.contains("body")) {
        if (!spec["body"].is_string())
            return "\"body\" must be a text";
        fault.body = QByteArray::fromStdString(spec["body"].get<std::string>());
    }
    for (const auto &[key, flag] : {std::pair{"malformed", &fault.malformed}, std::pair{"cut", &fault.cut},
                                    std::pair{"reset", &fault.reset}}) {
        if (!spec.contains(key))
            continue;
        if (!spec[key].is_boolean())
            return QString("\"%1\" must be true or false").arg(key);
        *flag = spec[key].get<bool>();
    }
    if (spec.contains("method")) {
        if (!spec["method"].is_string() || spec["method"].get<std::string>().empty())
            return "\"method\" must be an HTTP method";
        fault.method = QByteArray::fromStdString(spec["method"].get<std::string>()).toUpper();
    }
    if (spec.contains("server")) {
        if (spec["server"] != "s3" && spec["server"] != "services")
            return "\"server\" must be \"services\" or \"s3\"";
        fault.server = spec["server"] == "s3" ? Server::S3 : Server::Services;
    }
    // A body alone does not count, because decide() uses it only together with a status.
    if (!fault.latencyMs && !fault.fail503 && !fault.status && !fault.malformed && !fault.cut && !fault.reset)
        return "The fault changes nothing: give latencyMs, fail503, status, malformed, cut or reset";
    m_faults.append(fault);
    return {};
}

ordered_json FaultInjector::list() const
{
    ordered_json out = ordered_json::array();
    for (const Fault &fault : m_faults) {
        ordered_json entry = {{"path", fault.path.toStdString()}, {"latencyMs", fault.latencyMs},
                              {"fail503", fault.fail503}, {"status", fault.status}, {"malformed", fault.malformed},
                              {"cut", fault.cut}, {"reset", fault.reset},
                              {"server", fault.server == Server::S3 ? "s3" : "services"}};
        if (fault.body)
            entry["body"] = fault.body->toStdString();
        if (!fault.method.isEmpty())
            entry["method"] = fault.method.toStdString();
        out.push_back(entry);
    }
    return out;
}

FaultInjector::Decision FaultInjector::decide(const QString &path, Server server, const QByteArray &method)
{
    Decision decision;
    for (Fault &fault : m_faults) {
        // The path is compared as plain text, so "/api" also matches "/apis".
        if (fault.server != server || !path.startsWith(fault.path) || (!fault.method.isEmpty() && fault.method != method))
            continue;
        // Delays do not add up: matching faults of 200 and 500 ms give 500.
        decision.latencyMs = qMax(decision.latencyMs, fault.latencyMs);
        // The first fault to supply an answer wins, and a request already answered uses up no
        // later burst. With fail503 2 and status 500 in one fault, two requests get 503 and the
        // third gets 500.
        if (!decision.replacement && fault.fail503 > 0) {
            --fault.fail503;
            decision.replacement = HttpResponse::json(503, R"x({"message":"Service Unavailable (injected)"})x");
        }
        if (!decision.replacement && fault.status) {
            decision.replacement = fault.body ? HttpResponse::text(fault.status, *fault.body, "application/json")
                                              : HttpResponse::json(fault.status, R"({"message":"Injected failure"})");
        }
        decision.malformed = decision.malformed || fault.malformed;
        decision.cut = decision.cut || fault.cut;
        decision.reset = decision.reset || fault.reset;
    }
    return decision;
}

HttpResponse FaultInjector::malform(HttpResponse response)
{
    const QByteArray body = response.body;
    // A 10-byte body keeps 5 bytes. The control byte added after them may not stand raw anywhere
    // in JSON, so the result is broken even if the kept half could be read alone.
    response.body = body.isEmpty() ? QByteArray("{\"broken\": ") : body.left(qMax<qsizetype>(1, body.size() / 2)) + "\x01<!--";
    return response;
}
