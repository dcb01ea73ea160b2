/*
 * Writes the drawing operators of one PDF page as text and supplies the font metrics needed to
 * place its lines. PdfFont measures its twin once, at construction, so that later widths are plain
 * table sums over WinAnsi bytes. PdfContent appends to a single buffer, operands first and then
 * the operator, as PDF's postfix syntax demands. A line that fits WinAnsi goes out as a text
 * string, any other as filled glyph outlines; textWidth() chooses by the same test, so a line is
 * measured the way it is drawn.
 */
#include "core/printing/pdf_content.h"

#include <QFile>
#include <QFont>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>

namespace {

// WinAnsi's codes 0x80–0x9F; the rest of 0x20–0xFF is Latin-1. 0 marks a code without a character.
constexpr char16_t kWinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Returns 0 for control codes, 0x7F and the empty table slots. For example 0x80 gives U+20AC,
// while 0xE9 stays U+00E9.
char16_t unicodeOf(int code)
{
    if (code >= 0x80 && code < 0xA0)
        return kWinAnsiHigh[code - 0x80];
    return code >= 0x20 && code != 0x7F ? char16_t(code) : 0;
}

std::optional<char> winAnsiOf(char16_t c)
{
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    // Empty slots hold 0, so without the `c != 0` test U+0000 would match the first of them and
    // come out as code 0x81.
    for (int i = 0; i < 32; ++i) {
        if (kWinAnsiHigh[i] == c && c != 0)
            return char(0x80 + i);
    }
    return std::nullopt;
}

const QString kLiberationDir = QStringLiteral("/usr/share/fonts/truetype/liberation/");

} // namespace

PdfFont::PdfFont(Face face)
    : m_face(face)
{
    const QString twinFile =
        face == TimesBold ? QStringLiteral("LiberationSerif-Bold.ttf") : QStringLiteral("LiberationMono-Regular.ttf");
    QFile file(kLiberationDir + twinFile);
    if (file.open(QIODevice::ReadOnly))
        m_twinData = file.readAll();
    // At 1000 pixels a glyph's advance is its width in thousandths of an em, as PDF counts them.
    constexpr qreal kEm = 1000;
    QRawFont twin = this->twin(kEm);
    if (!twin.isValid()) {
        // Without the twin's file, whatever the system gives for the family's kind.
        QFont font(face == TimesBold ? QStringLiteral("Liberation Serif") : QStringLiteral("Liberation Mono"));
        font.setStyleHint(face == TimesBold ? QFont::Serif : QFont::Monospace);
        font.setBold(face == TimesBold);
        font.setPixelSize(int(kEm));
        twin = QRawFont::fromFont(font);
    }
    // With no usable font at all, the widths stay 0 and the default ascent, descent and leading
    // remain in force.
    if (!twin.isValid())
        return;
    m_ascent = twin.ascent() / kEm;
    m_descent = twin.descent() / kEm;
    m_leading = twin.leading() / kEm;
    for (int code = 0; code < 256; ++code) {
        const char16_t c = unicodeOf(code);
        if (c == 0)
            continue;
        const QList<quint32> glyphs = twin.glyphIndexesForString(QString(QChar(c)));
        const QList<QPointF> advances = twin.advancesForGlyphIndexes(glyphs);
        m_widths[code] = advances.isEmpty() ? 0 : advances.first().x() / kEm;
    }
}

QRawFont PdfFont::twin(qreal size) const
{
    // No font data gives an invalid font, which is what sends the constructor to its system
    // fallback.
    return m_twinData.isEmpty() ? QRawFont() : QRawFont(m_twinData, size);
}

const PdfFont &PdfFont::of(Face face)
{
    // Read once, by whichever thread asks first; read-only after that.
    static const PdfFont timesBold(TimesBold);
    static const PdfFont courier(Courier);
    return face == TimesBold ? timesBold : courier;
}

const char *PdfFont::resourceName() const
{
    return m_face == TimesBold ? "F1" : "F2";
}

const char *PdfFont::baseFont() const
{
    return m_face == TimesBold ? "Times-Bold" : "Courier";
}

// All or nothing: one character without a code, a surrogate or control character included, rejects
// the whole line.
std::optional<QByteArray> PdfFont::winAnsi(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const std::optional<char> code = winAnsiOf(c.unicode());
        if (!code)
            return std::nullopt;
        bytes.append(*code);
    }
    return bytes;
}

qreal PdfFont::width(const QByteArray &winAnsi, qreal size) const
{
    qreal em = 0;
    // The cast matters where char is signed: 0xE9 would otherwise be a negative index into the
    // table.
    for (const char c : winAnsi)
        em += m_widths[static_cast<unsigned char>(c)];
    return em * size;
}

// The flip is never undone, so it holds for the whole stream. With origin (14, 10) and height 792
// the matrix is `1 0 0 -1 14 782`: the point (0, 100) lands at x 14, y 682 from the bottom of the
// page.
PdfContent::PdfContent(const QPointF &contentOrigin, qreal pageHeight)
{
    m_bytes.reserve(64 * 1024);
    // y runs down from the content area's top left, as the layout measures it.
    op("1 0 0 -1");
    number(contentOrigin.x());
    number(pageHeight - contentOrigin.y());
    op("cm");
}

// The matrix scales by the module size and moves to `origin`: with a module width of 1.5 and an
// origin x of 10, a box at x 2 that is 3 wide covers 13 to 17.5. It multiplies into the current
// matrix, so save() and restore() must enclose it or later drawing would be scaled too.
void PdfContent::fillSymbol(const BarcodeSymbol &symbol, const QPointF &origin, qreal moduleWidth, qreal moduleHeight)
{
    if (symbol.isNull() || symbol.boxes.isEmpty())
        return;
    // In the symbol's own units every box is four small integers.
    save();
    number(moduleWidth);
    m_bytes.append("0 0 ");
    number(moduleHeight);
    number(origin.x());
    number(origin.y());
    op("cm");
    for (const BarcodeSymbol::Box &box : symbol.boxes) {
        integer(box.x);
        integer(box.y);
        integer(box.width);
        integer(box.height);
        op("re");
    }
    op("f");
    restore();
}

void PdfContent::text(const PdfFont &font, qreal size, const QPointF &baseline, const QString &line)
{
    if (line.isEmpty())
        return;
    if (const std::optional<QByteArray> bytes = PdfFont::winAnsi(line)) {
        m_bytes.append("BT /");
        m_bytes.append(font.resourceName());
        m_bytes.append(' ');
        number(size);
        // The text matrix turns the glyphs upright again in the y-down content area.
        op("Tf 1 0 0 -1");
        number(baseline.x());
        number(baseline.y());
        m_bytes.append("Tm (");
        for (const char c : *bytes) {
            // Parentheses delimit a PDF string and the backslash escapes, so these three need a
            // backslash in front. Line breaks need no care here, because winAnsi() rejects control
            // characters.
            if (c == '(' || c == ')' || c == '\\')
                m_bytes.append('\\');
            m_bytes.append(c);
        }
        op(") Tj ET");
        return;
    }
    // Outside WinAnsi the standard font has no glyph: the twin's outlines stand in for it.
    const QRawFont &twin = this->twin(font, size);
    if (!twin.isValid())
        return;
    const QList<quint32> glyphs = twin.glyphIndexesForString(line);
    const QList<QPointF> advances = twin.advancesForGlyphIndexes(glyphs);
    qreal x = baseline.x();
    // `x` is the pen position. Glyph outlines are relative to their own origin on the baseline and
    // already run y down, so they are only shifted, not flipped.
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const QPainterPath outline = twin.pathForGlyph(glyphs.at(i));
        for (int e = 0; e < outline.elementCount(); ++e) {
            const QPainterPath::Element element = outline.elementAt(e);
            number(x + element.x);
            number(baseline.y() + element.y);
            if (element.isMoveTo()) {
                op("m");
            } else if (element.isLineTo()) {
                op("l");
            } else {
                // A curve's two control points come first, its end point last.
                for (int k = 1; k <= 2; ++k) {
                    const QPainterPath::Element data = outline.elementAt(e + k);
                    number(x + data.x);
                    number(baseline.y() + data.y);
                }
                // Skips the two data elements just written; the loop's own increment steps past
                // the curve element itself.
                e += 2;
                op("c");
            }
        }
        x += advances.value(i).x();
    }
    // Fills the outlines of the whole line as one path; `f` closes open subpaths by itself.
    op("f");
}

qreal PdfContent::textWidth(const PdfFont &font, qreal size, const QString &line)
{
    if (const std::optional<QByteArray> bytes = PdfFont::winAnsi(line))
        return font.width(*bytes, size);
    const QRawFont &twin = this->twin(font, size);
    qreal width = 0;
    for (const QPointF &advance : twin.advancesForGlyphIndexes(twin.glyphIndexesForString(line)))
        width += advance.x();
    return width;
}

// The font's address can serve as a key because PdfFont::of() hands out static objects. The
// reference points into the hash, so use it before the next call, which may insert and move the
// entries.
const QRawFont &PdfContent::twin(const PdfFont &font, qreal size)
{
    const auto key = qMakePair(&font, size);
    auto made = m_twins.find(key);
    if (made == m_twins.end())
        made = m_twins.insert(key, font.twin(size));
    return *made;
}

// `W` intersects with the clip already in force and `n` ends the path without painting it. A clip
// can't be widened again, so call save() first and restore() afterwards.
void PdfContent::clipTo(const QRectF &rect)
{
    number(rect.x());
    number(rect.y());
    number(rect.width());
    number(rect.height());
    op("re W n");
}

void PdfContent::save()
{
    op("q");
}

void PdfContent::restore()
{
    op("Q");
}

// Writes fixed-point decimals, since PDF has no exponent notation. For example -12.05 becomes
// -12050 thousandths, then the sign, "12", and the digits "050" cut to "05": "-12.05 ". Values
// that round to 0 come out as "0", without a sign.
void PdfContent::number(qreal value)
{
    // Thousandths of a point are far below any printer's dot; trailing zeros are left out.
    qint64 thousandths = std::llround(value * 1000);
    if (thousandths < 0) {
        m_bytes.append('-');
        thousandths = -thousandths;
    }
    const qint64 whole = thousandths / 1000;
    int fraction = int(thousandths % 1000);
    integer(whole);
    if (fraction == 0)
        return;
    // Removes the space integer() has just added, so that the decimal point joins the whole part.
    m_bytes.chop(1);
    m_bytes.append('.');
    char digits[3] = {char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
    int count = 3;
    // Stops in time without a bounds check, because a nonzero fraction has at least one nonzero
    // digit.
    while (digits[count - 1] == '0')
        --count;
    m_bytes.append(digits, count);
    m_bytes.append(' ');
}

void PdfContent::integer(qint64 value)
{
    char digits[24];
    int count = 0;
    if (value < 0) {
        m_bytes.append('-');
        value = -value;
    }
    // Digits come out lowest first and are appended in reverse: 42 is stored as "2", "4". The
    // do-while makes 0 produce one digit instead of none.
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        m_bytes.append(digits[--count]);
    m_bytes.append(' ');
}

void PdfContent::op(const char *name)
{
    m_bytes.append(name);
    m_bytes.append('\n');
}
