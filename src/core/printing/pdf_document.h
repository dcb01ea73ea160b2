#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>

/// A PDF document of pages of one size that draw with the two standard fonts (PdfFont): the
/// pages' content streams go in compressed, in page order, and the whole file comes out.
class PdfDocument
{
public:
    explicit PdfDocument(const QSizeF &pageSize);

    /// A content stream compressed for the document (zlib, "FlateDecode"); any thread.
    static QByteArray compress(const QByteArray &content);

    /// The next page, drawn by `compressedContent` (from compress()).
    void addPage(QByteArray compressedContent);
    /// The document's bytes; with no page added, one blank page.
    QByteArray save() const;

private:
    QSizeF m_pageSize;
    QList<QByteArray> m_pages;
};
