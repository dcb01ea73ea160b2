#pragma once

#include "http_server.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

using ordered_json = nlohmann::ordered_json;

/// Faults laid over the services by path prefix, for reliability tests and
/// benchmarks: latency, a burst of 503s, a fixed status, a malformed body.
class FaultInjector
{
public:
    /// Adds one fault from its control-API JSON; "" on success, else why not.
    QString add(const ordered_json &spec);
    void clear() { m_faults.clear(); }
    ordered_json list() const;

    struct Decision {
        int latencyMs = 0;
        std::optional<HttpResponse> replacement; ///< answer this instead of the service
        bool malformed = false;                  ///< break the service's body
    };
    /// What to do with a request; consumes one 503 of a burst.
    Decision decide(const HttpRequest &request);
    /// The service's answer with its body cut short, so no JSON reader accepts it.
    static HttpResponse malform(HttpResponse response);

private:
    struct Fault {
        QString path;
        int latencyMs = 0;
        int fail503 = 0;
        int status = 0;
        std::optional<QByteArray> body;
        bool malformed = false;
    };
    QList<Fault> m_faults;
};
