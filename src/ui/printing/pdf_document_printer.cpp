#include "ui/printing/pdf_document_printer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>

#include <algorithm>

namespace {

// A page image costs four bytes a dot: a Letter page is 135 MB at 600 dpi and four times that at
// 1200. A finer printer gets the 600 dpi image at a whole multiple, so no module edge blurs.
constexpr int kMaxRenderDpi = 600;

int renderDpi(int printerDpi)
{
    if (printerDpi <= kMaxRenderDpi)
        return printerDpi;
    const int multiple = (printerDpi + kMaxRenderDpi - 1) / kMaxRenderDpi;
    return printerDpi / multiple;
}

} // namespace

bool printPdfDocument(const QByteArray &pdf, QPrinter &printer)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    const int pageCount = document.pageCount();
    if (document.status() != QPdfDocument::Status::Ready || pageCount <= 0)
        return false;
    int first = 1;
    int last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage(), 1, pageCount);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : pageCount, first, pageCount);
    }

    // The whole sheet is placed on the whole paper: margins would shift and scale it.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int printerDpi = printer.resolution();
    const int dpi = renderDpi(printerDpi);
    const QRectF paper = printer.pageLayout().fullRectPixels(printerDpi);
    bool printed = true;
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage()) {
            printed = false;
            break;
        }
        const QSizeF points = document.pagePointSize(page - 1);
        if (points.isEmpty())
            continue;
        QImage image = document.render(page - 1, (points * dpi / 72.0).toSize());
        // Rendered on a transparent ground; the paper is white, and some printers mishandle alpha.
        QPainter ground(&image);
        ground.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        ground.fillRect(image.rect(), Qt::white);
        ground.end();
        image.reinterpretAsFormat(QImage::Format_RGB32);

        const QSizeF onPaper = points * printerDpi / 72.0;
        const QRectF target(paper.x() + (paper.width() - onPaper.width()) / 2,
                            paper.y() + (paper.height() - onPaper.height()) / 2, onPaper.width(), onPaper.height());
        painter.drawImage(target, image);
    }
    painter.end();
    document.close();
    return printed;
}
