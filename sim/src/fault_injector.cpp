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
    if (fault.status != 0 && fault.status < 100)
        return "\"status\" must be an HTTP status";
    if (spec.contains("body")) {
        if (!spec["body"].is_string())
            return "\"body\" must be a text";
        fault.body = QByteArray::fromStdString(spec["body"].get<std::string>());
    }
    if (spec.contains("malformed")) {
        if (!spec["malformed"].is_boolean())
            return "\"malformed\" must be true or false";
        fault.malformed = spec["malformed"].get<bool>();
    }
    if (!fault.latencyMs && !fault.fail503 && !fault.status && !fault.malformed)
        return "The fault changes nothing: give latencyMs, fail503, status or malformed";
    m_faults.append(fault);
    return {};
}

ordered_json FaultInjector::list() const
{
    ordered_json out = ordered_json::array();
    for (const Fault &fault : m_faults) {
        ordered_json entry = {{"path", fault.path.toStdString()}, {"latencyMs", fault.latencyMs},
                              {"fail503", fault.fail503}, {"status", fault.status}, {"malformed", fault.malformed}};
        if (fault.body)
            entry["body"] = fault.body->toStdString();
        out.push_back(entry);
    }
    return out;
}

FaultInjector::Decision FaultInjector::decide(const HttpRequest &request)
{
    Decision decision;
    for (Fault &fault : m_faults) {
        if (!request.path.startsWith(fault.path))
            continue;
        decision.latencyMs = qMax(decision.latencyMs, fault.latencyMs);
        if (!decision.replacement && fault.fail503 > 0) {
            --fault.fail503;
            decision.replacement = HttpResponse::json(503, R"x({"message":"Service Unavailable (injected)"})x");
        }
        if (!decision.replacement && fault.status) {
            decision.replacement = fault.body ? HttpResponse::text(fault.status, *fault.body, "application/json")
                                              : HttpResponse::json(fault.status, R"({"message":"Injected failure"})");
        }
        decision.malformed = decision.malformed || fault.malformed;
    }
    return decision;
}

HttpResponse FaultInjector::malform(HttpResponse response)
{
    const QByteArray body = response.body;
    response.body = body.isEmpty() ? QByteArray("{\"broken\": ") : body.left(qMax<qsizetype>(1, body.size() / 2)) + "\x01<!--";
    return response;
}
