#include "core/printing/pdf_creator.h"

#include "barcode_reader.h"
#include "test_main.h"

#include <QBuffer>
#include <QCoroTask>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A scanner-like resolution: the cell barcodes have modules of about 0.6 pt.
constexpr int kDpi = 300;

QStringList codesOn(const QImage &image, const PdfPageInfo &page);

/// A loaded PDF whose pages can be rasterised and read.
class RenderedPdf
{
public:
    explicit RenderedPdf(const QByteArray &bytes) : m_bytes(bytes), m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
    }
    QPdfDocument &document() { return m_document; }
    QImage page(int index)
    {
        const QSizeF points = m_document.pagePointSize(index);
        return m_document.render(index, (points * kDpi / 72).toSize());
    }
    QStringList codesOnPage(int index, const PdfPageInfo &info) { return codesOn(page(index), info); }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument m_document;
};

/// A PDF file on disk for poppler's tools, gone with the object.
class PdfFile
{
public:
    explicit PdfFile(const QByteArray &bytes)
    {
        m_dir.setAutoRemove(true);
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("sheets.pdf")); }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

/// Page `index` (from 0) as poppler draws it.
QImage popplerPage(const PdfFile &pdf, int index)
{
    const QString prefix = pdf.dir() + QStringLiteral("/page");
    const QString page = QString::number(index + 1);
    const ToolRun run = runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"),
                                                             QStringLiteral("-singlefile"), QStringLiteral("-f"), page,
                                                             QStringLiteral("-l"), page, pdf.path(), prefix});
    if (run.exitCode != 0)
        return {};
    return QImage(prefix + QStringLiteral(".pgm"));
}

/// Whether `code` lies where the page's layout puts it: the page code in the header or footer row,
/// a cell's QR code in the cell's left half and its Code 128 in the right half.
bool whereLaidOut(const PdfPageInfo &page, const DecodedBarcode &code)
{
    const QPointF at = code.centre / (kDpi / 72.0) - QPointF(14, 10);
    const qreal width = 612 - 2 * 14;
    const qreal height = 792 - 2 * 10;
    if (at.y() < 22 || at.y() > height - 22)
        return code.text == page.pageCode && at.x() < (code.format == QStringLiteral("QRCode") ? 50 : 100);
    const int cells = PdfCreator::cellCount(page);
    const int rows = (cells + 2) / 3;
    const qreal rowHeight = (height - 2 * 22) / std::max(1, rows);
    const qreal columnWidth = (width - 2 * 9) / 3;
    const int column = int(at.x() / (columnWidth + 9));
    const int index = int((at.y() - 22) / rowHeight) * 3 + column;
    const bool leftHalf = at.x() - column * (columnWidth + 9) < columnWidth / 2;
    return index < cells && page.codes.at(index) == code.text && leftHalf == (code.format == QStringLiteral("QRCode"));
}

/// The codes read on a page, sorted; one read away from its place in the layout says so.
QStringList codesOn(const QImage &image, const PdfPageInfo &page)
{
    QStringList found;
    for (const DecodedBarcode &code : readBarcodes(image)) {
        found << code.format + ':' + code.text
                     + (whereLaidOut(page, code) ? QString()
                                                 : QStringLiteral(" out of place at %1,%2 px").arg(code.centre.x()).arg(code.centre.y()));
    }
    found.sort();
    return found;
}

/// Every code a page must carry: its own code twice (header, footer), each cell code once, as QR
/// and as Code 128.
QStringList expectedCodes(const PdfPageInfo &page)
{
    QStringList expected;
    const QStringList cells = page.codes.mid(0, PdfCreator::cellCount(page));
    for (const QString &format : {QStringLiteral("QRCode"), QStringLiteral("Code128")}) {
        expected << format + ':' + page.pageCode << format + ':' + page.pageCode;
        for (const QString &code : cells)
            expected << format + ':' + code;
    }
    expected.sort();
    return expected;
}

QStringList numbered(const QString &prefix, int first, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << prefix + QString::number(first + i);
    return list;
}

/// Bin labels as the bins page lays them out: 30 per page, the last page padded with "blank",
/// each page named by the aisle of its last bin.
QList<PdfPageInfo> binPages(const QList<QPair<QString, QString>> &bins)
{
    QList<PdfPageInfo> pages;
    for (qsizetype start = 0; start < bins.size(); start += PdfCreator::kCellsPerPage) {
        PdfPageInfo page;
        for (qsizetype i = start; i < std::min(bins.size(), start + PdfCreator::kCellsPerPage); ++i) {
            page.codes << bins.at(i).second;
            page.pageCode = bins.at(i).first;
        }
        while (page.codes.size() < PdfCreator::kCellsPerPage)
            page.codes << QStringLiteral("blank");
        pages << page;
    }
    return pages;
}

} // namespace

class TstPdfCreator : public QObject
{
    Q_OBJECT

private slots:
    void cellCount_data();
    void cellCount();
    void documentsScanBack_data();
    void documentsScanBack();
    void fewCodesShareTheGridHeight();
    void captionsAndHumanReadableText();
    void popplerReadsEveryCode();
    void letterPagesWithStandardFontsAndNoImages();
    void captionsOutsideTheStandardCharacters();
    void madeOffThreadAsInPlace();
    void crossReferenceTablePointsAtEachObject();
};

void TstPdfCreator::cellCount_data()
{
    QTest::addColumn<int>("codes");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("cells");
    QTest::addRow("full sheet without captions") << 30 << 0 << 30;
    QTest::addRow("no captions caps at 30") << 35 << 0 << 30;
    QTest::addRow("fewer labels than codes") << 10 << 4 << 4;
    QTest::addRow("more labels than codes") << 5 << 30 << 5;
    QTest::addRow("no codes") << 0 << 0 << 0;
}

void TstPdfCreator::cellCount()
{
    QFETCH(int, codes);
    QFETCH(int, labels);
    QFETCH(int, cells);
    PdfPageInfo page{QStringLiteral("1"), numbered(QStringLiteral("C"), 0, codes), numbered(QStringLiteral("L"), 0, labels)};
    QCOMPARE(PdfCreator::cellCount(page), cells);
}

void TstPdfCreator::documentsScanBack_data()
{
    QTest::addColumn<QList<PdfPageInfo>>("pages");

    // Tag sheets: the sheet id as page code, tag ids as cells, the box type (or nothing) as captions.
    QStringList noType;
    for (int i = 0; i < 30; ++i)
        noType << QString();
    QTest::addRow("two tag sheets") << QList<PdfPageInfo>{
        {QStringLiteral("5017"), numbered(QStringLiteral("7401"), 100, 30), QStringList(30, QStringLiteral("BOX 12x9x4"))},
        {QStringLiteral("5018"), numbered(QStringLiteral("7401"), 200, 30), noType},
    };

    QList<QPair<QString, QString>> bins;
    for (int i = 1; i <= 31; ++i) {
        const QString aisle = i <= 20 ? QStringLiteral("A07") : QStringLiteral("B02");
        bins << qMakePair(aisle, aisle + QStringLiteral("-S%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    QTest::addRow("31 bin labels") << binPages(bins);

    // Captions that wrap, that are cut at half the cell, and that the standard font cannot carry
    // (drawn as outlines) leave every code readable.
    QStringList captions;
    for (int i = 0; i < 30; ++i) {
        captions << (i % 3 == 0   ? QStringLiteral("FOLDING CARTON WITH A WINDOW AND A VERY LONG NAME INDEED")
                     : i % 3 == 1 ? QStringLiteral("Ящик 3 — Größe ½")
                                  : QStringLiteral("Caixa “média” €5 (ç)"));
    }
    QTest::addRow("long and non-Latin captions") << QList<PdfPageInfo>{
        {QStringLiteral("5019"), numbered(QStringLiteral("7401"), 300, 30), captions}};
}

void TstPdfCreator::documentsScanBack()
{
    QFETCH(QList<PdfPageInfo>, pages);

    RenderedPdf pdf(QCoro::waitFor(PdfCreator::createPdf(pages)));
    QCOMPARE(pdf.document().status(), QPdfDocument::Status::Ready);
    QCOMPARE(pdf.document().pageCount(), int(pages.size()));
    for (int i = 0; i < pages.size(); ++i) {
        QCOMPARE(pdf.codesOnPage(i, pages.at(i)), expectedCodes(pages.at(i)));
    }
}

// The print system's filters and most viewers read PDF through poppler: its tools find no fault in
// the document, and every code it draws scans back.
void TstPdfCreator::popplerReadsEveryCode()
{
    const QList<PdfPageInfo> pages{
        {QStringLiteral("5017"), numbered(QStringLiteral("7401"), 100, 30), QStringList(30, QStringLiteral("BOX 12x9x4"))},
        {QStringLiteral("A07"), numbered(QStringLiteral("A07-S"), 10, 5), {}},
    };
    const PdfFile pdf(PdfCreator::renderPdf(pages));
    const ToolRun info = runTool(QStringLiteral("pdfinfo"), {pdf.path()});
    QVERIFY2(info.exitCode == 0, info.err.constData());
    QCOMPARE(info.err, QByteArray());
    QVERIFY(info.out.contains("Pages:           2\n"));
    QVERIFY(info.out.contains("Page size:       612 x 792 pts (letter)"));
    // No pages still make a valid document: one blank page.
    const PdfFile blank(PdfCreator::renderPdf({}));
    const ToolRun blankInfo = runTool(QStringLiteral("pdfinfo"), {blank.path()});
    QCOMPARE(blankInfo.err, QByteArray());
    QVERIFY(blankInfo.out.contains("Pages:           1\n"));
    for (int i = 0; i < pages.size(); ++i) {
        const QImage image = popplerPage(pdf, i);
        QVERIFY2(!image.isNull(), "pdftoppm drew nothing");
        QCOMPARE(codesOn(image, pages.at(i)), expectedCodes(pages.at(i)));
    }
}

void TstPdfCreator::fewCodesShareTheGridHeight()
{
    const PdfPageInfo page{QStringLiteral("900"), numbered(QStringLiteral("31"), 10, 5), {}};
    RenderedPdf pdf(PdfCreator::renderPdf({page}));
    const QImage image = pdf.page(0);

    QList<QPointF> cellQrs;
    for (const DecodedBarcode &code : readBarcodes(image)) {
        if (code.format == QStringLiteral("QRCode") && code.text != page.pageCode)
            cellQrs << code.centre;
    }
    QCOMPARE(cellQrs.size(), 5);
    std::sort(cellQrs.begin(), cellQrs.end(), [](const QPointF &a, const QPointF &b) {
        return qRound(a.y()) != qRound(b.y()) ? a.y() < b.y() : a.x() < b.x();
    });

    const qreal pt = kDpi / 72.0;
    const qreal rowHeight = (792 - 2 * 10 - 2 * 22) / 2.0 * pt;
    const qreal tolerance = 3 * pt;
    // First row: three cells side by side; second row: two, starting again at the left.
    for (int i = 1; i < 3; ++i)
        QVERIFY(qAbs(cellQrs.at(i).y() - cellQrs.at(0).y()) < tolerance);
    QVERIFY(qAbs(cellQrs.at(4).y() - cellQrs.at(3).y()) < tolerance);
    QVERIFY2(qAbs(cellQrs.at(3).y() - cellQrs.at(0).y() - rowHeight) < tolerance,
             qPrintable(QStringLiteral("rows %1 apart, expected %2").arg(cellQrs.at(3).y() - cellQrs.at(0).y()).arg(rowHeight)));
    QVERIFY(qAbs(cellQrs.at(3).x() - cellQrs.at(0).x()) < tolerance);
    QVERIFY(qAbs(cellQrs.at(4).x() - cellQrs.at(1).x()) < tolerance);
    // The second row's cells are centred in the lower half of the grid.
    const qreal gridTop = (10 + 22) * pt;
    QVERIFY(qAbs(cellQrs.at(0).y() - (gridTop + rowHeight / 2)) < tolerance);
}

// A caption is the label when there is one, else the code; the code is printed under its bars only
// when the caption does not already show it.
void TstPdfCreator::captionsAndHumanReadableText()
{
    const QStringList codes = numbered(QStringLiteral("8800"), 10, 30);
    // Brackets and a backslash end or escape a PDF string unless escaped themselves.
    const QString unbalanced = QStringLiteral("L(1)) \\2(");
    RenderedPdf pdf(PdfCreator::renderPdf({
        {QStringLiteral("61"), codes, {}},
        {QStringLiteral("62"), codes, QStringList(30, QStringLiteral("TRAY"))},
        {QStringLiteral("63"), {QStringLiteral("C1")}, {unbalanced}},
    }));
    const QString withoutLabels = pdf.document().getAllText(0).text();
    const QString withLabels = pdf.document().getAllText(1).text();
    for (const QString &code : codes) {
        QCOMPARE(withoutLabels.count(code), 1);
        QCOMPARE(withLabels.count(code), 1);
    }
    QCOMPARE(withLabels.count(QStringLiteral("TRAY")), 30);
    QCOMPARE(withoutLabels.count(QStringLiteral("TRAY")), 0);
    // The page code under the header and footer bars.
    QCOMPARE(withoutLabels.count(QStringLiteral("61")), 2);
    const QString brackets = pdf.document().getAllText(2).text();
    QVERIFY2(brackets.contains(unbalanced), qPrintable(brackets));
}

// Each cross-reference entry is 20 bytes and points at its object's first byte: readers repair a
// table that is off without a word, so the bytes themselves are checked.
void TstPdfCreator::crossReferenceTablePointsAtEachObject()
{
    const QByteArray pdf = PdfCreator::renderPdf({{QStringLiteral("5017"), numbered(QStringLiteral("7401"), 100, 30),
                                                   QStringList(30, QStringLiteral("BOX (12x9x4)"))},
                                                  {QStringLiteral("88"), numbered(QStringLiteral("B"), 1, 4), {}}});
    const auto lineAt = [&pdf](qsizetype from) { return pdf.mid(from, pdf.indexOf('\n', from) - from); };
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    QVERIFY(startxref > 0);
    const qsizetype xref = lineAt(startxref + 10).toLongLong();
    QCOMPARE(pdf.mid(xref, 5), QByteArray("xref\n"));
    const QByteArray subsection = lineAt(xref + 5);
    QVERIFY2(subsection.startsWith("0 "), subsection.constData());
    const int count = subsection.mid(2).toInt();
    // Catalog, page tree, resources, two fonts, information, and a page and its contents per page.
    QCOMPARE(count, 1 + 6 + 2 * 2);
    const qsizetype entries = xref + 5 + subsection.size() + 1;
    QCOMPARE(pdf.mid(entries, 20), QByteArray("0000000000 65535 f \n"));
    for (int object = 1; object < count; ++object) {
        const QByteArray entry = pdf.mid(entries + 20 * object, 20);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{10} 00000 n \n$")).match(QString::fromLatin1(entry)).hasMatch(),
                 entry.constData());
        const QByteArray header = QByteArray::number(object) + " 0 obj\n";
        QCOMPARE(pdf.mid(entry.left(10).toLongLong(), header.size()), header);
    }
    QCOMPARE(pdf.mid(entries + 20 * count, 8), QByteArray("trailer\n"));
    QVERIFY(pdf.contains("/Size " + QByteArray::number(count) + " "));
}

void TstPdfCreator::letterPagesWithStandardFontsAndNoImages()
{
    const QByteArray bytes = PdfCreator::renderPdf({{QStringLiteral("77"), {QStringLiteral("A1")}, {QStringLiteral("Shelf")}}});
    RenderedPdf pdf(bytes);
    QCOMPARE(pdf.document().pagePointSize(0), QSizeF(612, 792));
    // The standard fonts every reader has: nothing embedded.
    QVERIFY(bytes.contains("/BaseFont /Times-Bold /Encoding /WinAnsiEncoding"));
    QVERIFY(bytes.contains("/BaseFont /Courier /Encoding /WinAnsiEncoding"));
    QVERIFY(!bytes.contains("/FontFile"));
    // Barcodes are vector paths, never pictures that blur when printed.
    QVERIFY(!bytes.contains("/Image"));
    QVERIFY(!bytes.contains(" BI"));
}

// A caption outside the standard font's characters is drawn (as its glyphs' outlines) where a
// caption of as many Latin letters would be; one inside keeps its text for search and copy.
void TstPdfCreator::captionsOutsideTheStandardCharacters()
{
    RenderedPdf pdf(PdfCreator::renderPdf({
        {QStringLiteral("1"), {QStringLiteral("C1")}, {QStringLiteral("Ящик")}},
        {QStringLiteral("1"), {QStringLiteral("C1")}, {QStringLiteral("Caja")}},
        {QStringLiteral("1"), {QStringLiteral("C1")}, {QStringLiteral("Größe ½ “x” €")}},
    }));
    const auto inkOfCaption = [&pdf](int page) {
        // The caption sits at the top of the first cell's right half.
        const qreal pt = kDpi / 72.0;
        const QImage image = onWhite(pdf.page(page));
        const qreal half = (612 - 2 * 14 - 2 * 9) / 3.0 / 2;
        const QRect caption = QRectF((14 + half) * pt, (10 + 22) * pt, half * pt, 24 * pt).toRect();
        int dark = 0;
        for (int y = caption.top(); y <= caption.bottom(); ++y) {
            for (int x = caption.left(); x <= caption.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        }
        return dark;
    };
    const int cyrillic = inkOfCaption(0);
    const int latin = inkOfCaption(1);
    QVERIFY2(cyrillic > latin / 2 && cyrillic < latin * 2,
             qPrintable(QStringLiteral("caption ink: %1 (Cyrillic) against %2 (Latin)").arg(cyrillic).arg(latin)));
    const QString text = pdf.document().getAllText(2).text();
    QVERIFY2(text.simplified().contains(QStringLiteral("Größe ½ “x” €")), qPrintable(text));
}

// createPdf draws on a worker thread: the document is the one renderPdf draws in place, byte for
// byte but for the time it was made.
void TstPdfCreator::madeOffThreadAsInPlace()
{
    const QList<PdfPageInfo> pages{{QStringLiteral("5017"), numbered(QStringLiteral("7401"), 100, 30),
                                    QStringList(30, QStringLiteral("BOX 12x9x4"))},
                                   {QStringLiteral("88"), numbered(QStringLiteral("B"), 1, 4), {}}};
    const auto withoutDate = [](QByteArray pdf) {
        static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[0-9Z+\\-']*\\)"));
        return QString::fromLatin1(pdf).remove(date);
    };
    const QByteArray inPlace = PdfCreator::renderPdf(pages);
    const QByteArray offThread = QCoro::waitFor(PdfCreator::createPdf(pages));
    QVERIFY(!inPlace.isEmpty());
    QCOMPARE(offThread.size(), inPlace.size());
    QVERIFY(withoutDate(offThread) == withoutDate(inPlace));
}

STATION_TEST_MAIN(TstPdfCreator)
#include "tst_pdf_creator.moc"
