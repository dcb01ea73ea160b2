/*
 * Decides where a print job goes next from its fields and the kind of device alone, and keeps no
 * state.
 */
#include "ui/printing/printing_menu_step.h"

PrintingMenuStep printingMenuStep(const PrintingData &job, bool isMobile)
{
    // Tested before the format, so on a device a PDF goes to a station too and not to the preview.
    if (isMobile)
        return job.appId.isEmpty() ? PrintingMenuStep::scanPrinterCode : PrintingMenuStep::sendToStation;
    if (job.dataFormat == DataFormat::pdf)
        return PrintingMenuStep::pdfPreview;
    return job.printer.isEmpty() ? PrintingMenuStep::choosePrinter : PrintingMenuStep::printWithLpr;
}

PrintingData jobForScannedPrinter(const PrintingData &job, const PrintingData &scanned)
{
    // Starting from the scanned record keeps its printer and station; a description in the job is
    // not carried over.
    PrintingData out = scanned;
    out.dataFormat = job.dataFormat;
    out.data = job.data;
    return out;
}

QString printJobTitle(const PrintingData &job)
{
    if (!job.description.isEmpty())
        return job.description;
    switch (job.dataFormat) {
    case DataFormat::zpl:
        return QStringLiteral("ZPL label");
    case DataFormat::epl:
        return QStringLiteral("EPL label");
    case DataFormat::pdf:
        return QStringLiteral("PDF document");
    }
    return QStringLiteral("Label");
}
