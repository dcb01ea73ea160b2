#include "core/printing/barcode_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {

std::optional<ZXing::BitMatrix> encode(ZXing::BarcodeFormat format, const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    try {
        ZXing::MultiFormatWriter writer(format);
        writer.setMargin(0);
        // Plain ASCII needs no ECI marker; anything else travels as UTF-8.
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (format == ZXing::BarcodeFormat::QRCode && !ascii)
            writer.setEncoding(ZXing::CharacterSet::UTF8);
        // Width and height 0: one matrix cell per module, we scale it ourselves.
        return writer.encode(text.toStdWString(), 0, 0);
    } catch (const std::exception &) {
        // Characters the symbology cannot carry (Code 128 outside ASCII): the cell stays
        // readable by its caption and QR code.
        return std::nullopt;
    }
}

/// The set modules of row `y` as [start, end) column runs.
template<class F> void forEachRun(const ZXing::BitMatrix &matrix, int y, F run)
{
    const int width = matrix.width();
    int x = 0;
    while (x < width) {
        if (!matrix.get(x, y)) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && matrix.get(x, y))
            ++x;
        run(start, x);
    }
}

// A code is drawn as strokes in its own coordinate system, half a module to the unit: every
// coordinate is a small integer and the PDF carries two points per run instead of a rectangle's
// five in page coordinates. That keeps the page content (and so its compression, the bulk of a
// tag sheet's making) several times smaller. Flat caps end each stroke exactly on its module edge,
// and one stroked path is filled as a whole, without seams between touching strokes.
void paintStrokes(QPainter &painter, const BarcodeSymbol &symbol, const QPointF &origin, qreal unitX, qreal unitY)
{
    painter.save();
    painter.translate(origin);
    painter.scale(unitX, unitY);
    painter.setBrush(Qt::NoBrush);
    for (const BarcodeSymbol::Strokes &strokes : symbol.strokes) {
        painter.setPen(QPen(Qt::black, strokes.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(strokes.path);
    }
    painter.restore();
}

} // namespace

BarcodeSymbol BarcodePainter::encodeQrCode(const QString &text)
{
    const auto matrix = encode(ZXing::BarcodeFormat::QRCode, text);
    if (!matrix || matrix->width() <= 0)
        return {};
    // One stroke a module high along each row's runs.
    QPainterPath rows;
    for (int y = 0; y < matrix->height(); ++y) {
        forEachRun(*matrix, y, [&](int start, int end) {
            rows.moveTo(2 * start, 2 * y + 1);
            rows.lineTo(2 * end, 2 * y + 1);
        });
    }
    return {matrix->width(), {{2, rows}}};
}

BarcodeSymbol BarcodePainter::encodeCode128(const QString &text)
{
    const auto matrix = encode(ZXing::BarcodeFormat::Code128, text);
    if (!matrix || matrix->width() <= 0)
        return {};
    // Units of half a module across and the bars' height down; one path per bar width (Code 128
    // has four), each stroke as wide as its bar.
    std::map<int, QPainterPath> barsByWidth;
    forEachRun(*matrix, 0, [&](int start, int end) {
        QPainterPath &bars = barsByWidth[2 * (end - start)];
        bars.moveTo(start + end, 0);
        bars.lineTo(start + end, 1);
    });
    BarcodeSymbol symbol{matrix->width(), {}};
    for (const auto &[width, bars] : barsByWidth)
        symbol.strokes.append({width, bars});
    return symbol;
}

bool BarcodePainter::paintQrCode(QPainter &painter, const QRectF &box, const BarcodeSymbol &qrCode)
{
    const qreal side = std::min(box.width(), box.height());
    if (qrCode.isNull() || side <= 0)
        return false;
    const QPointF origin(box.x() + (box.width() - side) / 2, box.y() + (box.height() - side) / 2);
    const qreal halfModule = side / qrCode.modules / 2;
    paintStrokes(painter, qrCode, origin, halfModule, halfModule);
    return true;
}

bool BarcodePainter::paintCode128(QPainter &painter, const QRectF &box, const BarcodeSymbol &code128,
                                  const QString &text, const QFont *textFont)
{
    if (code128.isNull() || box.width() <= 0 || box.height() <= 0)
        return false;

    qreal barsHeight = box.height();
    if (textFont) {
        const QFontMetricsF metrics(*textFont, painter.device());
        const qreal textHeight = metrics.height();
        barsHeight = std::max<qreal>(0, box.height() - textHeight);
        painter.save();
        painter.setFont(*textFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(box.x(), box.y() + barsHeight, box.width(), textHeight),
                         Qt::AlignHCenter | Qt::AlignTop, text);
        painter.restore();
    }
    if (barsHeight > 0)
        paintStrokes(painter, code128, box.topLeft(), box.width() / code128.modules / 2, barsHeight);
    return true;
}
