#pragma once

#include <QByteArray>

class QPrinter;

/// Prints a PDF on a printer the print system cannot be handed the file itself (a Windows
/// spooler queue, a PDF file): every page in the printer's page range (all when none is set) at
/// its own size, centred on the printer's paper and never scaled to it, rasterised at the
/// printer's resolution (up to 600 dpi; a finer printer gets a whole fraction of its own). Made
/// for a worker thread: it reads its own copy of the document and paints only on `printer`.
/// False when the bytes are no PDF with pages or the printer cannot be painted on.
bool printPdfDocument(const QByteArray &pdf, QPrinter &printer);
