#pragma once

#include "core/printing/barcode_symbol.h"

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>

/// One of the two standard PDF fonts a label sheet uses. Viewers and printers bring them, so the
/// document embeds no font; the station measures text with their metric twins (Liberation Serif
/// Bold, Liberation Mono), which have the same advance widths.
class PdfFont
{
public:
    enum Face { TimesBold, Courier };

    /// The font's metrics, read once from its twin (any thread).
    static const PdfFont &of(Face face);

    /// The name the page content uses ("F1", "F2").
    const char *resourceName() const;
    /// The font's own name in the document ("Times-Bold", "Courier").
    const char *baseFont() const;

    /// The WinAnsi bytes of `text`, or nothing when a character of it has no WinAnsi code.
    static std::optional<QByteArray> winAnsi(const QString &text);
    /// The width of WinAnsi bytes at `size` points.
    qreal width(const QByteArray &winAnsi, qreal size) const;
    qreal ascent(qreal size) const { return m_ascent * size; }
    qreal descent(qreal size) const { return m_descent * size; }
    qreal leading(qreal size) const { return m_leading * size; }
    /// The twin at `size` points, for text the WinAnsi codes cannot carry (drawn as its outlines);
    /// made from the font file read once. Making one costs about a millisecond: keep it.
    QRawFont twin(qreal size) const;

private:
    explicit PdfFont(Face face);

    Face m_face;
    QByteArray m_twinData;
    // Per unit of size (an em).
    std::array<qreal, 256> m_widths{};
    qreal m_ascent = 0.8;
    qreal m_descent = 0.2;
    qreal m_leading = 0;
};

/// One page's content stream, written in points from the top left of a content area (y down): the
/// stream starts by placing that area on the page.
class PdfContent
{
public:
    PdfContent(const QPointF &contentOrigin, qreal pageHeight);

    /// The symbol's boxes scaled to `moduleWidth` × `moduleHeight` from `origin`, filled black.
    void fillSymbol(const BarcodeSymbol &symbol, const QPointF &origin, qreal moduleWidth, qreal moduleHeight);
    /// One line of text with its baseline's left end at `baseline`. Text the font's WinAnsi codes
    /// cannot carry is drawn as the outlines of its twin's glyphs.
    void text(const PdfFont &font, qreal size, const QPointF &baseline, const QString &line);
    /// The width of a line as text() draws it.
    qreal textWidth(const PdfFont &font, qreal size, const QString &line);
    /// Nothing drawn until the matching restore() shows outside `rect`.
    void clipTo(const QRectF &rect);
    void save();
    void restore();

    const QByteArray &bytes() const { return m_bytes; }

private:
    void number(qreal value);
    void integer(qint64 value);
    void op(const char *name);
    /// The font's twin at that size, made once per page.
    const QRawFont &twin(const PdfFont &font, qreal size);

    QByteArray m_bytes;
    QHash<QPair<const PdfFont *, qreal>, QRawFont> m_twins;
};
