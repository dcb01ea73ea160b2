#include "core/printing/barcode_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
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

/// Horizontal runs of set modules of row `y`, as rectangles of `moduleW` x `moduleH`.
void addRowRuns(QPainterPath &path, const ZXing::BitMatrix &matrix, int y, const QPointF &origin,
                qreal moduleW, qreal moduleH, qreal height)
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
        path.addRect(QRectF(origin.x() + start * moduleW, origin.y() + y * moduleH, (x - start) * moduleW,
                            height));
    }
}

} // namespace

bool BarcodePainter::paintQrCode(QPainter &painter, const QRectF &box, const QString &text)
{
    const auto matrix = encode(ZXing::BarcodeFormat::QRCode, text);
    if (!matrix || matrix->width() <= 0)
        return false;
    const qreal side = std::min(box.width(), box.height());
    if (side <= 0)
        return false;
    const qreal module = side / matrix->width();
    const QPointF origin(box.x() + (box.width() - side) / 2, box.y() + (box.height() - side) / 2);

    // One path with nonzero winding: the renderer fills the code as a whole, no seams between rows.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < matrix->height(); ++y)
        addRowRuns(path, *matrix, y, origin, module, module, module);
    painter.fillPath(path, Qt::black);
    return true;
}

bool BarcodePainter::paintCode128(QPainter &painter, const QRectF &box, const QString &text,
                                  const QFont *textFont)
{
    const auto matrix = encode(ZXing::BarcodeFormat::Code128, text);
    if (!matrix || matrix->width() <= 0 || box.width() <= 0 || box.height() <= 0)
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

    const qreal module = box.width() / matrix->width();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    addRowRuns(path, *matrix, 0, box.topLeft(), module, barsHeight, barsHeight);
    painter.fillPath(path, Qt::black);
    return true;
}
