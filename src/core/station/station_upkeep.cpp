/*
 * Keeps the station signed in, listening and equipped while it runs. A timer calls tick, which
 * points the client registry at the operator or renews a token past half its life, then starts
 * coroutines for the printer, the listener and the utility programs without waiting for them.
 * Messages from the bus enter through onMessage and lead to login or to printing. The coroutines
 * share the token, the session counter, the registry and listener targets and the set of busy
 * utilities. Those that write such state after a wait hold a QPointer, which tells them whether
 * the object still exists.
 */
#include "core/station/station_upkeep.h"

#include "core/api/wexley/wexley_api.h"
#include "core/messaging/amqp_client.h"
#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "core/platform/global.h"
#include "core/printing/lpr_service.h"
#include "core/printing/print_journal.h"
#include "core/programs/aws_s3_utils.h"
#include "core/station/network_clients.h"
#include "core/station/scan_journal.h"
#include "core/base/error_text.h"
#include "core/station/station.h"
#include "core/base/station_exception.h"

#include <QDateTime>
#include <QPointer>

StationUpkeep::StationUpkeep(Station &station, PrinterLister installedPrinters, QObject *parent)
    : QObject(parent)
    , m_station(station)
    , m_installedPrinters(std::move(installedPrinters))
{
    connect(&m_timer, &QTimer::timeout, this, &StationUpkeep::tick);
    // Only the reason is kept here; reopening is left to waitMessageFromMobile on a later tick.
    connect(&station.amqpClient(), &AmqpClient::listenerStopped, this,
            [this](const QString &error) { m_listenerFailure = error; });
}

void StationUpkeep::start()
{
    tick();
    m_timer.start(m_tickMs);
}

bool StationUpkeep::isListening() const
{
    // Both are needed: the target is set only after a successful opening and cleared by a failed
    // one, while the bus tells whether the connection still listens.
    return m_listenerTarget.has_value() && m_station.amqpClient().isListening();
}

void StationUpkeep::tick()
{
    // Token upkeep first and synchronously: the requests below go out with the settings it writes.
    if (!m_wexleyToken || !isPastHalfLife(*m_wexleyToken, QDateTime::currentSecsSinceEpoch()))
        networkClientsInit(m_wexleyToken);
    else
        [[maybe_unused]] auto renewing = updateWexleyTokenAndSettings(m_wexleyToken->payload.email);
    // A QCoro task starts at once and runs on after its Task object is gone, so tick does not
    // wait. ticked therefore goes out while a renewal, the printer list or the utility listing may
    // still be pending.
    [[maybe_unused]] auto listening = choosePrinterAndListen();
    [[maybe_unused]] auto utilities = checkUtilities();
    Q_EMIT ticked();
}

void StationUpkeep::networkClientsInit(const std::optional<WexleyToken> &token)
{
    // Without a token the user is empty and the token absent, so a signed-in target never equals a
    // signed-out one.
    const RegistryTarget target{token ? token->payload.email : QString(), m_station.preferences().location(),
                                token ? std::optional<QString>(token->accessToken) : std::optional<QString>()};
    NetworkClients &clients = m_station.networkClients();
    // A pass for the operator, token and site the registry already serves leaves it alone; anyone
    // else's `init` since (another site, another operator, new deployment values) makes it point again.
    if (m_registryTarget == target && clients.isPointedAt(target.location) && clients.user() == target.user)
        return;
    // The same token fills all five token parameters. When it is absent, the clients keep the
    // tokens they hold.
    clients.init(target.user, target.location, target.token, target.token, target.token, target.token, target.token);
    m_registryTarget = target;
}

QCoro::Task<QString> StationUpkeep::updateAppCode()
{
    QPointer<StationUpkeep> self(this);
    NetworkClients &clients = m_station.networkClients();
    const AppSettings &settings = clients.appSettings();
    WexleyApi &api = clients.wexleyApi();
    WexleyToken serviceToken;
    try {
        serviceToken = co_await api.fetchTokenByLogin(settings.wexley.userEmail, settings.wexley.userPassword,
                                                      settings.wexley.clientId, settings.wexley.clientSecret);
    } catch (const StationException &failure) {
        // Whoever reads this fixes the station's settings: say which account was refused where, and how.
        throw StationException(QStringLiteral("The station's account %1 cannot sign in at %2: %3")
                                   .arg(settings.wexley.userEmail, api.baseUrl(), failure.text()));
    }
    // The code is requested with the station account's token, so that token has to be in the
    // client before the next call.
    clients.wexleyRestClient().setAccessToken(serviceToken.accessToken);
    const QString code = co_await api.fetchApplicationCode(settings.appId, settings.defaultLocation, settings.appName);
    if (self)
        m_appCode = code;
    co_return code;
}

QCoro::Task<> StationUpkeep::approveInMobile(QString email)
{
    // Sends the code kept by the last updateAppCode, which therefore has to finish before this is
    // called.
    co_await m_station.amqpClient().sendAuthMessageFromStation(email, m_appCode);
}

void StationUpkeep::signOut()
{
    // A token request still waiting compares its saved session with this one. If it started at 3
    // and this makes it 4, its token is dropped and the operator who left is not signed in again.
    ++m_session;
    NetworkClients &clients = m_station.networkClients();
    // Read before the token is reset and init clears the user; without a token the registry's user
    // is taken.
    const QString email = m_wexleyToken ? m_wexleyToken->payload.email : clients.user();
    m_wexleyToken.reset();
    // Empty tokens, not absent ones: an absent token would leave the operator's in the clients.
    const std::optional<QString> noToken{QString()};
    const QString location = m_station.preferences().location();
    clients.init(QString(), location, noToken, noToken, noToken, noToken, noToken);
    // The clients hold no token now: the passes that follow have none to give.
    m_registryTarget = RegistryTarget{QString(), location, std::nullopt};
    journalOperatorChanged(email, QString());
    // Nothing of who it was: the log outlives the operator's time on this station.
    m_station.paperTrail().sendInfoMessageToPaperTrail(QStringLiteral("Signed out"));
    if (!email.isEmpty())
        Q_EMIT signedOut(email);
    // With the registry target set above, this pass normally finds the clients already pointed and
    // goes on to the printer, listener and utilities.
    tick();
}

void StationUpkeep::journalOperatorChanged(const QString &former, const QString &email)
{
    m_station.scanJournal().setOperator(email);
    m_station.printJournal().setOperator(email);
    // A renewal brings the same e-mail and leaves the journals' entries alone; only a change of
    // operator makes them forget the former one.
    if (former != email) {
        m_station.scanJournal().forgetOperator(former);
        m_station.printJournal().forgetOperator(former);
    }
}

QCoro::Task<> StationUpkeep::login(QString email)
{
    QPointer<StationUpkeep> self(this);
    // Raised before updateWexleyTokenAndSettings saves it, so this sign-in carries the new number
    // and a renewal already under way for the former operator is dropped.
    ++m_session;
    const bool tokenInPlace = co_await updateWexleyTokenAndSettings(email);
    // A refused impersonation leaves the station where it is: the apps page would only fail
    // request after request with someone else's (or no) token.
    if (!self || !tokenInPlace)
        co_return;
    // Runs a pass with the new token at once instead of waiting for the timer, and signedIn
    // follows it.
    tick();
    Q_EMIT signedIn();
}

QCoro::Task<bool> StationUpkeep::updateWexleyTokenAndSettings(QString email)
{
    QPointer<StationUpkeep> self(this);
    const quint64 session = m_session;
    networkClientsInit(m_wexleyToken);
    NetworkClients &clients = m_station.networkClients();
    const AppSettings &settings = clients.appSettings();
    WexleyToken token;
    try {
        token = co_await clients.wexleyApi().fetchTokenByImpersonating(settings.wexley.clientId,
                                                                       settings.wexley.clientSecret, email);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        m_station.paperTrail().sendWarningMessageToPaperTrail(text);
        // A refusal for an operator who has gone since says nothing about the one at the station now.
        if (self && session == m_session)
            Q_EMIT signInRefused(text);
        co_return false;
    }
    if (!self || session != m_session)
        co_return false;
    const QString former = m_wexleyToken ? m_wexleyToken->payload.email : QString();
    m_wexleyToken = token;
    networkClientsInit(m_wexleyToken);
    journalOperatorChanged(former, token.payload.email);
    co_return true;
}

QCoro::Task<> StationUpkeep::choosePrinterAndListen()
{
    QPointer<StationUpkeep> self(this);
    const QStringList printers = co_await m_installedPrinters();
    if (!self)
        co_return;
    StationPreferences &preferences = m_station.preferences();
    const std::optional<QString> printer = chooseLabelPrinter(printers, preferences.printer().name);
    if (printer && *printer != preferences.printer().name) {
        preferences.setPrinterName(*printer);
        Q_EMIT printerChanged(*printer);
    }
    // A station without a printer still listens: approvals reach it, and a print job it cannot
    // print is said so instead of lost.
    co_await waitMessageFromMobile();
    if (!self)
        co_return;
    // Also emitted after a failed or skipped opening, since waitMessageFromMobile does not throw
    // the failure on but keeps it in m_listenerFailure.
    Q_EMIT listenerChecked();
}

QCoro::Task<> StationUpkeep::waitMessageFromMobile()
{
    AmqpClient &bus = m_station.amqpClient();
    // Taken before the wait and stored as it was then. If the settings change while the connection
    // opens, the next pass sees a different target and opens again.
    const ListenerTarget target = ListenerTarget::of(bus);
    // Passes can overlap, so one that finds an opening under way leaves it alone, as it does a
    // working listener with the same target.
    if (m_listenerOpening || (m_listenerTarget == target && bus.isListening()))
        co_return;
    QPointer<StationUpkeep> self(this);
    m_listenerOpening = true;
    // Named, not written inside the co_await: this compiler mishandles a closure temporary there.
    const AmqpClient::MessageHandler handler = [self](const ordered_json &body, const QString &routingKey) {
        if (self)
            self->onMessage(body, routingKey);
    };
    QString failure;
    try {
        co_await bus.waitMessageFromMobile(handler);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // Cleared after success and failure alike; left set, it would make every later pass return
    // early.
    m_listenerOpening = false;
    if (failure.isEmpty()) {
        m_listenerTarget = target;
        co_return;
    }
    // Without a target isListening is false, and the next pass tries again.
    m_listenerTarget.reset();
    m_listenerFailure = failure;
    m_station.paperTrail().sendWarningMessageToPaperTrail(QStringLiteral("Failed to connect to amqp ") + target.host
                                                          + QStringLiteral(": ") + failure);
}

QCoro::Task<> StationUpkeep::keepUtilityRunning(AppInfo utility)
{
    QPointer<StationUpkeep> self(this);
    PaperTrailClient &log = m_station.paperTrail();
    // The name stays in the set while the program runs, so later passes do not start a second
    // copy.
    m_busyUtilities.insert(utility.name);
    // The remote-support tool says itself whether it runs (it may have been started outside the
    // station); any other utility runs exactly while the copy this station started does.
    if (utility.executablePath.contains(QLatin1String("AnyDesk"))) {
        const QStringList statusArguments{QStringLiteral("--get-status")};
        bool running = false;
        try {
            running = co_await AwsS3Utils::runProgram(utility, statusArguments, true);
        } catch (...) {
            running = false;
        }
        if (!self)
            co_return;
        if (running) {
            m_busyUtilities.remove(utility.name);
            co_return;
        }
    }
    // A utility runs as long as it likes (a remote-support tool for the whole shift).
    const QStringList noArguments;
    const AwsS3Utils::WarningNotifier showWarning = [self](const QString &text) {
        if (self)
            Q_EMIT self->warning(text);
    };
    try {
        // Returns when the program ends. The name is then released, and a later listing can start
        // the program again.
        co_await AwsS3Utils::runProgram(utility, noArguments, false, showWarning);
    } catch (...) {
        log.sendWarningMessageToPaperTrail(errorText(std::current_exception()));
    }
    if (self)
        m_busyUtilities.remove(utility.name);
}

QCoro::Task<> StationUpkeep::installUtility(AppInfo utility)
{
    QPointer<StationUpkeep> self(this);
    PaperTrailClient &log = m_station.paperTrail();
    m_busyUtilities.insert(utility.name);
    try {
        co_await m_station.awsS3Utils().loadAndInstallProgram(utility);
    } catch (...) {
        log.sendWarningMessageToPaperTrail(QStringLiteral("Cannot install ") + utility.name + QStringLiteral(": ")
                                           + errorText(std::current_exception()));
    }
    if (self)
        m_busyUtilities.remove(utility.name);
}

QCoro::Task<> StationUpkeep::checkUtilities()
{
    QPointer<StationUpkeep> self(this);
    QList<AppInfo> utilities;
    try {
        utilities = co_await m_station.awsS3Utils().fetchAppsFromS3(Global::utilsFolderOnS3(m_station.platform()));
    } catch (...) {
        // A failed listing leaves m_utilitiesChecked alone, so the first one that succeeds still
        // counts as the first check.
        m_station.paperTrail().sendWarningMessageToPaperTrail(QStringLiteral("Cannot list the utility programs: ")
                                                              + errorText(std::current_exception()));
        if (self)
            Q_EMIT utilitiesChecked();
        co_return;
    }
    if (!self)
        co_return;
    // Taken as the listing arrives: when a slow listing overlaps the next tick's, only the first to
    // arrive installs.
    const bool firstCheck = !m_utilitiesChecked;
    m_utilitiesChecked = true;
    for (const AppInfo &utility : utilities) {
        if (m_busyUtilities.contains(utility.name))
            continue;
        // Installed utilities are kept running while the restart flag is set. Everything else goes
        // to installation on the first listing only, which includes utilities already installed
        // when the flag is off.
        if (utility.isInstalled && m_anyDeskAutoRestart) {
            [[maybe_unused]] auto keeping = keepUtilityRunning(utility);
        } else if (firstCheck) {
            [[maybe_unused]] auto installing = installUtility(utility);
        }
    }
    Q_EMIT utilitiesChecked();
}

void StationUpkeep::onMessage(const ordered_json &body, const QString &routingKey)
{
    PaperTrailClient &log = m_station.paperTrail();
    const QString appId = messageAppId(body);
    // A body without an appId yields an empty text and, once the station has its id, is ignored
    // like one for another station.
    if (appId != m_station.appSettings().appId) {
        // Another station's approval or print job: its operator's e-mail and its data are none of
        // this station's log.
        log.sendInfoMessageToPaperTrail(QStringLiteral("Ignored a message for station ") + appId
                                        + QStringLiteral(" on ") + routingKey);
        return;
    }
    log.sendInfoMessageToPaperTrail(QString::fromStdString(body.dump()));
    if (routingKey.contains(QLatin1String("auth"))) {
        const auto user = body.find("user");
        // The order of the tests matters: reading a missing key of a const json object is
        // undefined, so contains comes before the access.
        const bool hasEmail = user != body.end() && user->is_object() && user->contains("email")
                              && (*user)["email"].is_string();
        if (!hasEmail) {
            log.sendWarningMessageToPaperTrail(QStringLiteral("Cannot sign in: the approval names no user e-mail"));
            return;
        }
        // Set before login starts, because networkClientsInit reads the site from the preferences.
        // A missing or empty location keeps the current one.
        const auto location = body.find("location");
        if (location != body.end() && location->is_string() && !location->get<std::string>().empty())
            m_station.preferences().setLocation(QString::fromStdString(location->get<std::string>()));
        [[maybe_unused]] auto signingIn = login(QString::fromStdString((*user)["email"].get<std::string>()));
        return;
    }
    if (!routingKey.contains(QLatin1String("printing")))
        return;
    const auto format = body.find("dataFormat");
    // A named format other than the three below, say docx, is logged by name and dropped. A
    // missing or non-text one passes on to fromJson.
    if (format != body.end() && format->is_string()) {
        const QString name = QString::fromStdString(format->get<std::string>());
        if (name != QLatin1String("pdf") && name != QLatin1String("zpl") && name != QLatin1String("epl")) {
            log.sendWarningMessageToPaperTrail(QStringLiteral("Cannot support to print with format ") + name);
            return;
        }
    }
    PrintingData printingData;
    try {
        printingData = PrintingData::fromJson(body);
    } catch (const std::exception &e) {
        log.sendWarningMessageToPaperTrail(QStringLiteral("Cannot read the print job: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (printingData.dataFormat == DataFormat::pdf) {
        Q_EMIT pdfJobReceived(printingData.data);
        return;
    }
    [[maybe_unused]] auto printing = printLabel(printingData);
}

QCoro::Task<> StationUpkeep::printLabel(PrintingData printingData)
{
    QPointer<StationUpkeep> self(this);
    StationPreferences &preferences = m_station.preferences();
    // A printer named in the job wins over the station's own.
    const QString printer = printingData.printer.isEmpty() ? preferences.printer().name : printingData.printer;
    if (printer.isEmpty()) {
        const QString text = QStringLiteral("Cannot print the job from the phone: this station has no printer installed");
        m_station.paperTrail().sendWarningMessageToPaperTrail(text);
        Q_EMIT warning(text);
        co_return;
    }
    bool printed = false;
    QString failure;
    try {
        printed = co_await m_station.lprService().printData(printer, printingData.data);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        Q_EMIT warning(failure);
    } else if (printed) {
        // A successful job moves the station to its printer: if A is set and the job named B, B
        // becomes the stored name. A failed job leaves A in place.
        if (preferences.printer().name != printer) {
            preferences.setPrinterName(printer);
            Q_EMIT printerChanged(printer);
        }
    } else {
        Q_EMIT warning(QStringLiteral("Cannot print on ") + printer);
    }
}
