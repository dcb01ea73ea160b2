#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

/// One barcode found on an image.
struct DecodedBarcode
{
    /// "QRCode" or "Code128".
    QString format;
    QString text;
    /// Centre of the symbol, in image pixels.
    QPointF centre;
};

/// Every QR code and Code 128 barcode ZXing finds on `image` (any format; transparent pixels
/// count as white), in the order ZXing reports them.
QList<DecodedBarcode> readBarcodes(const QImage &image);

/// The image on a white background, as 8-bit grey: what a scanner sees of a printed page.
QImage onWhite(const QImage &image);
