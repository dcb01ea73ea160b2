#include "ui/login/login_page.h"

#include "core/api/wexley/wexley_api.h"
#include "core/data/printing_data.h"
#include "core/messaging/amqp_client.h"
#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "core/platform/global.h"
#include "core/printing/lpr_service.h"
#include "ui/printing/installed_printers.h"
#include "ui/printing/printer_qr_code.h"
#include "core/programs/aws_s3_utils.h"
#include "core/settings/deployment_config.h"
#include "core/settings/network_clients.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/error_text.h"
#include "ui/shell/navigator.h"
#include "ui/shell/qr_code_view.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTickMs = 10000;
constexpr int kCompanionQrSize = 100;
constexpr int kCodeQrSize = 200;

QLabel *centredLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A utility runs as long as it likes (a remote-support tool for the whole shift): nobody waits on it.
QCoro::Task<> runUtility(AppInfo utility, AwsS3Utils::WarningNotifier showWarning)
{
    const QStringList noArguments;
    try {
        co_await AwsS3Utils::runProgram(utility, noArguments, false, showWarning);
    } catch (...) {
        PaperTrailClient::sendWarningMessageToPaperTrail(errorText(std::current_exception()));
    }
}

QCoro::Task<> installUtility(AppInfo utility)
{
    try {
        co_await AwsS3Utils::loadAndInstallProgram(utility);
    } catch (...) {
        PaperTrailClient::sendWarningMessageToPaperTrail(QStringLiteral("Cannot install ") + utility.name
                                                         + QStringLiteral(": ") + errorText(std::current_exception()));
    }
}

} // namespace

LoginPage::LoginPage(QWidget *parent)
    : Page(QStringLiteral("Login Page"), parent)
    , m_timer(new QTimer(this))
    , m_anyDeskCheck(new QCheckBox(this))
    , m_printerQr(nullptr)
    , m_configError(centredLabel(QString(), QStringLiteral("loginMessage"), this))
    , m_centre(new QWidget(this))
    , m_codeQr(new QrCodeView(m_centre))
    , m_showQrButton(new QPushButton(QStringLiteral("Show QR code"), m_centre))
    , m_cannotScanLink(new QPushButton(QStringLiteral("Cannot scan QR code"), m_centre))
    , m_emailInput(new QLineEdit(m_centre))
    , m_approveButton(new QPushButton(QStringLiteral("Approve in Quillon-Mobile"), m_centre))
    , m_emailHint(centredLabel(QStringLiteral("Please, first open and log in Quillon-Mobile"),
                               QStringLiteral("emailHint"), m_centre))
{
    appBar()->setBackVisible(false);

    // Title bar: the remote-support switch and the label printer's code.
    auto *anyDeskLabel = new QLabel(QStringLiteral("AnyDesk Auto Restart"), this);
    anyDeskLabel->setObjectName(QStringLiteral("appBarText"));
    appBar()->addAction(anyDeskLabel);
    m_anyDeskCheck->setObjectName(QStringLiteral("anyDeskAutoRestart"));
    m_anyDeskCheck->setChecked(m_anyDeskAutoRestart);
    connect(m_anyDeskCheck, &QCheckBox::clicked, this, [this] {
        m_anyDeskAutoRestart = !m_anyDeskAutoRestart;
        m_anyDeskCheck->setChecked(m_anyDeskAutoRestart);
    });
    appBar()->addAction(m_anyDeskCheck);
    m_printerQr = new PrinterQrCode(stationPrinterCode(), false, [this](const PrintingData &printingData) {
        [[maybe_unused]] auto opening = openPrintersList(printingData);
    }, this);
    m_printerQr->setObjectName(QStringLiteral("loginPrinterQr"));
    m_printerQr->setQrSize(64);
    appBar()->addAction(m_printerQr);

    // Body: the companion app's store code at the top left, the sign-in column in the centre.
    auto *companion = new QWidget(this);
    auto *companionLayout = new QVBoxLayout(companion);
    companionLayout->setContentsMargins(0, 0, 0, 0);
    auto *companionQr = new QrCodeView(DeploymentConfig::current().companionAppStoreUrl, companion);
    companionQr->setObjectName(QStringLiteral("companionAppQr"));
    companionQr->setFixedSize(kCompanionQrSize, kCompanionQrSize);
    companionLayout->addWidget(companionQr, 0, Qt::AlignHCenter);
    companionLayout->addWidget(centredLabel(QStringLiteral("Quillon-Mobile"), QStringLiteral("companionAppCaption"),
                                            companion));
    companionLayout->addStretch(1);

    auto *centreLayout = new QVBoxLayout(m_centre);
    centreLayout->setSpacing(16);
    centreLayout->addWidget(centredLabel(QStringLiteral("Use Quillon-Mobile to scan QR code and setup this station"),
                                         QStringLiteral("scanInstruction"), m_centre));
    m_codeQr->setObjectName(QStringLiteral("appCodeQr"));
    m_codeQr->setFixedSize(kCodeQrSize, kCodeQrSize);
    centreLayout->addWidget(m_codeQr, 0, Qt::AlignHCenter);
    m_showQrButton->setObjectName(QStringLiteral("showQrCodeButton"));
    centreLayout->addWidget(m_showQrButton, 0, Qt::AlignHCenter);
    m_cannotScanLink->setObjectName(QStringLiteral("cannotScanLink"));
    m_cannotScanLink->setFlat(true);
    m_cannotScanLink->setCursor(Qt::PointingHandCursor);
    centreLayout->addWidget(m_cannotScanLink, 0, Qt::AlignHCenter);
    auto *emailRow = new QHBoxLayout;
    m_emailInput->setObjectName(QStringLiteral("emailInput"));
    m_emailInput->setPlaceholderText(QStringLiteral("Enter email"));
    m_emailInput->setMinimumWidth(420);
    emailRow->addWidget(m_emailInput, 1);
    m_approveButton->setObjectName(QStringLiteral("approveButton"));
    emailRow->addWidget(m_approveButton);
    centreLayout->addLayout(emailRow);
    centreLayout->addWidget(m_emailHint);
    centreLayout->addStretch(1);

    auto *body = new QGridLayout;
    body->addWidget(companion, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    body->addWidget(m_centre, 0, 1);
    body->setColumnStretch(1, 1);
    // An empty column as wide as the companion code keeps the sign-in column in the middle.
    body->setColumnMinimumWidth(0, 160);
    body->setColumnMinimumWidth(2, 160);
    contentLayout()->addWidget(m_configError);
    contentLayout()->addLayout(body, 1);

    connect(m_showQrButton, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto updating = updateAppCode(); });
    connect(m_cannotScanLink, &QPushButton::clicked, this, [this] {
        m_showEmailInput = true;
        redraw();
        m_emailInput->setFocus();
    });
    connect(m_emailInput, &QLineEdit::textChanged, this, [this] { redraw(); });
    connect(m_approveButton, &QPushButton::clicked, this,
            [this] { [[maybe_unused]] auto approving = approveInMobile(); });
    connect(m_timer, &QTimer::timeout, this, &LoginPage::onTick);

    const DeploymentConfig &config = DeploymentConfig::current();
    // Without its deployment values the station cannot sign in; say why instead of a dead QR code.
    m_configError->setText(config.isLoaded() ? QString() : config.error);
    m_configError->setVisible(!config.isLoaded());
    redraw();
    if (config.isLoaded()) {
        setLoading(true);
        // After the first paint, so the window is up before the first request goes out.
        QTimer::singleShot(0, this, &LoginPage::open);
    }
}

void LoginPage::open()
{
    init();
    [[maybe_unused]] auto updating = updateAppCode();
    m_timer->start(kTickMs);
}

void LoginPage::onTick()
{
    init();
    if (!isVisibleRoute() || m_appCode.isEmpty() || !m_qrStopwatch.isValid())
        return;
    try {
        if (isQrCodeDue(m_qrStopwatch.elapsed() / 1000, AccessTokenPayload::fromJson(m_appCode))) {
            m_qrStopwatch.invalidate();
            redraw();
        }
    } catch (const std::exception &e) {
        // A code that cannot be read cannot be timed either: offer a new one.
        PaperTrailClient::sendWarningMessageToPaperTrail(QStringLiteral("Cannot read the application code: ")
                                                         + QString::fromUtf8(e.what()));
        m_qrStopwatch.invalidate();
        redraw();
    }
}

void LoginPage::redraw()
{
    m_centre->setVisible(!m_appCode.isEmpty());
    m_codeQr->setText(m_appCode);
    m_codeQr->setVisible(m_qrStopwatch.isValid());
    m_showQrButton->setVisible(!m_qrStopwatch.isValid());
    m_cannotScanLink->setVisible(!m_showEmailInput);
    m_emailInput->setVisible(m_showEmailInput);
    m_approveButton->setVisible(m_showEmailInput);
    m_approveButton->setEnabled(!m_emailInput->text().isEmpty());
    m_emailHint->setVisible(m_showEmailInput);
    m_printerQr->setPrintingData(stationPrinterCode());
}

bool LoginPage::isVisibleRoute() const
{
    const Navigator *navigator = NavigationService::navigatorKey();
    return navigator && navigator->currentPage() == this;
}

bool LoginPage::isListening() const
{
    return m_listenerTarget.has_value() && AmqpClient::isListening();
}

void LoginPage::init()
{
    // Token upkeep first and synchronously: the requests below go out with the settings it writes.
    if (!m_wexleyToken || !isPastHalfLife(*m_wexleyToken, QDateTime::currentSecsSinceEpoch()))
        networkClientsInit(m_wexleyToken);
    else
        [[maybe_unused]] auto renewing = updateWexleyTokenAndSettings(m_wexleyToken->payload.email);
    [[maybe_unused]] auto listening = choosePrinterAndListen();
    [[maybe_unused]] auto utilities = checkUtilities();
}

void LoginPage::networkClientsInit(const std::optional<WexleyToken> &token)
{
    const std::optional<QString> accessToken =
        token ? std::optional<QString>(token->accessToken) : std::optional<QString>();
    NetworkClients::init(token ? token->payload.email : QString(), NetworkClients::appSettings().defaultLocation,
                         accessToken, accessToken, accessToken, accessToken, accessToken);
}

QCoro::Task<> LoginPage::updateAppCode()
{
    QPointer<LoginPage> self(this);
    const AppSettings &settings = NetworkClients::appSettings();
    WexleyApi &api = NetworkClients::wexleyApi();
    QString code;
    try {
        const WexleyToken serviceToken = co_await api.fetchTokenByLogin(
            settings.wexley.userEmail, settings.wexley.userPassword, settings.wexley.clientId,
            settings.wexley.clientSecret);
        NetworkClients::wexleyRestClient().setAccessToken(serviceToken.accessToken);
        code = co_await api.fetchApplicationCode(settings.appId, settings.defaultLocation, settings.appName);
    } catch (...) {
        const QString text = errorText(std::current_exception(), &api);
        if (!self)
            co_return;
        setLoading(false);
        showWarningNotification(this, text);
        co_return;
    }
    if (!self)
        co_return;
    setLoading(false);
    m_appCode = code;
    m_qrStopwatch.start();
    redraw();
}

QCoro::Task<> LoginPage::approveInMobile()
{
    QPointer<LoginPage> self(this);
    setLoading(true);
    try {
        co_await AmqpClient::sendAuthMessageFromStation(m_emailInput->text(), m_appCode);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (!self)
            co_return;
        // The typed address stays, so the operator can try again once the bus is back.
        setLoading(false);
        showWarningNotification(this, text);
        co_return;
    }
    if (!self)
        co_return;
    m_emailInput->clear();
    m_showEmailInput = false;
    setLoading(false);
    redraw();
}

QCoro::Task<> LoginPage::login(QString email)
{
    QPointer<LoginPage> self(this);
    const bool signedIn = co_await updateWexleyTokenAndSettings(email);
    // A refused impersonation leaves the station on this page: the apps page would only fail
    // request after request with someone else's (or no) token.
    if (!self || !signedIn)
        co_return;
    init();
    Navigator *navigator = NavigationService::navigatorKey();
    if (!navigator)
        co_return;
    co_await navigator->push(QStringLiteral("appsPage"));
    if (!self)
        co_return;
    init();
}

QCoro::Task<bool> LoginPage::updateWexleyTokenAndSettings(QString email)
{
    QPointer<LoginPage> self(this);
    networkClientsInit(m_wexleyToken);
    const AppSettings &settings = NetworkClients::appSettings();
    WexleyApi &api = NetworkClients::wexleyApi();
    WexleyToken token;
    try {
        token = co_await api.fetchTokenByImpersonating(settings.wexley.clientId, settings.wexley.clientSecret, email);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        PaperTrailClient::sendWarningMessageToPaperTrail(text);
        if (!self)
            co_return false;
        setLoading(false);
        if (Navigator *navigator = NavigationService::navigatorKey())
            navigator->popUntilFirst();
        co_return false;
    }
    if (!self)
        co_return false;
    m_wexleyToken = token;
    networkClientsInit(m_wexleyToken);
    co_return true;
}

QCoro::Task<> LoginPage::choosePrinterAndListen()
{
    QPointer<LoginPage> self(this);
    const QStringList printers = co_await installedPrinters();
    if (!self)
        co_return;
    AppSettings &settings = NetworkClients::appSettings();
    const std::optional<QString> printer = chooseLabelPrinter(printers, settings.printer.name);
    // Without a printer the station is not a print station yet, and it does not listen either.
    if (printer) {
        if (*printer != settings.printer.name) {
            settings.printer.name = *printer;
            redraw();
        }
        co_await waitMessageFromMobile();
        if (!self)
            co_return;
    }
    emit listenerChecked();
}

QCoro::Task<> LoginPage::waitMessageFromMobile()
{
    const ListenerTarget target = ListenerTarget::current();
    if (m_listenerOpening || (m_listenerTarget == target && AmqpClient::isListening()))
        co_return;
    QPointer<LoginPage> self(this);
    m_listenerOpening = true;
    // Named, not written inside the co_await: this compiler mishandles a closure temporary there.
    const AmqpClient::MessageHandler handler = [self](const ordered_json &body, const QString &routingKey) {
        if (self)
            self->onMessage(body, routingKey);
    };
    QString failure;
    try {
        co_await AmqpClient::waitMessageFromMobile(handler);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_listenerOpening = false;
    if (failure.isEmpty()) {
        m_listenerTarget = target;
        co_return;
    }
    m_listenerTarget.reset();
    PaperTrailClient::sendWarningMessageToPaperTrail(QStringLiteral("Failed to connect to amqp ") + target.host
                                                     + QStringLiteral(": ") + failure);
}

QCoro::Task<> LoginPage::checkUtilities()
{
    QPointer<LoginPage> self(this);
    QList<AppInfo> utilities;
    try {
        utilities = co_await AwsS3Utils::fetchAppsFromS3(Global::utilsFolderOnS3());
    } catch (...) {
        const QString text = errorText(std::current_exception());
        PaperTrailClient::sendWarningMessageToPaperTrail(QStringLiteral("Cannot list the utility programs: ") + text);
        if (self)
            setLoading(false);
        co_return;
    }
    if (!self)
        co_return;
    const auto showWarning = [self](const QString &text) {
        if (self)
            showWarningNotification(self, text);
    };
    const QStringList statusArguments{QStringLiteral("--get-status")};
    for (const AppInfo &utility : utilities) {
        if (utility.isInstalled && m_anyDeskAutoRestart) {
            bool running = false;
            if (utility.executablePath.contains(QLatin1String("AnyDesk"))) {
                try {
                    running = co_await AwsS3Utils::runProgram(utility, statusArguments, true);
                } catch (...) {
                    running = false;
                }
                if (!self)
                    co_return;
            }
            if (!running) {
                [[maybe_unused]] auto starting = runUtility(utility, showWarning);
            }
        } else if (!m_utilitiesChecked) {
            [[maybe_unused]] auto installing = installUtility(utility);
        }
    }
    // Installs run on by themselves; the next tick must not start them a second time.
    m_utilitiesChecked = true;
    setLoading(false);
}

QCoro::Task<> LoginPage::openPrintersList(PrintingData printingData)
{
    QPointer<LoginPage> self(this);
    Navigator *navigator = NavigationService::navigatorKey();
    if (!navigator)
        co_return;
    co_await navigator->push(QStringLiteral("printersListPage"), QVariant::fromValue(printingData));
    if (self)
        redraw();
}

void LoginPage::onMessage(const ordered_json &body, const QString &routingKey)
{
    PaperTrailClient::sendInfoMessageToPaperTrail(QString::fromStdString(body.dump()));
    if (messageAppId(body) != NetworkClients::appSettings().appId)
        return;
    if (routingKey.contains(QLatin1String("auth"))) {
        const auto user = body.find("user");
        const bool hasEmail = user != body.end() && user->is_object() && user->contains("email")
                              && (*user)["email"].is_string();
        if (!hasEmail) {
            PaperTrailClient::sendWarningMessageToPaperTrail(
                QStringLiteral("Cannot sign in: the approval names no user e-mail"));
            return;
        }
        const auto location = body.find("location");
        if (location != body.end() && location->is_string() && !location->get<std::string>().empty())
            NetworkClients::appSettings().defaultLocation = QString::fromStdString(location->get<std::string>());
        [[maybe_unused]] auto signingIn = login(QString::fromStdString((*user)["email"].get<std::string>()));
        return;
    }
    if (!routingKey.contains(QLatin1String("printing")))
        return;
    const auto format = body.find("dataFormat");
    if (format != body.end() && format->is_string()) {
        const QString name = QString::fromStdString(format->get<std::string>());
        if (name != QLatin1String("pdf") && name != QLatin1String("zpl") && name != QLatin1String("epl")) {
            PaperTrailClient::sendWarningMessageToPaperTrail(QStringLiteral("Cannot support to print with format ")
                                                             + name);
            return;
        }
    }
    PrintingData printingData;
    try {
        printingData = PrintingData::fromJson(body);
    } catch (const std::exception &e) {
        PaperTrailClient::sendWarningMessageToPaperTrail(QStringLiteral("Cannot read the print job: ")
                                                         + QString::fromUtf8(e.what()));
        return;
    }
    if (printingData.dataFormat == DataFormat::pdf) {
        if (Navigator *navigator = NavigationService::navigatorKey())
            [[maybe_unused]] auto previewing = navigator->push(QStringLiteral("printingPage"), printingData.data);
        return;
    }
    [[maybe_unused]] auto printing = printLabel(printingData);
}

QCoro::Task<> LoginPage::printLabel(PrintingData printingData)
{
    QPointer<LoginPage> self(this);
    const QString printer =
        printingData.printer.isEmpty() ? NetworkClients::appSettings().printer.name : printingData.printer;
    bool printed = false;
    QString failure;
    try {
        printed = co_await LprService::printData(printer, printingData.data);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        showWarningNotification(this, failure);
    } else if (printed) {
        NetworkClients::appSettings().printer.name = printer;
        redraw();
    } else {
        showWarningNotification(this, QStringLiteral("Cannot print on ") + printer);
    }
}
