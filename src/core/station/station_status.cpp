/*
 * Collects the station's health as a list of rows and turns them into displayable texts. A run
 * started by checkNow rebuilds the rows, starts one coroutine per service, lists the label
 * printers and reads the printer queues; an answer returns to its row, found by probe. started and
 * finished count the work in flight, which decides when checkingChanged is emitted. Services,
 * facts and the listener state are computed on request from the rows, the station and the upkeep.
 */
#include "core/station/station_status.h"

#include "core/api/quillon/label_printer_info_api.h"
#include "core/base/error_text.h"
#include "core/messaging/amqp_client.h"
#include "core/network/rest_client.h"
#include "core/platform/background.h"
#include "core/printing/cups_jobs.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/station/station_upkeep.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QTimer>

namespace {

/// A check holds its own transport: it goes once the last of its checks has ended, from the event
/// loop, never from inside the signal of one of that transport's own replies.
std::shared_ptr<ConfigCheck> makeCheck(Station &station)
{
    return std::shared_ptr<ConfigCheck>(new ConfigCheck(station),
                                        [](ConfigCheck *check) { QTimer::singleShot(0, [check] { delete check; }); });
}

/// One check, holding what it runs on until it ends, whoever waits for it meanwhile.
QCoro::Task<ConfigCheckResult> runCheck(std::shared_ptr<ConfigCheck> check, ServiceProbe probe)
{
    // The pointer is taken by value and so lives in the coroutine frame: checkNow can replace
    // m_check while this one still waits.
    co_return co_await check->check(probe);
}

/// The label printers of the station's site; a failure is its text.
struct PrinterListing {
    QList<LabelPrinterInfo> printers;
    QString failure;
    QDateTime at;
    qint64 durationMs = 0;
};

QCoro::Task<PrinterListing> listPrinters(LabelPrinterInfoApi &api)
{
    PrinterListing listing;
    QElapsedTimer stopwatch;
    stopwatch.start();
    try {
        listing.printers = co_await api.fetchLabelPrintersInfo();
    } catch (...) {
        // A failure is caught here, so the awaiting side gets a listing in both cases and tells
        // them apart by whether failure is empty.
        listing.failure = errorText(std::current_exception());
    }
    listing.at = QDateTime::currentDateTime();
    listing.durationMs = stopwatch.elapsed();
    co_return listing;
}

struct QueueReading {
    QList<PrinterQueue> queues;
    QString failure;
};

QCoro::Task<QueueReading> readQueueStates()
{
    QueueReading reading;
    try {
        reading.queues = co_await runInBackground(&CupsJobs::queues);
    } catch (...) {
        reading.failure = errorText(std::current_exception());
    }
    co_return reading;
}

bool sameSite(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

StationStatus::StationStatus(Station &station, StationUpkeep &upkeep, QObject *parent)
    : QObject(parent)
    , m_station(station)
    , m_upkeep(upkeep)
    , m_check(makeCheck(station))
{
    // What the upkeep keeps (listener, printer, token) and what the station's own requests met
    // change between checks: shown anew after every pass.
    connect(&upkeep, &StationUpkeep::ticked, this, &StationStatus::changed);
    connect(&upkeep, &StationUpkeep::listenerChecked, this, &StationStatus::changed);
    connect(&upkeep, &StationUpkeep::printerChanged, this, &StationStatus::changed);
    // The configuration's own result is available at once, so its row starts with one. Without a
    // usable configuration no probes are asked for and this stays the only row.
    const ConfigCheckResult configuration = m_check->configurationResult();
    m_rows.append(Row{configuration.probe, configuration, false, {}});
    if (configuration.ok()) {
        for (const ServiceProbe &probe : m_check->probes(station.appSettings().defaultLocation))
            m_rows.append(Row{probe, std::nullopt, false, {}});
        // A printer row without name or address holds the place until the printers are listed;
        // recordFor gives nothing for it.
        m_rows.append(Row{ServiceProbe{ServiceKind::labelPrinter, {}, {}, {}}, std::nullopt, false, {}});
    }
}

StationStatus::~StationStatus() = default;

QList<ServiceStatus> StationStatus::services() const
{
    QList<ServiceStatus> services;
    for (const Row &row : m_rows) {
        ServiceStatus status = ServiceStatus::of(row.probe, row.result, row.checking, recordFor(row.probe));
        status.checked = masked(status.checked.isEmpty() ? row.note : status.checked);
        status.answered = masked(status.answered);
        status.error = masked(status.error);
        services.append(status);
    }
    return services;
}

std::optional<AnswerRecord> StationStatus::recordFor(const ServiceProbe &probe) const
{
    // The services the station's own REST clients talk to, where the station's site is concerned.
    NetworkClients &clients = m_station.networkClients();
    const DeploymentConfig &config = m_station.deploymentConfig();
    const QString location = m_station.appSettings().defaultLocation;
    switch (probe.kind) {
    case ServiceKind::orderManagement:
        // Another site's row gets no record from the station's own requests; the comparison
        // ignores case, so lv matches LV.
        if (!sameSite(probe.site, location))
            return std::nullopt;
        return clients.quillonRestClient().answerRecord(QUrl(config.quillonHostByLocation.value(probe.site)));
    case ServiceKind::identity:
        return clients.wexleyRestClient().answerRecord(QUrl(config.wexleyHost));
    case ServiceKind::printProvider:
        if (!sameSite(probe.site, location))
            return std::nullopt;
        return clients.sablewayRestClient().answerRecord(QUrl(config.sablewayHost));
    case ServiceKind::labelPrinter:
        if (probe.printerAddress.isEmpty())
            return std::nullopt;
        // Labels go out on the identity client (they need no identity of their own).
        return clients.wexleyRestClient().answerRecord(QUrl(probe.printerAddress));
    // These kinds have no record here. They are named instead of covered by a default, so a
    // compiler can warn when a new kind is left out.
    case ServiceKind::configuration:
    case ServiceKind::messageBus:
    case ServiceKind::programStore:
    case ServiceKind::remoteLog:
        break;
    }
    return std::nullopt;
}

StationStatus::Facts StationStatus::facts() const
{
    const AppSettings &settings = m_station.appSettings();
    const DeploymentConfig &config = m_station.deploymentConfig();
    Facts facts;
    facts.version = settings.version.isEmpty() ? QCoreApplication::applicationVersion() : settings.version;
    facts.configPath = config.path;
    facts.configProblem = masked(config.error);
    facts.stationName = settings.appName;
    facts.appId = settings.appId;
    facts.location = settings.defaultLocation;
    facts.computer = QSysInfo::machineHostName();
    // Without a token the operator and both times stay empty. With exp 10000 and expiresIn 3600,
    // renewal shows as 8200, the same limit isPastHalfLife compares with, and expiry as 10000.
    if (const std::optional<WexleyToken> &token = m_upkeep.wexleyToken()) {
        facts.operatorEmail = token->payload.email;
        // The upkeep renews on its first pass past half the token's life.
        facts.tokenRenewsAt = QDateTime::fromSecsSinceEpoch(token->payload.exp - token->expiresIn / 2);
        facts.tokenExpiresAt = QDateTime::fromSecsSinceEpoch(token->payload.exp);
    }
    return facts;
}

StationStatus::Listener StationStatus::listener() const
{
    const AmqpClient &bus = m_station.amqpClient();
    const AmqpConnectionSettings settings = bus.connectionSettings();
    Listener listener;
    if (!settings.host.isEmpty())
        listener.target = QStringLiteral("%1, exchange %2, key %3")
                              .arg(settings.describe(), bus.exchange(), AmqpClient::listenKey(bus.location()));
    // Filled in whatever the state is, so the last failure can stand beside a listener that works
    // again.
    listener.failure = masked(m_upkeep.listenerFailure());
    if (m_upkeep.isListening())
        listener.state = Listener::State::listening;
    else if (m_upkeep.isListenerOpening())
        listener.state = Listener::State::opening;
    else
        listener.state = Listener::State::notListening;
    listener.target = masked(listener.target);
    return listener;
}

QString StationStatus::chosenPrinter() const
{
    return m_station.appSettings().printer.name;
}

QString StationStatus::printerOwner() const
{
    const AppSettings &settings = m_station.appSettings();
    const QString owner = settings.printer.appIdForPrint;
    // The station's own id is turned into an empty text, so a non-empty answer means the printer
    // belongs to another one.
    return owner == settings.appId ? QString() : owner;
}

QString StationStatus::masked(const QString &text) const
{
    QString shown = m_check->masked(text);
    // The tokens the station holds are no less secret than the configuration's keys.
    QStringList tokens{m_station.networkClients().wexleyRestClient().accessToken(),
                       m_station.networkClients().quillonRestClient().accessToken()};
    if (const std::optional<WexleyToken> &token = m_upkeep.wexleyToken()) {
        tokens.append(token->accessToken);
        tokens.append(token->refreshToken.value_or(QString()));
    }
    for (const QString &token : std::as_const(tokens)) {
        // The length limit also skips empty entries, such as a missing refresh token: replacing an
        // empty string in Qt would insert the stars around every character.
        if (token.size() >= 8)
            shown.replace(token, QStringLiteral("***"));
    }
    return shown;
}

void StationStatus::checkNow()
{
    // One run at a time: a call during a run is ignored, not queued.
    if (isChecking())
        return;
    ++m_generation;
    m_check = makeCheck(m_station);
    // The configuration may have been replaced since the page opened: check what it names now.
    QList<Row> rows;
    const ConfigCheckResult configuration = m_check->configurationResult();
    rows.append(Row{configuration.probe, configuration, false, {}});
    if (configuration.ok()) {
        for (const ServiceProbe &probe : m_check->probes(m_station.appSettings().defaultLocation)) {
            Row row{probe, std::nullopt, true, {}};
            // The last result stays until the new one comes.
            for (const Row &old : std::as_const(m_rows)) {
                if (old.probe.kind == probe.kind && old.probe.site == probe.site)
                    row.result = old.result;
            }
            rows.append(row);
        }
        for (const Row &old : std::as_const(m_rows)) {
            if (old.probe.kind == ServiceKind::labelPrinter)
                rows.append(Row{old.probe, old.result, true, {}});
        }
    }
    // The new rows have to be in place before a check starts, because applyResult looks for its
    // row in m_rows.
    m_rows = rows;

    // checkNow counts itself as one piece of work until the finished at its end. Otherwise a check
    // that ends at once could bring the count to zero and announce the end while others are still
    // to be started.
    started();
    for (const Row &row : std::as_const(m_rows)) {
        // Printer rows are left out, since showLabelPrinters starts their checks once the list is
        // in.
        if (row.checking && row.probe.kind != ServiceKind::labelPrinter)
            startCheck(row.probe);
    }
    if (configuration.ok())
        listLabelPrinters();
    // The queues belong to the computer, so they are read even when the configuration cannot be
    // used.
    readQueues();
    finished();
}

void StationStatus::started()
{
    // Only the step from 0 to 1 is announced; further work raises the count silently.
    if (m_pending++ == 0)
        Q_EMIT checkingChanged(true);
}

void StationStatus::finished()
{
    // The count drops before changed goes out, so a slot that asks isChecking sees the new state.
    if (--m_pending == 0)
        Q_EMIT checkingChanged(false);
    Q_EMIT changed();
}

void StationStatus::startCheck(const ServiceProbe &probe)
{
    started();
    const int generation = m_generation;
    // The generation is captured by value and compared on arrival. finished runs for a dropped
    // result too, or the count would never return to zero. With this as context the callback is
    // not called once the status is gone.
    QCoro::connect(runCheck(m_check, probe), this, [this, generation](const ConfigCheckResult &result) {
        if (generation == m_generation)
            applyResult(result);
        finished();
    });
}

void StationStatus::applyResult(const ConfigCheckResult &result)
{
    for (Row &row : m_rows) {
        const ServiceProbe &probe = row.probe;
        // Site separates the order management rows, printer name the printer rows. A result whose
        // row has gone meanwhile matches nothing and is dropped.
        if (probe.kind == result.probe.kind && probe.site == result.probe.site
            && probe.printerName == result.probe.printerName) {
            row.result = result;
            row.checking = false;
            return;
        }
    }
}

void StationStatus::listLabelPrinters()
{
    // The site's printers are listed with the operator's token: before sign-in there is no list.
    if (!m_upkeep.wexleyToken()) {
        // The old printer rows give way to a single one that carries the note; it is not checking
        // and adds nothing to the count.
        QList<Row> rows;
        for (const Row &row : std::as_const(m_rows)) {
            if (row.probe.kind != ServiceKind::labelPrinter)
                rows.append(row);
        }
        Row waiting{ServiceProbe{ServiceKind::labelPrinter, {}, {}, {}}, std::nullopt, false, {}};
        waiting.note = QStringLiteral("the site's label printers are listed once an operator has signed in");
        rows.append(waiting);
        m_rows = rows;
        return;
    }
    started();
    const int generation = m_generation;
    QCoro::connect(listPrinters(m_station.networkClients().labelPrinterInfoApi()), this,
                   [this, generation](const PrinterListing &listing) {
                       if (generation == m_generation) {
                           if (listing.failure.isEmpty()) {
                               showLabelPrinters(listing.printers);
                           } else {
                               ConfigCheckResult failed;
                               failed.name = QStringLiteral("the site's label printers");
                               failed.failure = listing.failure;
                               failed.probe = ServiceProbe{ServiceKind::labelPrinter, {}, {}, {}};
                               failed.checkedAt = listing.at;
                               failed.durationMs = listing.durationMs;
                               // An empty list removes the printer rows, including those marked as
                               // checking, before the failed one is appended.
                               showLabelPrinters({});
                               m_rows.append(Row{failed.probe, failed, false, {}});
                           }
                       }
                       finished();
                   });
}

void StationStatus::showLabelPrinters(const QList<LabelPrinterInfo> &printers)
{
    QList<Row> rows;
    for (const Row &row : std::as_const(m_rows)) {
        if (row.probe.kind != ServiceKind::labelPrinter)
            rows.append(row);
    }
    m_rows = rows;
    for (const LabelPrinterInfo &printer : printers) {
        const ServiceProbe probe{ServiceKind::labelPrinter, {}, printer.name, printer.serviceAddress};
        // The row goes in before its check starts, so the result finds it. It begins without a
        // result, even for a printer that had one.
        m_rows.append(Row{probe, std::nullopt, true, {}});
        startCheck(probe);
    }
}

void StationStatus::readQueues()
{
    started();
    QCoro::connect(readQueueStates(), this, [this](const QueueReading &reading) {
        m_queues = reading.queues;
        m_queuesProblem = reading.failure;
        // Set after a failed reading too: it says that a reading was made, and m_queuesProblem how
        // it went.
        m_queuesRead = true;
        finished();
    });
}
