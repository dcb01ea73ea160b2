#pragma once

#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

/// An encoded code's dark modules as strokes in the code's own units, ready to be painted at any
/// place and size: encoded once (on any thread), painted where it is needed.
struct BarcodeSymbol
{
    struct Strokes
    {
        /// The stroke's width, in half modules.
        int width = 0;
        QPainterPath path;
    };
    /// Modules across; 0 when the text could not be encoded.
    int modules = 0;
    QList<Strokes> strokes;

    bool isNull() const { return modules == 0; }
};

/// Draws QR codes and Code 128 barcodes as vector shapes (stroked runs of modules), so a PDF
/// keeps them sharp at any print resolution.
class BarcodePainter
{
public:
    /// Null when the text cannot be encoded.
    static BarcodeSymbol encodeQrCode(const QString &text);
    /// Null when the text cannot be encoded in Code 128 (characters outside ASCII).
    static BarcodeSymbol encodeCode128(const QString &text);

    /// A square QR code as large as fits `box`, centred in it. False for a null symbol (nothing is
    /// drawn).
    static bool paintQrCode(QPainter &painter, const QRectF &box, const BarcodeSymbol &qrCode);

    /// A Code 128 barcode filling `box`; with a `textFont` its `text` is printed under the bars.
    /// False for a null symbol (nothing is drawn).
    static bool paintCode128(QPainter &painter, const QRectF &box, const BarcodeSymbol &code128, const QString &text,
                             const QFont *textFont = nullptr);
};
