#pragma once

#include "ui/shell/base_scaffold.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>

class LprService;
class PaperTrailClient;
class Platform;
class QComboBox;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QPushButton;

/// Preview of a PDF document with the system's print dialog and "Save as PDF…" as the desktop's
/// way to hand the file on. The bytes printed and saved are always the ones the page was given,
/// at full size: a CUPS queue gets the file itself, any other printer the pages rasterised.
class PrintingPage : public BaseScaffold
{
    Q_OBJECT
public:
    PrintingPage(const PageContext &context, LprService &lpr, const Platform &platform, PaperTrailClient &log,
                 const QByteArray &pdf, QWidget *parent = nullptr);
    ~PrintingPage() override;

    QPdfDocument *document() const { return m_document; }
    /// "A4" or "Letter": the paper the print dialog starts with; at first the one nearest to the
    /// document's own page.
    QString paperFormat() const;
    void setPaperFormat(const QString &format);

    /// Writes the document's bytes to `path`; the error text, or "" when it worked.
    QString saveTo(const QString &path) const;

private:
    void print();
    /// Hands the document to the printer the dialog set up; true once the printer has it.
    QCoro::Task<bool> sendToPrinter(std::shared_ptr<QPrinter> printer);
    void saveAs();
    void documentStatusChanged();

    LprService &m_lpr;
    const Platform &m_platform;
    PaperTrailClient &m_log;
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument *m_document;
    QPdfView *m_view;
    QLabel *m_problem;
    QComboBox *m_paper;
    QPushButton *m_printButton;
    QPushButton *m_saveButton;
};
