#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

/// Draws QR codes and Code 128 barcodes as vector shapes (one filled path per code), so a PDF
/// keeps them sharp at any print resolution.
class BarcodePainter
{
public:
    /// A square QR code of `text`, as large as fits `box`, centred in it. False when the text
    /// cannot be encoded (nothing is drawn).
    static bool paintQrCode(QPainter &painter, const QRectF &box, const QString &text);

    /// A Code 128 barcode of `text` filling `box`; with a `textFont` the text is printed under the
    /// bars. False when the text cannot be encoded in Code 128 (nothing is drawn).
    static bool paintCode128(QPainter &painter, const QRectF &box, const QString &text,
                             const QFont *textFont = nullptr);
};
