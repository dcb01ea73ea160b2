#include "ui/uv_coater/uv_coater_page.h"

#include "core/platform/global.h"
#include "core/station/station.h"
#include "ui/shell/button_list.h"
#include "ui/shell/content_button.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/preview_image.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kBasketPreviewHeight = 150;

QString fileLine(const QString &side, bool isThere)
{
    return side + (isThere ? QLatin1String("downloaded") : QLatin1String("downloading"));
}

} // namespace

UvCoaterPage::UvCoaterPage(const PageContext &context, std::shared_ptr<UvCoaterFlow> flow, const Basket &basket,
                           QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Basket ") + QString::number(basket.id), parent)
    , m_flow(std::move(flow))
    , m_basket(basket)
    , m_folderLabel(new QLabel)
    , m_list(new ButtonList)
{
    setObjectName(QStringLiteral("uvCoaterPage"));
    auto *choose = new QPushButton(QStringLiteral("Choose path to save uv files"));
    choose->setObjectName(QStringLiteral("chooseUvFolderButton"));
    choose->setFocusPolicy(Qt::NoFocus);
    connect(choose, &QPushButton::clicked, this, &UvCoaterPage::chooseFolder);
    contentLayout()->addWidget(choose, 0, Qt::AlignLeft);
    m_folderLabel->setObjectName(QStringLiteral("uvFolderLabel"));
    m_folderLabel->setWordWrap(true);
    contentLayout()->addWidget(m_folderLabel);
    contentLayout()->addWidget(m_list, 1);
    load();
}

QList<QPushButton *> UvCoaterPage::sheetButtons() const
{
    return m_list->buttons();
}

void UvCoaterPage::load()
{
    m_folder = Global::getUvFilesPath(m_basket.substrateWidth, m_basket.substrateHeight);
    m_folderLabel->setText(QStringLiteral("Uv file path: ") + m_folder);
    runFlow(
        m_flow->fetchPressSheets(m_basket),
        [this](const QList<PressSheet> &sheets) {
            m_sheets = sheets;
            showSheets();
            if (!m_folder.isEmpty())
                downloadFiles();
        },
        {}, &m_flow->pressSheetsApi(), m_flow);
}

void UvCoaterPage::chooseFolder()
{
    QPointer<UvCoaterPage> self(this);
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Choose path to save uv files"), m_folder);
    // The chooser runs its own event loop: the page may have been closed under it.
    if (!self || chosen.isEmpty())
        return;
    Global::saveUvFilesPath(chosen, m_basket.substrateWidth, m_basket.substrateHeight);
    m_folder = chosen;
    m_folderLabel->setText(QStringLiteral("Uv file path: ") + m_folder);
    showInfoNotification(this, QStringLiteral("Chose path to save uv files: ") + chosen);
    // Files already in the new folder show at once.
    refreshRows();
    downloadFiles();
}

void UvCoaterPage::downloadFiles()
{
    for (const UvCoaterFlow::UvFile &file : UvCoaterFlow::filesOf(m_sheets, m_folder)) {
        ++m_downloadsRunning;
        QCoro::connect(m_flow->startDownload(file), this,
                       [this](const UvCoaterFlow::Download &download) { downloaded(download); });
    }
}

void UvCoaterPage::downloaded(const UvCoaterFlow::Download &download)
{
    --m_downloadsRunning;
    using Outcome = UvCoaterFlow::Download::Outcome;
    switch (download.outcome) {
    case Outcome::writeFailed:
        showWarningNotification(this, download.failure);
        break;
    case Outcome::notPdf:
        showWarningNotification(this, QStringLiteral("Press sheet %1: %2; nothing was saved")
                                          .arg(download.file.pressSheetId)
                                          .arg(download.failure));
        break;
    case Outcome::written:
    case Outcome::alreadyThere:
    case Outcome::refused:
    case Outcome::requestFailed:
        // A sheet whose file did not come stays red; the request itself is in the remote log.
        break;
    }
    refreshRows();
}

void UvCoaterPage::showSheets()
{
    m_rows.clear();
    QList<QPushButton *> buttons;
    const QString substrate = UvCoaterFlow::substrateText(m_basket);
    for (const PressSheet &sheet : std::as_const(m_sheets)) {
        SheetRow row;
        row.sheet = sheet;
        auto *button = new ContentButton;
        button->setObjectName(QStringLiteral("uvSheet"));
        button->setFocusPolicy(Qt::NoFocus);
        button->addLine(QString::number(sheet.id), "uvSheetId");
        auto *preview = new PreviewImage(station().transport(), kBasketPreviewHeight);
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        preview->setQuarterTurns(1);
        button->column()->addWidget(preview, 0, Qt::AlignLeft);
        preview->setUrl(sheet.frontPreview());
        button->addLine(substrate, "uvSubstrate");
        row.front = button->addLine(QString(), "uvFrontFile");
        if (!sheet.uvBackOriginalFile().isEmpty())
            row.back = button->addLine(QString(), "uvBackFile");
        row.button = button;
        m_rows.append(row);
        buttons.append(button);
    }
    m_list->setButtons(buttons);
    refreshRows();
}

void UvCoaterPage::refreshRows()
{
    const auto isThere = [this](const QString &path) { return !m_folder.isEmpty() && QFileInfo::exists(path); };
    for (const SheetRow &row : std::as_const(m_rows)) {
        const bool front = isThere(UvCoaterFlow::frontFilePath(m_folder, row.sheet.id));
        row.front->setText(fileLine(QStringLiteral("Uv Front File: "), front));
        if (row.back)
            row.back->setText(fileLine(QStringLiteral("Uv Back File: "),
                                       isThere(UvCoaterFlow::backFilePath(m_folder, row.sheet.id))));
        // The stylesheet paints a sheet green once its front file is there, red until then.
        const QVariant shown = row.button->property("downloaded");
        if (!shown.isValid() || shown.toBool() != front) {
            row.button->setProperty("downloaded", front);
            row.button->style()->unpolish(row.button);
            row.button->style()->polish(row.button);
        }
    }
}
