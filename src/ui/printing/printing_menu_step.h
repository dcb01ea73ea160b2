#pragma once

#include "core/data/printing_data.h"

/// Where the printing menu sends a job.
enum class PrintingMenuStep {
    /// Desktop, PDF: the preview with the system's print dialog.
    pdfPreview,
    /// Desktop, label with a printer: straight to that queue through lpr.
    printWithLpr,
    /// Desktop, label without a printer: the operator picks an installed printer.
    choosePrinter,
    /// Device that knows its printing station: the job goes over the message bus.
    sendToStation,
    /// Device that does not: the operator scans a station's printer code first.
    scanPrinterCode,
};

PrintingMenuStep printingMenuStep(const PrintingData &job, bool isMobile);

/// The job a device sends once it scanned a printer code: the code's station and printer, the
/// job's own format and bytes.
PrintingData jobForScannedPrinter(const PrintingData &job, const PrintingData &scanned);

/// How a label job is named in the print journal: its description, else its kind ("ZPL label").
QString printJobTitle(const PrintingData &job);
