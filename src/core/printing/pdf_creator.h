#pragma once

#include "core/printing/pdf_page_info.h"

#include <QByteArray>
#include <QList>
#include <qcoro/qcorotask.h>

/// Renders sheets of code labels (tag sheets, bin labels) as one US Letter PDF, one page per
/// sheet: header and footer rows with the sheet's code, a 3-column grid of up to 30 cells, each
/// with a QR code, a caption and a Code 128 barcode.
class PdfCreator
{
public:
    /// Cells on a full page: 10 rows of 3.
    static constexpr int kCellsPerPage = 30;

    /// The document, made off the calling thread.
    static QCoro::Task<QByteArray> createPdf(QList<PdfPageInfo> pages);
    /// The same document, the calling thread waiting for it (any thread: it paints on no screen).
    static QByteArray renderPdf(const QList<PdfPageInfo> &pages);
    /// How many cells a page shows: the shorter of codes and labels, empty labels counting as 30.
    static int cellCount(const PdfPageInfo &page);
};
