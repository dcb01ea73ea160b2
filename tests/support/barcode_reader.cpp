#define ZX_USE_UTF8
#include "barcode_reader.h"

#include <QPainter>

#include <ZXing/ReadBarcode.h>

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
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    hints.setMaxNumberOfSymbols(255);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    QList<DecodedBarcode> found;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const auto &p = result.position();
        const QPointF centre((p[0].x + p[1].x + p[2].x + p[3].x) / 4.0, (p[0].y + p[1].y + p[2].y + p[3].y) / 4.0);
        found.append({QString::fromStdString(ZXing::ToString(result.format())),
                      QString::fromStdString(result.text()), centre});
    }
    return found;
}
