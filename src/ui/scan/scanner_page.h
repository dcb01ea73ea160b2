#pragma once

#include "ui/scan/scanner_request.h"
#include "ui/shell/base_scaffold.h"

#include <QString>
#include <QVariant>

class CameraScanner;
class Platform;
class QLineEdit;
class QPushButton;

/// Obtains one code and closes with it as its result, a `ScannedCode` (nothing when the operator
/// goes back): from the keyboard-wedge scanner on desktop stations, from the camera on phones and
/// tablets, or typed into the manual-input row when the caller allows it.
class ScannerPage : public BaseScaffold
{
    Q_OBJECT
public:
    /// The camera reads codes on phones and tablets (`platform`).
    ScannerPage(const PageContext &context, const ScannerRequest &request, const Platform &platform,
                QWidget *parent = nullptr);
    ~ScannerPage() override;

    QString pageTitle() const { return m_pageTitle; }
    bool manualInputAllowed() const { return m_manualInputAllowed; }
    /// True when this build and this device scan with the camera.
    bool hasCamera() const { return m_camera != nullptr; }

    /// Sends the code on its way as a scan read by the camera or typed in ("camera", "manually").
    void sendCode(const QString &code, const QString &source, bool isEnteredManually = false);

    /// Every code read while the page is in front (by the wedge scanner too) closes it, handed on to
    /// the page that asked for it.
    ScanAnswer takeScan(const ScanTicket &scan) override;

protected:
    /// Return in the code field sends what was typed, as the send button does.
    void onFieldSubmitted(QWidget *field) override;

private:
    void onCameraCode(const QString &code);

    QString m_pageTitle;
    bool m_manualInputAllowed = false;
    bool m_sent = false;
    QLineEdit *m_input = nullptr;
    QPushButton *m_send = nullptr;
    /// Only on phones and tablets of builds with the camera module.
    CameraScanner *m_camera = nullptr;
};
