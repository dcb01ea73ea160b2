#pragma once

#include "core/data/printing_data.h"
#include "ui/shell/base_scaffold.h"

class AmqpClient;
class LprService;
class Platform;
class QPushButton;
class StationPreferences;

/// Routes one print job: to the PDF preview, to the default label printer, to the printers list,
/// or, on a phone or tablet, over the message bus to the station that owns the printer. It moves
/// on by itself shortly after it appears; its buttons matter only when that did not work.
class PrintingMenuPage : public BaseScaffold
{
    Q_OBJECT
public:
    PrintingMenuPage(const PageContext &context, LprService &lpr, AmqpClient &bus, StationPreferences &preferences,
                     const Platform &platform, const PrintingData &printingData, QWidget *parent = nullptr);

    const PrintingData &printingData() const { return m_printingData; }

    /// Delay before routing, so the menu is on screen before a scanner or dialog covers it.
    static constexpr int kRouteDelayMs = 30;

private:
    void route();
    void printWithLpr();
    void scanPrinterCode();
    void sentPrintDataToStationViaRabbit(const PrintingData &job);
    void openPdfPreview();
    void openZplPage();

    LprService &m_lpr;
    AmqpClient &m_bus;
    StationPreferences &m_preferences;
    const Platform &m_platform;
    PrintingData m_printingData;
    QPushButton *m_networkPrinterButton;
    QPushButton *m_printButton;
};
