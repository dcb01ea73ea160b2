#include "core/printing/pdf_creator.h"

#include "core/platform/background.h"
#include "core/printing/barcode_symbol.h"
#include "core/printing/pdf_content.h"
#include "core/printing/pdf_document.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

// Geometry in PDF points (1/72 inch), from the content area's top left.
constexpr QSizeF kPageSize(612, 792);
constexpr qreal kMarginX = 14;
constexpr qreal kMarginY = 10;
constexpr qreal kPageCodeBoxWidth = 50;
constexpr qreal kPageCodeBoxHeight = 22;
constexpr qreal kPageCodePadding = 2;
constexpr int kColumns = 3;
constexpr qreal kColumnSpacing = 9;
constexpr qreal kQrSpacing = 5;
constexpr qreal kCaptionPadding = 2;
constexpr qreal kCaptionPointSize = 18;
constexpr qreal kCellBarcodePadding = 5;
// Human-readable text under the bars is a fifth of the barcode's box height.
constexpr qreal kBarcodeTextRatio = 0.2;

QRectF padded(const QRectF &box, qreal padding)
{
    return box.adjusted(padding, padding, -padding, -padding);
}

/// A square QR code as large as fits `box`, centred in it.
void drawQrCode(PdfContent &content, const QRectF &box, const BarcodeSymbol &qrCode)
{
    const qreal side = std::min(box.width(), box.height());
    if (qrCode.isNull() || side <= 0)
        return;
    const qreal module = side / qrCode.modules;
    const QPointF origin(box.x() + (box.width() - side) / 2, box.y() + (box.height() - side) / 2);
    content.fillSymbol(qrCode, origin, module, module);
}

/// One line of text centred across `box` from its top; clipped to the box when it is wider.
void drawCentredLine(PdfContent &content, const PdfFont &font, qreal size, const QRectF &box, const QString &text)
{
    const qreal width = content.textWidth(font, size, text);
    const bool overflows = width > box.width();
    if (overflows) {
        content.save();
        content.clipTo(box);
    }
    content.text(font, size, {box.x() + (box.width() - width) / 2, box.y() + font.ascent(size)}, text);
    if (overflows)
        content.restore();
}

/// A Code 128 barcode filling `box`; with a text size, `text` is printed under the bars.
void drawCode128(PdfContent &content, const QRectF &box, const BarcodeSymbol &code128, const QString &text,
                 qreal textSize = 0)
{
    if (code128.isNull() || box.width() <= 0 || box.height() <= 0)
        return;
    qreal barsHeight = box.height();
    if (textSize > 0) {
        const PdfFont &courier = PdfFont::of(PdfFont::Courier);
        const qreal textHeight = courier.ascent(textSize) + courier.descent(textSize);
        barsHeight = std::max<qreal>(0, box.height() - textHeight);
        drawCentredLine(content, courier, textSize, QRectF(box.x(), box.y() + barsHeight, box.width(), textHeight),
                        text);
    }
    if (barsHeight > 0)
        content.fillSymbol(code128, box.topLeft(), box.width() / code128.modules, barsHeight);
}

/// A code encoded both ways a sheet shows it.
struct Code
{
    BarcodeSymbol qrCode;
    BarcodeSymbol code128;
};

Code encode(const QString &text)
{
    return {BarcodeSymbol::qrCode(text), BarcodeSymbol::code128(text)};
}

/// QR code then Code 128 of the sheet's code, from the left edge.
void drawPageCodeRow(PdfContent &content, qreal top, const QString &pageCode, const Code &code)
{
    const QRectF qrBox(0, top, kPageCodeBoxWidth, kPageCodeBoxHeight);
    const QRectF barcodeBox(kPageCodeBoxWidth, top, kPageCodeBoxWidth, kPageCodeBoxHeight);
    drawQrCode(content, padded(qrBox, kPageCodePadding), code.qrCode);
    drawCode128(content, padded(barcodeBox, kPageCodePadding), code.code128, pageCode,
                kPageCodeBoxHeight * kBarcodeTextRatio);
}

/// The caption's lines, broken between words where a line would be wider than `width`; a word
/// wider than the line stands on a line of its own.
QStringList wrapped(PdfContent &content, const PdfFont &font, qreal size, const QString &text, qreal width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && content.textWidth(font, size, longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

void drawCell(PdfContent &content, const QRectF &cell, const QString &code, const QString &label, const Code &symbols)
{
    const qreal half = cell.width() / 2;
    const QRectF left(cell.x(), cell.y(), half, cell.height());
    const QRectF right(cell.x() + half, cell.y(), half, cell.height());

    drawQrCode(content, left.adjusted(0, kQrSpacing, 0, -kQrSpacing), symbols.qrCode);

    // The caption wraps, but never takes more than half the cell from its barcode.
    const PdfFont &timesBold = PdfFont::of(PdfFont::TimesBold);
    const QRectF captionArea = padded(right, kCaptionPadding);
    const QStringList lines =
        wrapped(content, timesBold, kCaptionPointSize, label.isEmpty() ? code : label, captionArea.width());
    const qreal lineHeight = timesBold.leading(kCaptionPointSize) + timesBold.ascent(kCaptionPointSize)
                             + timesBold.descent(kCaptionPointSize);
    const qreal captionHeight = std::min(lines.size() * lineHeight, cell.height() / 2);
    const QRectF captionBox(captionArea.x(), captionArea.y(), captionArea.width(), captionHeight);
    const bool clipped = lines.size() * lineHeight > captionHeight;
    if (clipped) {
        content.save();
        content.clipTo(captionBox);
    }
    for (qsizetype i = 0; i < lines.size() && i * lineHeight < captionHeight; ++i) {
        const QRectF lineBox(captionBox.x(), captionBox.y() + i * lineHeight + timesBold.leading(kCaptionPointSize),
                             captionBox.width(), lineHeight);
        drawCentredLine(content, timesBold, kCaptionPointSize, lineBox, lines.at(i));
    }
    if (clipped)
        content.restore();

    const qreal barcodeTop = captionArea.y() + captionHeight + kCaptionPadding;
    const QRectF barcodeBox(right.x(), barcodeTop, right.width(), right.bottom() - barcodeTop);
    drawCode128(content, padded(barcodeBox, kCellBarcodePadding), symbols.code128, code,
                label.isEmpty() ? 0 : barcodeBox.height() * kBarcodeTextRatio);
}

/// One page, encoded, drawn and compressed: the work of a page is independent of every other's.
QByteArray drawPage(const PdfPageInfo &page)
{
    const QSizeF area(kPageSize.width() - 2 * kMarginX, kPageSize.height() - 2 * kMarginY);
    PdfContent content({kMarginX, kMarginY}, kPageSize.height());

    // Header and footer side by side in the stream: the second repeats the first, which the
    // compression then stores as a back-reference.
    const Code pageCode = encode(page.pageCode);
    drawPageCodeRow(content, 0, page.pageCode, pageCode);
    drawPageCodeRow(content, area.height() - kPageCodeBoxHeight, page.pageCode, pageCode);

    const int cells = PdfCreator::cellCount(page);
    if (cells > 0) {
        const int rows = (cells + kColumns - 1) / kColumns;
        const qreal gridTop = kPageCodeBoxHeight;
        const qreal rowHeight = (area.height() - 2 * kPageCodeBoxHeight) / rows;
        const qreal columnWidth = (area.width() - (kColumns - 1) * kColumnSpacing) / kColumns;
        for (int i = 0; i < cells; ++i) {
            const QRectF cell((i % kColumns) * (columnWidth + kColumnSpacing), gridTop + (i / kColumns) * rowHeight,
                              columnWidth, rowHeight);
            drawCell(content, cell, page.codes.at(i), page.labels.isEmpty() ? QString() : page.labels.at(i),
                     encode(page.codes.at(i)));
        }
    }
    return PdfDocument::compress(content.bytes());
}

} // namespace

int PdfCreator::cellCount(const PdfPageInfo &page)
{
    const qsizetype labels = page.labels.isEmpty() ? kCellsPerPage : page.labels.size();
    return static_cast<int>(std::min(page.codes.size(), labels));
}

QByteArray PdfCreator::renderPdf(const QList<PdfPageInfo> &pages)
{
    // Pages are made side by side on every core (encoding the QR codes is most of the work: the
    // encoder tries every mask on each), then put together in order.
    QThreadPool workers;
    workers.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    const QList<QByteArray> contents = QtConcurrent::blockingMapped<QList<QByteArray>>(&workers, pages, drawPage);
    PdfDocument document(kPageSize);
    for (const QByteArray &content : contents)
        document.addPage(content);
    return document.save();
}

QCoro::Task<QByteArray> PdfCreator::createPdf(QList<PdfPageInfo> pages)
{
    // A hundred sheets take a good part of a second to encode and draw.
    const auto render = [pages] { return renderPdf(pages); };
    co_return co_await runInBackground(render);
}
