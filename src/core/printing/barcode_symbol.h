#pragma once

#include <QList>
#include <QString>

/// An encoded code's dark modules as rectangles in module units (x across, y down), ready to be
/// drawn at any place and size: encoded once, on any thread, drawn where it is needed.
struct BarcodeSymbol
{
    struct Box
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    /// Modules across; 0 when the text could not be encoded.
    int modules = 0;
    /// Modules down: a QR code is square, a Code 128 barcode one row of bars.
    int rows = 0;
    /// Runs of dark modules along each row; a run repeated by the rows right below it is one taller
    /// box, so a QR code's finder patterns and a barcode's bars are a few boxes each.
    QList<Box> boxes;

    bool isNull() const { return modules == 0; }

    /// Null when the text cannot be encoded.
    static BarcodeSymbol qrCode(const QString &text);
    /// Null when the text cannot be encoded in Code 128 (characters outside ASCII).
    static BarcodeSymbol code128(const QString &text);
};
