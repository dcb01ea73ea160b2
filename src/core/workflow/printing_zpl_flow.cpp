/*
 * Finds, picks and uses the station's label printer, with the printer client's base address as the
 * only record of which one is chosen.
 */
#include "core/workflow/printing_zpl_flow.h"

#include "core/api/label_printer/lpr_printer_api.h"
#include "core/api/quillon/label_printer_info_api.h"

PrintingZplFlow::PrintingZplFlow(LabelPrinterInfoApi &labelPrinterInfoApi, LprPrinterApi &lprPrinterApi)
    : m_labelPrinterInfoApi(labelPrinterInfoApi)
    , m_lprPrinterApi(lprPrinterApi)
{
}

QCoro::Task<QList<LabelPrinterInfo>> PrintingZplFlow::fetchLabelPrintersInfo()
{
    return m_labelPrinterInfoApi.fetchLabelPrintersInfo();
}

qsizetype PrintingZplFlow::currentPrinterIn(const QList<LabelPrinterInfo> &printers)
{
    const QString address = m_lprPrinterApi.baseUrl();
    for (qsizetype i = 0; i < printers.size(); ++i) {
        if (printers.at(i).serviceAddress == address)
            return i;
    }
    // An address that matches no printer is kept and reported as -1; the first printer is taken
    // only while the address is still empty.
    if (printers.isEmpty() || !address.isEmpty())
        return -1;
    // No label printer used yet in this run: the site's first one it is.
    choose(printers.constFirst());
    return 0;
}

void PrintingZplFlow::choose(const LabelPrinterInfo &printer)
{
    // Only the address changes; the client's present location is handed back to it.
    m_lprPrinterApi.init(printer.serviceAddress, m_lprPrinterApi.location());
}

QCoro::Task<QString> PrintingZplFlow::printLabel(QString label)
{
    return m_lprPrinterApi.printLabel(std::move(label));
}
