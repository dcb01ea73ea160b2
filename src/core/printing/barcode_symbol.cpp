#include "core/printing/barcode_symbol.h"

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

/// The matrix's dark runs as boxes, `rows` rows of it (a barcode's matrix repeats its one row).
BarcodeSymbol boxesOf(const ZXing::BitMatrix &matrix, int rows)
{
    BarcodeSymbol symbol;
    symbol.modules = matrix.width();
    symbol.rows = rows;
    // Indexes into `boxes` of the boxes that reach down to the row before, left to right.
    QList<qsizetype> open;
    QList<qsizetype> reaching;
    for (int y = 0; y < rows; ++y) {
        reaching.clear();
        qsizetype candidate = 0;
        int x = 0;
        while (x < matrix.width()) {
            if (!matrix.get(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < matrix.width() && matrix.get(x, y))
                ++x;
            // Runs of a row are disjoint and in order: one pass over the open boxes finds the
            // one this run continues, if any.
            while (candidate < open.size() && symbol.boxes.at(open.at(candidate)).x < start)
                ++candidate;
            if (candidate < open.size()) {
                BarcodeSymbol::Box &above = symbol.boxes[open.at(candidate)];
                if (above.x == start && above.width == x - start) {
                    ++above.height;
                    reaching.append(open.at(candidate));
                    continue;
                }
            }
            reaching.append(symbol.boxes.size());
            symbol.boxes.append({start, y, x - start, 1});
        }
        std::swap(open, reaching);
    }
    return symbol;
}

} // namespace

BarcodeSymbol BarcodeSymbol::qrCode(const QString &text)
{
    const auto matrix = encode(ZXing::BarcodeFormat::QRCode, text);
    if (!matrix || matrix->width() <= 0)
        return {};
    return boxesOf(*matrix, matrix->height());
}

BarcodeSymbol BarcodeSymbol::code128(const QString &text)
{
    const auto matrix = encode(ZXing::BarcodeFormat::Code128, text);
    if (!matrix || matrix->width() <= 0)
        return {};
    // Bars are one module row high: they are stretched to the barcode's height where drawn.
    return boxesOf(*matrix, 1);
}
