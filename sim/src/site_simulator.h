#pragma once

#include "fault_injector.h"
#include "http_server.h"
#include "phone_bus.h"
#include "precise_delay.h"
#include "site_state.h"
#include "token_issuer.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

using ordered_json = nlohmann::ordered_json;

class ControlApi;
class LogSink;
class PrinterPort;
class QuillonApi;
class S3Store;
class SideServicesApi;
class WexleyApi;

/// The whole stand-in site in one process: every REST service on one HTTP port
/// (each under its own base path), the S3 program store, the log sink, a raw
/// printer port and the phone app's side of the message bus.
class SiteSimulator : public QObject
{
    Q_OBJECT
public:
    struct Options {
        QHostAddress host = QHostAddress::LocalHost;
        quint16 httpPort = 0, s3Port = 0, logPort = 0, printerPort = 0;
        QString seedPath;
        PhoneBus::Settings amqp;
        QString autoApproveEmail;
        bool verbose = false;
        /// Accept what the real services would refuse (missing headers, body keys, path forms).
        bool lenient = false;
        /// Answer in the other forms the services may write (see WireVariety).
        bool variety = false;
    };

    explicit SiteSimulator(Options options, QObject *parent = nullptr);
    ~SiteSimulator() override;

    /// Listens on every port and loads the seed; false with a reason otherwise.
    bool start(QString *error);

    /// {"http", "s3", "log", "printer", "baseUrl"}: what the READY line reports.
    ordered_json readyInfo() const;
    /// A station deployment configuration pointing at this simulator and the broker.
    ordered_json deploymentConfig() const;
    QString baseUrl() const;

    // For the control API.
    SiteState &state() { return m_state; }
    WexleyApi &wexley() { return *m_wexley; }
    FaultInjector &faults() { return m_faults; }
    PhoneBus &phoneBus() { return m_phoneBus; }
    LogSink &logSink() { return *m_logSink; }
    PrinterPort &printerPort() { return *m_printerPort; }
    struct PrintJob {
        QString via;     ///< "raw-port" or "label-printer"
        QString printer; ///< the label printer's name, "" for the raw port
        QByteArray data;
    };
    QList<PrintJob> printJobs() const { return m_printJobs; }
    void clearPrintJobs();
    ordered_json requestLog() const { return m_requestLog; }
    void clearRequestLog() { m_requestLog = ordered_json::array(); }
    /// The program store's answered requests, "GET /quillon-stations?... -> 200", oldest first.
    QStringList storeRequestLog() const;
    void clearStoreRequestLog();
    /// Strictness and variety stay as set through a reset: they are how the site answers, not its data.
    bool isStrict() const { return !m_options.lenient; }
    bool isVariety() const { return m_options.variety; }
    void setStrict(bool strict) { m_options.lenient = !strict; }
    void setVariety(bool variety) { m_options.variety = variety; }
    /// Back to the seed: data, faults, notes, print jobs, log lines, S3 objects, station messages.
    void reset();
    /// Publishes an approval as the phone app does; routes it to the station's
    /// listening location, carries the location the operator signs in at.
    bool approve(const QString &appId, const QString &email, const QString &routeLocation,
                 const QString &signInLocation, QString *error);

private:
    void handle(const HttpRequest &request, HttpResponder respond);
    HttpResponse route(const HttpRequest &request);
    /// Checks the bearer token and the user's rights to a location ("" = any).
    bool authorize(const HttpRequest &request, const QString &location, ordered_json *claims, HttpResponse *denial);
    HttpResponse files(const HttpRequest &request);
    void onAppCodeGenerated(const QString &appId, const QString &location, const QString &category);
    /// Keeps the request for /_sim/requests; with --verbose prints it, and a refusal's reason.
    void record(const HttpRequest &request, const HttpResponse &response);

    Options m_options;
    SiteState m_state;
    TokenIssuer m_tokens;
    FaultInjector m_faults;
    /// Holds the answers of a latency fault until they are due.
    PreciseDelay m_delay;
    PhoneBus m_phoneBus;
    HttpServer *m_http = nullptr;
    S3Store *m_s3 = nullptr;
    LogSink *m_logSink = nullptr;
    PrinterPort *m_printerPort = nullptr;
    WexleyApi *m_wexley = nullptr;
    std::unique_ptr<QuillonApi> m_quillon;
    std::unique_ptr<SideServicesApi> m_side;
    std::unique_ptr<ControlApi> m_control;
    QList<PrintJob> m_printJobs;
    ordered_json m_requestLog = ordered_json::array();
    QHash<QString, QByteArray> m_fileCache;
};
