#include "ui/login/login_page.h"

#include "core/api/wexley/access_token_payload.h"
#include "core/api/wexley/wexley_api.h"
#include "core/data/printing_data.h"
#include "core/network/paper_trail_client.h"
#include "core/station/network_clients.h"
#include "core/station/sign_in_rules.h"
#include "core/settings/deployment_config.h"
#include "core/station/station_upkeep.h"
#include "ui/printing/printer_qr_code.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/qr_code_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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

} // namespace

LoginPage::LoginPage(const PageContext &context, StationUpkeep &upkeep, const AppSettings &settings,
                     const DeploymentConfig &config, PaperTrailClient &log, QWidget *parent)
    : Page(context, QStringLiteral("Login Page"), parent)
    , m_upkeep(upkeep)
    , m_settings(settings)
    , m_config(config)
    , m_log(log)
    , m_anyDeskCheck(new QCheckBox(this))
    , m_printerQr(nullptr)
    , m_configError(centredLabel(QString(), QStringLiteral("loginMessage"), this))
    , m_signedOutNote(centredLabel(QString(), QStringLiteral("signedOutNote"), this))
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
    m_anyDeskCheck->setChecked(m_upkeep.anyDeskAutoRestart());
    connect(m_anyDeskCheck, &QCheckBox::clicked, this, [this] {
        m_upkeep.setAnyDeskAutoRestart(!m_upkeep.anyDeskAutoRestart());
        m_anyDeskCheck->setChecked(m_upkeep.anyDeskAutoRestart());
    });
    appBar()->addAction(m_anyDeskCheck);
    m_printerQr = new PrinterQrCode(stationPrinterCode(m_settings), false,
                                    [this](const PrintingData &printingData) { openPrintersList(printingData); }, this);
    m_printerQr->setObjectName(QStringLiteral("loginPrinterQr"));
    m_printerQr->setQrSize(64);
    appBar()->addAction(m_printerQr);

    // Body: the companion app's store code at the top left, the sign-in column in the centre.
    auto *companion = new QWidget(this);
    auto *companionLayout = new QVBoxLayout(companion);
    companionLayout->setContentsMargins(0, 0, 0, 0);
    auto *companionQr = new QrCodeView(m_config.companionAppStoreUrl, companion);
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
    m_signedOutNote->setVisible(false);
    contentLayout()->addWidget(m_signedOutNote);
    contentLayout()->addLayout(body, 1);
    // Before anyone signs in is when IT most needs to see what the station reaches.
    auto *statusRow = new QHBoxLayout;
    statusRow->addStretch(1);
    auto *statusButton = new QPushButton(QStringLiteral("Station status"), this);
    statusButton->setObjectName(QStringLiteral("stationStatusButton"));
    statusButton->setMinimumWidth(280);
    connect(statusButton, &QPushButton::clicked, this, [this] {
        [[maybe_unused]] auto opening = navigator().push(Routes::stationStatusPage);
    });
    statusRow->addWidget(statusButton);
    contentLayout()->addLayout(statusRow);

    connect(m_showQrButton, &QPushButton::clicked, this, &LoginPage::updateAppCode);
    connect(m_cannotScanLink, &QPushButton::clicked, this, [this] {
        m_showEmailInput = true;
        redraw();
        m_emailInput->setFocus();
    });
    connect(m_emailInput, &QLineEdit::textChanged, this, [this] { redraw(); });
    connect(m_approveButton, &QPushButton::clicked, this, &LoginPage::approveInMobile);
    // The QR code's time is checked on every pass, whatever the bus and the printers do meanwhile.
    connect(&m_upkeep, &StationUpkeep::ticked, this, &LoginPage::onTick);
    connect(&m_upkeep, &StationUpkeep::printerChanged, this, &LoginPage::redraw);
    connect(&m_upkeep, &StationUpkeep::signInRefused, this, [this] { setLoading(false); });
    connect(&m_upkeep, &StationUpkeep::signedOut, this, &LoginPage::onSignedOut);
    connect(&m_upkeep, &StationUpkeep::signedIn, m_signedOutNote, &QWidget::hide);

    // Without its deployment values the station cannot sign in; say why instead of a dead QR code.
    m_configError->setText(m_config.isLoaded() ? QString() : m_config.error);
    m_configError->setVisible(!m_config.isLoaded());
    redraw();
    if (m_config.isLoaded()) {
        setLoading(true);
        // After the first paint, so the window is up before the first request goes out.
        QTimer::singleShot(0, this, &LoginPage::updateAppCode);
    }
}

void LoginPage::onTick()
{
    if (!isVisibleRoute() || m_upkeep.appCode().isEmpty() || !m_qrStopwatch.isValid())
        return;
    try {
        if (isQrCodeDue(m_qrStopwatch.elapsed() / 1000, AccessTokenPayload::fromJson(m_upkeep.appCode()))) {
            m_qrStopwatch.invalidate();
            redraw();
        }
    } catch (const std::exception &e) {
        // A code that cannot be read cannot be timed either: offer a new one.
        m_log.sendWarningMessageToPaperTrail(QStringLiteral("Cannot read the application code: ")
                                             + QString::fromUtf8(e.what()));
        m_qrStopwatch.invalidate();
        redraw();
    }
}

void LoginPage::redraw()
{
    const QString appCode = m_upkeep.appCode();
    m_centre->setVisible(!appCode.isEmpty());
    m_codeQr->setText(appCode);
    m_codeQr->setVisible(m_qrStopwatch.isValid());
    m_showQrButton->setVisible(!m_qrStopwatch.isValid());
    m_cannotScanLink->setVisible(!m_showEmailInput);
    m_emailInput->setVisible(m_showEmailInput);
    m_approveButton->setVisible(m_showEmailInput);
    m_approveButton->setEnabled(!m_emailInput->text().isEmpty());
    m_emailHint->setVisible(m_showEmailInput);
    m_printerQr->setPrintingData(stationPrinterCode(m_settings));
}

bool LoginPage::isVisibleRoute() const
{
    return navigator().currentPage() == this;
}

void LoginPage::updateAppCode()
{
    // The upkeep keeps the new code; the page starts timing its QR code. A refusal is shown with its
    // own text: the station signs in with its service account, not as an operator who lacks rights.
    runFlow(m_upkeep.updateAppCode(), [this](const QString &) {
        m_qrStopwatch.start();
        redraw();
    });
}

void LoginPage::approveInMobile()
{
    // On failure the typed address stays, so the operator can try again once the bus is back.
    runFlow(m_upkeep.approveInMobile(m_emailInput->text()), [this] {
        m_emailInput->clear();
        m_showEmailInput = false;
        redraw();
    });
}

void LoginPage::onSignedOut(const QString &email)
{
    // The next operator sees that the station is free, and whom it was taken from.
    m_signedOutNote->setText(email + QStringLiteral(" was signed out"));
    m_signedOutNote->show();
    // The code shown before was used for that sign-in: the next operator gets a fresh one.
    updateAppCode();
}

void LoginPage::openPrintersList(const PrintingData &printingData)
{
    QCoro::connect(navigator().push(Routes::printersListPage, printingData), this, [this](const QVariant &) { redraw(); });
}
