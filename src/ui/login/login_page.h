#pragma once

#include "core/api/wexley/wexley_token.h"
#include "ui/shell/page.h"

#include <QElapsedTimer>
#include <optional>

class PaperTrailClient;
class PrinterQrCode;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QrCodeView;
class StationUpkeep;
struct AppSettings;
struct DeploymentConfig;
struct PrintingData;

/// The station's first page, at the bottom of the navigator for the whole run. It shows the QR code
/// of a one-time application code that an operator approves on Quillon-Mobile; the approval arrives
/// on the message bus and signs the operator in. It shows the state of the station's upkeep: the
/// code, the label printer, what went wrong.
class LoginPage : public Page
{
    Q_OBJECT

public:
    /// `upkeep` and the rest outlive the page.
    LoginPage(const PageContext &context, StationUpkeep &upkeep, const AppSettings &settings,
              const DeploymentConfig &config, PaperTrailClient &log, QWidget *parent = nullptr);

private:
    void redraw();
    void onTick();
    void updateAppCode();
    void approveInMobile();
    void openPrintersList(const PrintingData &printingData);
    void onSignedOut(const QString &email);
    bool isVisibleRoute() const;

    StationUpkeep &m_upkeep;
    const AppSettings &m_settings;
    const DeploymentConfig &m_config;
    PaperTrailClient &m_log;
    bool m_showEmailInput = false;
    QElapsedTimer m_qrStopwatch;

    QCheckBox *m_anyDeskCheck;
    PrinterQrCode *m_printerQr;
    QLabel *m_configError;
    QLabel *m_signedOutNote;
    QWidget *m_centre;
    QrCodeView *m_codeQr;
    QPushButton *m_showQrButton;
    QPushButton *m_cannotScanLink;
    QLineEdit *m_emailInput;
    QPushButton *m_approveButton;
    QLabel *m_emailHint;
};
