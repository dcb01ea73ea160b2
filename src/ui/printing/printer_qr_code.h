#pragma once

#include "core/data/printing_data.h"

#include <QAbstractButton>
#include <functional>

class QLabel;
class QrCodeView;
struct AppSettings;

/// The station's own label printer as a code (the station's id, `printer.name`, ZPL, no bytes): what
/// the title bars of the login and apps pages show for a phone to scan.
PrintingData stationPrinterCode(const AppSettings &settings);

/// A printer as a scannable card: the QR code of its job record (no bytes), the printer's name and
/// " (default)" when it is the station's default. A device that scans it learns which station and
/// printer to send its jobs to; pressing it runs the action with the record.
class PrinterQrCode : public QAbstractButton
{
    Q_OBJECT
public:
    using Action = std::function<void(const PrintingData &)>;

    PrinterQrCode(const PrintingData &printingData, bool isDefault, Action action, QWidget *parent = nullptr);

    /// The record without its bytes: what the QR code carries.
    const PrintingData &printingData() const { return m_printingData; }
    void setPrintingData(const PrintingData &printingData);
    bool isDefault() const { return m_isDefault; }
    void setDefault(bool isDefault);
    /// The text under the code: the name, with " (default)" for the default printer.
    QString caption() const;
    /// The text the QR code carries.
    QString qrText() const;
    /// Edge length of the QR code in pixels (small in title bars, large on the printers page).
    void setQrSize(int pixels);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    PrintingData m_printingData;
    bool m_isDefault = false;
    Action m_action;
    QrCodeView *m_qr;
    QLabel *m_caption;
};
