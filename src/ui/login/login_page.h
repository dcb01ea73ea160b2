#pragma once

#include "core/api/wexley/wexley_token.h"
#include "ui/login/sign_in_rules.h"
#include "ui/shell/page.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <optional>

class PrinterQrCode;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QrCodeView;
class QTimer;
struct PrintingData;

/// The station's first page, at the bottom of the navigator for the whole run. It shows the QR code
/// of a one-time application code that an operator approves on Quillon-Mobile; the approval arrives
/// on the message bus and signs the operator in. While it lives it also keeps the station going
/// every 10 seconds (service registry, the operator's token, the bus listener, the label printer,
/// the utility programs) and prints the jobs the phone sends.
class LoginPage : public Page
{
    Q_OBJECT

public:
    explicit LoginPage(QWidget *parent = nullptr);

    QString appCode() const { return m_appCode; }
    const std::optional<WexleyToken> &wexleyToken() const { return m_wexleyToken; }
    /// True while this page's listener on the message bus is consuming.
    bool isListening() const;

Q_SIGNALS:
    /// A round of printer choice and listener upkeep is over (whatever it found).
    void listenerChecked();

private Q_SLOTS:
    /// The 10-second upkeep (tests call it instead of waiting for the timer).
    void onTick();

private:
    void open();
    void redraw();

    void init();
    QCoro::Task<> updateAppCode();
    QCoro::Task<> approveInMobile();
    QCoro::Task<> login(QString email);
    /// True once the operator's new token is in place.
    QCoro::Task<bool> updateWexleyTokenAndSettings(QString email);
    void networkClientsInit(const std::optional<WexleyToken> &token);
    QCoro::Task<> choosePrinterAndListen();
    QCoro::Task<> waitMessageFromMobile();
    QCoro::Task<> checkUtilities();
    QCoro::Task<> openPrintersList(PrintingData printingData);

    void onMessage(const ordered_json &body, const QString &routingKey);
    QCoro::Task<> printLabel(PrintingData printingData);

    bool isVisibleRoute() const;

    // Page state.
    QString m_appCode;
    std::optional<WexleyToken> m_wexleyToken;
    bool m_showEmailInput = false;
    bool m_utilitiesChecked = false;
    QElapsedTimer m_qrStopwatch;
    bool m_anyDeskAutoRestart = true;

    // Where the listener was last opened, and whether an opening is under way.
    std::optional<ListenerTarget> m_listenerTarget;
    bool m_listenerOpening = false;

    QTimer *m_timer;
    QCheckBox *m_anyDeskCheck;
    PrinterQrCode *m_printerQr;
    QLabel *m_configError;
    QWidget *m_centre;
    QrCodeView *m_codeQr;
    QPushButton *m_showQrButton;
    QPushButton *m_cannotScanLink;
    QLineEdit *m_emailInput;
    QPushButton *m_approveButton;
    QLabel *m_emailHint;
};
