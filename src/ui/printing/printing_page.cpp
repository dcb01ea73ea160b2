/*
 * Previews a PDF held in memory and prints it or saves it to a file. The document reads through
 * m_buffer, and its status changes drive the print button, the suggested paper and the error text.
 * print() prepares a QPrinter and opens the system dialog without blocking; once that is accepted,
 * sendToPrinter() either hands the file to lpr or has it rasterised in the background. Saving
 * writes m_bytes directly and so does not depend on the document being readable.
 */
#include "ui/printing/printing_page.h"

#include "core/network/paper_trail_client.h"
#include "core/platform/background.h"
#include "core/platform/platform.h"
#include "core/printing/lpr_service.h"
#include "ui/printing/pdf_document_printer.h"
#include "ui/shell/dialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString kA4 = QStringLiteral("A4");
const QString kLetter = QStringLiteral("Letter");

// Sheets of stickers fit only the paper they were laid out for: the dialog starts with that one.
QString paperNearest(const QSizeF &points)
{
    // Compares the shorter edge with the paper's width and the longer one with its height, so a
    // landscape page is measured like a portrait one. A page of 842 by 595 points is 0 away from
    // A4 (595 by 842) and 17 + 50 = 67 away from Letter (612 by 792), which gives A4.
    const auto distance = [&points](QPageSize::PageSizeId id) {
        const QSizeF paper = QPageSize(id).size(QPageSize::Point);
        const qreal shorter = std::min(points.width(), points.height());
        const qreal longer = std::max(points.width(), points.height());
        return qAbs(paper.width() - shorter) + qAbs(paper.height() - longer);
    };
    // On a tie the answer is Letter.
    return distance(QPageSize::A4) < distance(QPageSize::Letter) ? kA4 : kLetter;
}

// On this path the file itself is handed over and nothing is painted on the QPrinter, so the
// choices made in the dialog have to be passed on as options.
LprService::DocumentOptions documentOptions(const QPrinter &printer)
{
    LprService::DocumentOptions options;
    // Qt names a standard paper as CUPS does ("Letter", "A4") and any other in CUPS' "Custom.WxH".
    options.media = printer.pageLayout().pageSize().key();
    options.copies = printer.copyCount();
    // fromPage() is 0 when no range was set; the options then keep their own defaults for the
    // first and last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        options.firstPage = printer.fromPage();
        options.lastPage = printer.toPage();
    }
    return options;
}

} // namespace

PrintingPage::PrintingPage(const PageContext &context, LprService &lpr, const Platform &platform, PaperTrailClient &log,
                           const QByteArray &pdf, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Printing Page"), parent)
    , m_lpr(lpr)
    , m_platform(platform)
    , m_log(log)
    , m_bytes(pdf)
    , m_document(new QPdfDocument(this))
    , m_view(new QPdfView(this))
    , m_problem(new QLabel(this))
    , m_paper(new QComboBox(this))
    , m_printButton(new QPushButton(QStringLiteral("Print"), this))
    , m_saveButton(new QPushButton(QStringLiteral("Save as PDF…"), this))
{
    setObjectName(QStringLiteral("printingPage"));
    m_view->setObjectName(QStringLiteral("pdfView"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
    m_view->setDocument(m_document);
    m_problem->setObjectName(QStringLiteral("pdfProblem"));
    m_problem->setWordWrap(true);
    m_problem->setAlignment(Qt::AlignCenter);
    m_problem->hide();
    m_paper->setObjectName(QStringLiteral("paperFormat"));
    m_paper->addItems({kA4, kLetter});
    m_paper->setMinimumWidth(200);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    // Stays off until documentStatusChanged() finds a document that is ready and has at least one
    // page.
    m_printButton->setEnabled(false);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(16);
    auto *paperLabel = new QLabel(QStringLiteral("Paper"), this);
    actions->addWidget(paperLabel);
    actions->addWidget(m_paper);
    actions->addStretch(1);
    actions->addWidget(m_saveButton);
    actions->addWidget(m_printButton);
    contentLayout()->addWidget(m_view, 1);
    contentLayout()->addWidget(m_problem, 1);
    contentLayout()->addLayout(actions);

    connect(m_printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveAs(); });
    // Connected before load(), so a status reached during loading is not missed.
    connect(m_document, &QPdfDocument::statusChanged, this, &PrintingPage::documentStatusChanged);

    // load() reads from this device and does not take it over, so the buffer is a member and stays
    // open while the document is in use.
    m_buffer.setData(m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_document->load(&m_buffer);
    // Called once by hand so that the widgets match the status load() has left, whether or not it
    // was signalled.
    documentStatusChanged();
}

PrintingPage::~PrintingPage()
{
    // The document reads from the buffer until it is closed.
    m_view->setDocument(nullptr);
    // Members are destroyed before QObject deletes its children, so m_buffer would be gone while
    // the document still existed. Closing it here ends its use of the buffer in time.
    m_document->close();
}

QString PrintingPage::paperFormat() const { return m_paper->currentText(); }

void PrintingPage::setPaperFormat(const QString &format) { m_paper->setCurrentText(format); }

void PrintingPage::documentStatusChanged()
{
    const QPdfDocument::Status status = m_document->status();
    const bool ready = status == QPdfDocument::Status::Ready && m_document->pageCount() > 0;
    m_printButton->setEnabled(ready);
    // The nearest paper replaces whatever the box shows; the operator can still choose the other
    // one afterwards.
    if (ready)
        m_paper->setCurrentText(paperNearest(m_document->pagePointSize(0)));
    if (status == QPdfDocument::Status::Error) {
        // Not a readable PDF: say so rather than show an empty preview; the bytes can still be saved.
        const QString text = QStringLiteral("Cannot show this document (%1 bytes)").arg(m_bytes.size());
        m_problem->setText(text);
        m_problem->show();
        m_view->hide();
        m_log.sendWarningMessageToPaperTrail(text);
    }
}

void PrintingPage::print()
{
    // Shared because the dialog's answer and the printing that follows both need the printer after
    // this method has returned, and a background job may still paint on it when the page is gone.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(paperFormat() == kLetter ? QPageSize(QPageSize::Letter) : QPageSize(QPageSize::A4));
    const QSizeF firstPage = m_document->pagePointSize(0);
    // The first page decides for the whole document: 842 by 595 points gives landscape, and a
    // square page gives portrait.
    printer->setPageOrientation(firstPage.width() > firstPage.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer->setDocName(QStringLiteral("Quillon-Station"));
    // Deleted once answered, or with the page.
    auto *dialog = new QPrintDialog(printer.get(), this);
    dialog->setMinMax(1, std::max(1, m_document->pageCount()));
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    // open() returns at once, so the printer holds the operator's choices only when this signal
    // arrives.
    connect(dialog, &QDialog::finished, this, [this, dialog, printer](int result) {
        // The dialog is still emitting the signal, so it must not be deleted on the spot.
        dialog->deleteLater();
        if (result != QDialog::Accepted)
            return;
        const QString name = printer->printerName();
        runFlow(sendToPrinter(printer), [this, name](bool printed) {
            if (printed) {
                m_log.sendInfoMessageToPaperTrail(QStringLiteral("PDF sent to printer ") + name);
                leave();
            } else {
                // Unlike after a success, the page stays open, so another printer can be tried.
                showWarningNotification(this, QStringLiteral("Cannot print on ") + name);
            }
        });
    });
    dialog->open();
}

QCoro::Task<bool> PrintingPage::sendToPrinter(std::shared_ptr<QPrinter> printer)
{
    // This copy shares its data with m_bytes and belongs to the coroutine, so the bytes remain
    // available even if the page is closed during the wait.
    const QByteArray bytes = m_bytes;
    // Printing to a file changes the output format away from native, and there is no queue to hand
    // the PDF to: that case takes the painting path below, as Windows does.
    if (!m_platform.isWindows() && printer->outputFormat() == QPrinter::NativeFormat) {
        // CUPS prints the file itself, vectors and all, at full size on the paper chosen.
        LprService::DocumentOptions options = documentOptions(*printer);
        // The page count is read before the first wait, while the page and its document are
        // certain to exist.
        const int pages = m_document->pageCount();
        options.pageCount = std::max(pages, 0);
        const QString what = pages > 0 ? QStringLiteral("PDF document, %1 pages").arg(pages) : QString();
        co_return co_await m_lpr.printDocument(printer->printerName(), bytes, options, what);
    }
    // Both captures are by value: the worker has its own handle on the bytes, keeps the printer
    // alive and does not touch the document shown on the page.
    const auto rasterise = [bytes, printer] { return printPdfDocument(bytes, *printer); };
    co_return co_await runInBackground(rasterise);
}

QString PrintingPage::saveTo(const QString &path) const
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed save
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot save %1: %2").arg(path, file.errorString());
    // A short write returns before commit(), and the temporary file is then discarded.
    if (file.write(m_bytes) != m_bytes.size() || !file.commit())
        return QStringLiteral("Cannot save %1: %2").arg(path, file.errorString());
    // An empty text means success; saveAs() relies on that to choose its message.
    return {};
}

void PrintingPage::saveAs()
{
    // Deleted once answered, or with the page.
    auto *dialog = new QFileDialog(this, QStringLiteral("Save as PDF"),
                                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                   QStringLiteral("PDF documents (*.pdf)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending gets this one: "labels" is saved as "labels.pdf".
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->selectFile(QStringLiteral("labels.pdf"));
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        dialog->deleteLater();
        if (result != QDialog::Accepted || files.isEmpty())
            return;
        const QString error = saveTo(files.constFirst());
        if (error.isEmpty())
            showInfoNotification(this, QStringLiteral("Saved to ") + files.constFirst());
        else
            showWarningNotification(this, error);
    });
    dialog->open();
}
