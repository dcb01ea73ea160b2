#include "core/printing/pdf_creator.h"

#include "core/platform/background.h"
#include "core/printing/barcode_painter.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

// Geometry in PDF points (the writer runs at 72 dpi, so one device unit is one point).
constexpr qreal kMarginX = 14;
constexpr qreal kMarginY = 10;
constexpr qreal kPageCodeBoxWidth = 50;
constexpr qreal kPageCodeBoxHeight = 22;
constexpr qreal kPageCodePadding = 2;
constexpr int kColumns = 3;
constexpr qreal kColumnSpacing = 9;
constexpr qreal kQrSpacing = 5;
constexpr qreal kCaptionPadding = 2;
constexpr qreal kCaptionPointSize = 18;
constexpr qreal kCellBarcodePadding = 5;
// Human-readable text under the bars is a fifth of the barcode's box height.
constexpr qreal kBarcodeTextRatio = 0.2;

struct Fonts
{
    QString serifBold;
    QString mono;
};

// Times-Bold and Courier are not drawable by Qt's PDF writer; Liberation Serif Bold and Liberation
// Mono are their metric twins, embedded in the document.
const Fonts &fonts()
{
    static const Fonts loaded = [] {
        const QString dir = QStringLiteral("/usr/share/fonts/truetype/liberation/");
        auto family = [&](const QString &file, const QString &fallback) {
            if (QFile::exists(dir + file)) {
                const int id = QFontDatabase::addApplicationFont(dir + file);
                const QStringList families = QFontDatabase::applicationFontFamilies(id);
                if (!families.isEmpty())
                    return families.first();
            }
            return fallback;
        };
        return Fonts{family(QStringLiteral("LiberationSerif-Bold.ttf"), QStringLiteral("Liberation Serif")),
                     family(QStringLiteral("LiberationMono-Regular.ttf"), QStringLiteral("Liberation Mono"))};
    }();
    return loaded;
}

QFont captionFont()
{
    QFont font(fonts().serifBold);
    font.setBold(true);
    font.setPointSizeF(kCaptionPointSize);
    font.setStyleHint(QFont::Serif);
    return font;
}

QFont barcodeTextFont(qreal boxHeight)
{
    QFont font(fonts().mono);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(std::max<qreal>(1, boxHeight * kBarcodeTextRatio));
    return font;
}

QRectF padded(const QRectF &box, qreal padding)
{
    return box.adjusted(padding, padding, -padding, -padding);
}

/// A page's codes, encoded: the sheet's own code, then each cell's.
struct PageSymbols
{
    struct Code
    {
        BarcodeSymbol qrCode;
        BarcodeSymbol code128;
    };
    Code pageCode;
    QList<Code> cells;
};

PageSymbols::Code encodeCode(const QString &text)
{
    return {BarcodePainter::encodeQrCode(text), BarcodePainter::encodeCode128(text)};
}

PageSymbols encodePage(const PdfPageInfo &page)
{
    PageSymbols symbols{encodeCode(page.pageCode), {}};
    const int cells = PdfCreator::cellCount(page);
    symbols.cells.reserve(cells);
    for (int i = 0; i < cells; ++i)
        symbols.cells.append(encodeCode(page.codes.at(i)));
    return symbols;
}

/// QR code then Code 128 of the sheet's code, from the left edge.
void paintPageCodeRow(QPainter &painter, qreal top, const QString &pageCode, const PageSymbols::Code &symbols)
{
    const QRectF qrBox(0, top, kPageCodeBoxWidth, kPageCodeBoxHeight);
    const QRectF barcodeBox(kPageCodeBoxWidth, top, kPageCodeBoxWidth, kPageCodeBoxHeight);
    BarcodePainter::paintQrCode(painter, padded(qrBox, kPageCodePadding), symbols.qrCode);
    const QFont textFont = barcodeTextFont(kPageCodeBoxHeight);
    BarcodePainter::paintCode128(painter, padded(barcodeBox, kPageCodePadding), symbols.code128, pageCode, &textFont);
}

void paintCell(QPainter &painter, const QRectF &cell, const QString &code, const QString &label,
               const PageSymbols::Code &symbols, const QFont &caption)
{
    const qreal half = cell.width() / 2;
    const QRectF left(cell.x(), cell.y(), half, cell.height());
    const QRectF right(cell.x() + half, cell.y(), half, cell.height());

    BarcodePainter::paintQrCode(painter, left.adjusted(0, kQrSpacing, 0, -kQrSpacing), symbols.qrCode);

    const QString captionText = label.isEmpty() ? code : label;
    const QRectF captionArea = padded(right, kCaptionPadding);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QFontMetricsF metrics(caption, painter.device());
    // A long caption wraps, but never takes more than half the cell from its barcode.
    const qreal captionHeight = std::min(metrics.boundingRect(captionArea, flags, captionText).height(),
                                         cell.height() / 2);
    painter.setFont(caption);
    painter.drawText(QRectF(captionArea.x(), captionArea.y(), captionArea.width(), captionHeight), flags,
                     captionText);

    const qreal barcodeTop = captionArea.y() + captionHeight + kCaptionPadding;
    const QRectF barcodeBox(right.x(), barcodeTop, right.width(), right.bottom() - barcodeTop);
    if (label.isEmpty()) {
        BarcodePainter::paintCode128(painter, padded(barcodeBox, kCellBarcodePadding), symbols.code128, code);
    } else {
        const QFont textFont = barcodeTextFont(barcodeBox.height());
        BarcodePainter::paintCode128(painter, padded(barcodeBox, kCellBarcodePadding), symbols.code128, code,
                                     &textFont);
    }
}

void paintPage(QPainter &painter, const QSizeF &content, const PdfPageInfo &page, const PageSymbols &symbols,
               const QFont &caption)
{
    paintPageCodeRow(painter, 0, page.pageCode, symbols.pageCode);
    paintPageCodeRow(painter, content.height() - kPageCodeBoxHeight, page.pageCode, symbols.pageCode);

    const int cells = int(symbols.cells.size());
    if (cells == 0)
        return;
    const int rows = (cells + kColumns - 1) / kColumns;
    const qreal gridTop = kPageCodeBoxHeight;
    const qreal rowHeight = (content.height() - 2 * kPageCodeBoxHeight) / rows;
    const qreal columnWidth = (content.width() - (kColumns - 1) * kColumnSpacing) / kColumns;
    for (int i = 0; i < cells; ++i) {
        const int row = i / kColumns;
        const int column = i % kColumns;
        const QRectF cell(column * (columnWidth + kColumnSpacing), gridTop + row * rowHeight, columnWidth,
                          rowHeight);
        paintCell(painter, cell, page.codes.at(i), page.labels.isEmpty() ? QString() : page.labels.at(i),
                  symbols.cells.at(i), caption);
    }
}

} // namespace

int PdfCreator::cellCount(const PdfPageInfo &page)
{
    const qsizetype labels = page.labels.isEmpty() ? kCellsPerPage : page.labels.size();
    return static_cast<int>(std::min(page.codes.size(), labels));
}

QByteArray PdfCreator::renderPdf(const QList<PdfPageInfo> &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(kMarginX, kMarginY, kMarginX, kMarginY), QPageLayout::Point));
        writer.setCreator(QStringLiteral("Quillon-Station"));
        const QSizeF content = writer.pageLayout().paintRect(QPageLayout::Point).size();
        const QFont caption = captionFont();

        // Encoding the codes (the QR encoder tries every mask on each) takes about as long as the
        // drawing and compression: the next page is encoded on a thread of its own meanwhile.
        QThreadPool encoder;
        encoder.setMaxThreadCount(1);
        QFuture<PageSymbols> next;
        if (!pages.isEmpty())
            next = QtConcurrent::run(&encoder, encodePage, pages.first());
        QPainter painter;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const PageSymbols symbols = next.takeResult();
            if (i + 1 < pages.size())
                next = QtConcurrent::run(&encoder, encodePage, pages.at(i + 1));
            if (i == 0)
                painter.begin(&writer);
            else
                writer.newPage();
            painter.setPen(Qt::black);
            paintPage(painter, content, pages.at(i), symbols, caption);
        }
        // An empty list still makes a valid one-page document rather than no bytes at all.
        if (pages.isEmpty())
            painter.begin(&writer);
        painter.end();
    }
    return bytes;
}

QCoro::Task<QByteArray> PdfCreator::createPdf(QList<PdfPageInfo> pages)
{
    // Registering the fonts tells the application that its font list changed: the application's
    // own thread does that, once, before the drawing moves off it.
    fonts();
    // A hundred sheets take most of a second to draw and compress.
    const auto render = [pages] { return renderPdf(pages); };
    co_return co_await runInBackground(render);
}
