#pragma once

#include "core/data/label_printer_info.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

class LabelPrinterInfoApi;
class LprPrinterApi;

/// The network-printer page's work: the site's label printers, the one this station prints on (it
/// stays the station's label printer for the rest of the run) and the label sent to it.
class PrintingZplFlow
{
public:
    /// Both outlive every request; `lprPrinterApi` is the station's own label-printer client.
    PrintingZplFlow(LabelPrinterInfoApi &labelPrinterInfoApi, LprPrinterApi &lprPrinterApi);

    QCoro::Task<QList<LabelPrinterInfo>> fetchLabelPrintersInfo();
    /// Where among `printers` the station's label printer is; with none used yet in this run, the
    /// site's first one becomes it. -1 when it is not among them.
    qsizetype currentPrinterIn(const QList<LabelPrinterInfo> &printers);
    /// The station prints on `printer` from now on.
    void choose(const LabelPrinterInfo &printer);
    /// Sends the ZPL label to the station's label printer; the service's answer.
    QCoro::Task<QString> printLabel(QString label);

private:
    LabelPrinterInfoApi &m_labelPrinterInfoApi;
    LprPrinterApi &m_lprPrinterApi;
};
