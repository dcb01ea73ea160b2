#define ZX_USE_UTF8
#include "barcode_reader.h"

#include <QPainter>

#include <ZXing/ReadBarcode.h>

namespace {

// Debian's ZXing 1.4 aborts (an assertion in Result::operator==) when one image holds two Code 128
// symbols with the same text, as a sheet's header and footer do. So the image is cut along wide white
// gaps into blocks that each hold one cell's codes, and every block is read on its own.
constexpr int kMinRowGap = 16;    // white pixel rows between bands (rows of cells, header, footer)
constexpr int kMinColumnGap = 30; // white pixel columns between blocks; wider than any bar gap
constexpr uchar kWhite = 200;

bool rowWhite(const QImage &grey, int y, int x0, int x1)
{
    const uchar *line = grey.constScanLine(y);
    for (int x = x0; x < x1; ++x) {
        if (line[x] < kWhite)
            return false;
    }
    return true;
}

bool columnWhite(const QImage &grey, int x, int y0, int y1)
{
    for (int y = y0; y < y1; ++y) {
        if (grey.constScanLine(y)[x] < kWhite)
            return false;
    }
    return true;
}

/// Runs of non-white lines separated by at least `minGap` white lines, as [start, end).
template<typename IsWhite>
QList<QPair<int, int>> segments(int length, int minGap, IsWhite isWhite)
{
    QList<QPair<int, int>> found;
    int start = -1;
    int lastInk = -1;
    for (int i = 0; i < length; ++i) {
        if (isWhite(i))
            continue;
        if (start >= 0 && i - lastInk - 1 >= minGap) {
            found.append({start, lastInk + 1});
            start = -1;
        }
        if (start < 0)
            start = i;
        lastInk = i;
    }
    if (start >= 0)
        found.append({start, lastInk + 1});
    return found;
}

void readBlock(const QImage &grey, const QRect &block, QList<DecodedBarcode> &found)
{
    // Keep a quiet zone around the block: the cut runs through white, so widening it adds only white.
    const QRect area = block.adjusted(-kMinRowGap / 2, -kMinRowGap / 2, kMinRowGap / 2, kMinRowGap / 2) & grey.rect();
    const QImage part = grey.copy(area);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    // The same abort happens when a linear code is found again on a downscaled copy.
    hints.setTryDownscale(false);
    hints.setMaxNumberOfSymbols(255);
    const ZXing::ImageView view(part.constBits(), part.width(), part.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(part.bytesPerLine()));
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const auto &p = result.position();
        const QPointF centre(area.x() + (p[0].x + p[1].x + p[2].x + p[3].x) / 4.0,
                             area.y() + (p[0].y + p[1].y + p[2].y + p[3].y) / 4.0);
        found.append({QString::fromStdString(ZXing::ToString(result.format())),
                      QString::fromStdString(result.text()), centre});
    }
}

} // namespace

QImage onWhite(const QImage &image)
{
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.drawImage(0, 0, image);
    painter.end();
    return white.convertToFormat(QImage::Format_Grayscale8);
}

QList<DecodedBarcode> readBarcodes(const QImage &image)
{
    const QImage grey = onWhite(image);
    QList<DecodedBarcode> found;
    const auto bands = segments(grey.height(), kMinRowGap, [&](int y) { return rowWhite(grey, y, 0, grey.width()); });
    for (const auto &band : bands) {
        const auto blocks = segments(grey.width(), kMinColumnGap,
                                     [&](int x) { return columnWhite(grey, x, band.first, band.second); });
        for (const auto &block : blocks)
            readBlock(grey, QRect(QPoint(block.first, band.first), QPoint(block.second - 1, band.second - 1)), found);
    }
    return found;
}
