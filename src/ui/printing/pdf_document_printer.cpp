#include "ui/printing/pdf_document_printer.h"

#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>

#include <algorithm>

namespace {

// Above this the page image only costs memory: label sheets are read by scanners at 300 dpi.
constexpr qreal kMaxRenderDpi = 300.0;

} // namespace

bool printPdfDocument(QPdfDocument &document, QPrinter &printer)
{
    const int pageCount = document.pageCount();
    if (pageCount <= 0)
        return false;
    int first = 1;
    int last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage(), 1, pageCount);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : pageCount, first, pageCount);
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    const qreal dpi = std::min<qreal>(printer.resolution(), kMaxRenderDpi);
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage())
            break;
        const QSizeF points = document.pagePointSize(page - 1);
        if (points.isEmpty())
            continue;
        const qreal scale = std::min(area.width() / points.width(), area.height() / points.height());
        const QSizeF target = points * scale;
        const QRectF box(area.x() + (area.width() - target.width()) / 2, area.y() + (area.height() - target.height()) / 2,
                         target.width(), target.height());
        const QSize imageSize = (points * (dpi / 72.0)).toSize();
        const QImage image = document.render(page - 1, imageSize);
        // The printer's coordinates start at the printable area's corner.
        painter.drawImage(box.translated(-area.topLeft()), image);
    }
    painter.end();
    return true;
}
