/*
 * Builds a whole PDF in memory from page contents that were compressed beforehand. compress()
 * shares no state, so pages can be prepared apart from the document, and addPage() keeps them in
 * page order. save() then writes numbered objects, a table of their byte offsets and a trailer
 * that points to the table. The Object enum fixes the first six numbers, and the text repeats them
 * in references such as "2 0 R", so both must change together.
 */
#include "core/printing/pdf_document.h"

#include "core/printing/pdf_content.h"

#include <QDateTime>

#include <libdeflate.h>

#include <memory>

namespace {

// libdeflate at level 6: a sheet's content shrinks to about a tenth; level 9 saves another tenth
// of that for half again the time.
constexpr int kCompressionLevel = 6;

// Objects written before the pages: catalog, page tree, resources, the two fonts, document info.
enum Object { Catalog = 1, PageTree, Resources, TimesBoldFont, CourierFont, Info, FirstPage };

// Whole numbers lose their decimals, others keep three: 612 gives "612", 595.5 gives "595.500".
QByteArray numberText(qreal value)
{
    return QByteArray::number(value, 'f', 3).replace(QByteArrayLiteral(".000"), QByteArray());
}

/// A page's objects: the page, then its content stream.
int pageObject(qsizetype page)
{
    // FirstPage is 7, so page 0 takes objects 7 and 8, page 1 takes 9 and 10.
    return FirstPage + 2 * int(page);
}

} // namespace

// The size goes unscaled into each MediaBox, so it is in PDF units of 1/72 inch.
PdfDocument::PdfDocument(const QSizeF &pageSize)
    : m_pageSize(pageSize)
{
}

QByteArray PdfDocument::compress(const QByteArray &content)
{
    // Each call has its own compressor, so threads share none, and the deleter frees it on the
    // throwing paths too.
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(kCompressionLevel), &libdeflate_free_compressor);
    if (!compressor)
        throw std::bad_alloc();
    // Sized for the worst case and cut to the real length after compression.
    QByteArray compressed(qsizetype(libdeflate_zlib_compress_bound(compressor.get(), size_t(content.size()))),
                          Qt::Uninitialized);
    const size_t size = libdeflate_zlib_compress(compressor.get(), content.constData(), size_t(content.size()),
                                                 compressed.data(), size_t(compressed.size()));
    // The bound always fits, so a zero size can only mean the library itself failed.
    if (size == 0)
        throw std::bad_alloc();
    compressed.truncate(qsizetype(size));
    return compressed;
}

// The bytes are stored unchecked, and save() declares them as FlateDecode, so raw content here
// would give a page no reader can decode.
void PdfDocument::addPage(QByteArray compressedContent)
{
    m_pages.append(std::move(compressedContent));
}

QByteArray PdfDocument::save() const
{
    QList<QByteArray> pages = m_pages;
    if (pages.isEmpty())
        pages.append(compress(QByteArray()));

    QByteArray pdf;
    // An estimate that spares reallocations; the array still grows if it is exceeded.
    qsizetype total = 1024;
    for (const QByteArray &page : pages)
        total += page.size() + 256;
    pdf.reserve(total);
    QList<qsizetype> offsets;
    // The offset list carries no object numbers: entry i belongs to object i + 1. Objects must
    // therefore begin in ascending order without gaps.
    const auto begin = [&](int object) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(object) + " 0 obj\n";
    };

    // The binary comment line tells transfer programs the file is not text.
    pdf += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    begin(Catalog);
    pdf += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin(PageTree);
    pdf += "<< /Type /Pages /Count " + QByteArray::number(pages.size()) + " /Kids [";
    for (qsizetype i = 0; i < pages.size(); ++i)
        pdf += QByteArray::number(pageObject(i)) + " 0 R ";
    pdf += "] >>\nendobj\n";
    begin(Resources);
    const PdfFont &timesBold = PdfFont::of(PdfFont::TimesBold);
    const PdfFont &courier = PdfFont::of(PdfFont::Courier);
    pdf += QByteArray("<< /ProcSet [/PDF /Text] /Font << /") + timesBold.resourceName() + " 4 0 R /"
           + courier.resourceName() + " 5 0 R >> >>\nendobj\n";
    for (const PdfFont *font : {&timesBold, &courier}) {
        begin(font == &timesBold ? TimesBoldFont : CourierFont);
        pdf += QByteArray("<< /Type /Font /Subtype /Type1 /BaseFont /") + font->baseFont()
               + " /Encoding /WinAnsiEncoding >>\nendobj\n";
    }
    begin(Info);
    pdf += "<< /Creator (Quillon-Station) /Producer (Quillon-Station) /CreationDate (D:"
           + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z) >>\nendobj\n";

    const QByteArray mediaBox = "[0 0 " + numberText(m_pageSize.width()) + ' ' + numberText(m_pageSize.height()) + ']';
    for (qsizetype i = 0; i < pages.size(); ++i) {
        begin(pageObject(i));
        pdf += "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Resources 3 0 R /Contents "
               + QByteArray::number(pageObject(i) + 1) + " 0 R >>\nendobj\n";
        begin(pageObject(i) + 1);
        // The length covers the compressed bytes only, not the line break before "endstream".
        pdf += "<< /Length " + QByteArray::number(pages.at(i).size()) + " /Filter /FlateDecode >>\nstream\n";
        pdf += pages.at(i);
        pdf += "\nendstream\nendobj\n";
    }

    // Taken before the table is written, because startxref must give the position of the word
    // "xref".
    const qsizetype xref = pdf.size();
    // The count includes the free entry 0: one page makes 8 objects and a size of 9.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // Readers find entries by position, so each must be exactly 20 bytes: ten digits and the ten
    // characters after them.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R /Info 6 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}
