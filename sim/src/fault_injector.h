#pragma once

#include "http_server.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

using ordered_json = nlohmann::ordered_json;

/// Faults laid over the services by path prefix, for reliability tests and
/// benchmarks: latency, a burst of 503s, a fixed status, a malformed body, a body
/// cut short on the wire, a connection reset. A fault is for the service port or,
/// with "server": "s3", for the S3 store's port.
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
        bool cut = false;                        ///< announce the whole body, send half, close
        bool reset = false;                      ///< reset the connection instead of answering
    };
    enum class Server { Services, S3 };
    /// What to do with a request to `path` on `server`; consumes one 503 of a burst.
    Decision decide(const QString &path, Server server = Server::Services, const QByteArray &method = {});
    /// The service's answer with its body cut short, so no JSON reader accepts it.
    static HttpResponse malform(HttpResponse response);

private:
    struct Fault {
        QString path;
        /// Only requests of this method ("PATCH"); every method when empty.
        QByteArray method;
        int latencyMs = 0;
        int fail503 = 0;
        int status = 0;
        std::optional<QByteArray> body;
        bool malformed = false;
        bool cut = false;
        bool reset = false;
        Server server = Server::Services;
    };
    QList<Fault> m_faults;
};
