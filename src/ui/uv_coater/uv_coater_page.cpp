/*
 * Shows the press sheets of one basket and fetches their UV files into a folder. load() reads the
 * folder kept for the basket's substrate size and asks for the sheets; once they arrive,
 * showSheets() builds a button for each and downloadFiles() starts the downloads, which end in
 * downloaded(). Choosing a folder or tapping a sheet leads back into downloadFiles(). No row
 * stores the state of its files: refreshRows() works it out from the disk, m_folder and
 * m_failures, so it has to run after one of these changes.
 */
#include "ui/uv_coater/uv_coater_page.h"

#include "core/settings/station_preferences.h"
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
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kBasketPreviewHeight = 150;

/// Where one file stands: nowhere to go yet, there, failed (and why), or on its way.
QString fileLine(const QString &side, bool hasFolder, bool isThere, const QString &failure)
{
    // The order decides the text: a file that exists reads as downloaded even if a failure is
    // still recorded for it, and "downloading" is what remains when nothing else applies.
    if (!hasFolder)
        return side + QLatin1String("waiting for a folder");
    if (isThere)
        return side + QLatin1String("downloaded");
    if (!failure.isEmpty())
        return side + QStringLiteral("failed — tap to try again (") + failure + QLatin1Char(')');
    return side + QLatin1String("downloading");
}

} // namespace

UvCoaterPage::UvCoaterPage(const PageContext &context, std::shared_ptr<UvCoaterFlow> flow,
                           QNetworkAccessManager &previews, StationPreferences &preferences, const Basket &basket,
                           QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Basket ") + QString::number(basket.id), parent)
    , m_flow(std::move(flow))
    , m_previews(previews)
    , m_preferences(preferences)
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
    // Comes last, since it writes to m_folderLabel and its result fills m_list.
    load();
}

QList<QPushButton *> UvCoaterPage::sheetButtons() const
{
    return m_list->buttons();
}

void UvCoaterPage::load()
{
    // An empty folder means that none has been chosen for this size yet; the rows then wait and no
    // download starts.
    m_folder = m_preferences.uvFilesFolder(m_basket.substrateWidth, m_basket.substrateHeight);
    m_folderLabel->setText(QStringLiteral("Uv file path: ") + m_folder);
    runFlow(
        m_flow->fetchPressSheets(m_basket),
        [this](const QList<PressSheet> &sheets) {
            // m_folder is read when the sheets arrive, not when they were asked for, so a folder
            // chosen in between is the one used.
            m_sheets = sheets;
            showSheets();
            if (!m_folder.isEmpty())
                downloadFiles(UvCoaterFlow::filesOf(m_sheets, m_folder));
        },
        {}, m_flow);
}

void UvCoaterPage::chooseFolder()
{
    QPointer<UvCoaterPage> self(this);
    // The station's own chooser, not the desktop's: it takes the station's style (rows and buttons
    // for gloved fingers) and fills the window. It belongs to the window, which outlives the page.
    QFileDialog chooser(window(), QStringLiteral("Choose path to save uv files"), m_folder);
    chooser.setObjectName(QStringLiteral("folderChooser"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    chooser.resize(window()->size());
    const bool accepted = chooser.exec() == QDialog::Accepted;
    // value(0) gives an empty string for an empty selection, where first() would have no element
    // to return.
    const QString chosen = chooser.selectedFiles().value(0);
    // The chooser runs its own event loop: the page may have been closed under it.
    if (!self || !accepted || chosen.isEmpty())
        return;
    m_preferences.setUvFilesFolder(chosen, m_basket.substrateWidth, m_basket.substrateHeight);
    m_folder = chosen;
    m_folderLabel->setText(QStringLiteral("Uv file path: ") + m_folder);
    showInfoNotification(this, QStringLiteral("Chose path to save uv files: ") + chosen);
    // Files already in the new folder show at once.
    m_failures.clear();
    refreshRows();
    downloadFiles(UvCoaterFlow::filesOf(m_sheets, m_folder));
}

void UvCoaterPage::downloadFiles(const QList<UvCoaterFlow::UvFile> &files)
{
    for (const UvCoaterFlow::UvFile &file : files) {
        // Forgetting the old failure makes the row read "downloading" again at the next refresh
        // instead of repeating the old reason.
        m_failures.remove(file.path);
        // Counted per file; downloaded() takes one off again whatever the outcome.
        ++m_downloadsRunning;
        // With the page as context, the callback is not called once the page is gone.
        QCoro::connect(m_flow->startDownload(file), this,
                       [this](const UvCoaterFlow::Download &download) { downloaded(download); });
    }
}

void UvCoaterPage::retrySheet(const PressSheet &sheet)
{
    // If only the back file of a sheet failed, the front one is filtered out and a single download
    // starts. A tap while the files are there or still on their way finds no failure and does
    // nothing, so a running download is not started twice.
    QList<UvCoaterFlow::UvFile> failed = UvCoaterFlow::filesOf({sheet}, m_folder);
    failed.removeIf([this](const UvCoaterFlow::UvFile &file) { return !m_failures.contains(file.path); });
    if (failed.isEmpty())
        return;
    downloadFiles(failed);
    refreshRows();
}

void UvCoaterPage::downloaded(const UvCoaterFlow::Download &download)
{
    // Counts for an abandoned folder too. The slash added to m_folder below keeps similar names
    // apart: with /uv/a chosen, a failure in /uv/ab is not recorded.
    --m_downloadsRunning;
    using Outcome = UvCoaterFlow::Download::Outcome;
    // A download for a folder given up meanwhile says nothing about this one.
    if (!download.failure.isEmpty() && download.file.path.startsWith(m_folder + QLatin1Char('/'))) {
        // The row names the file by its name: a whole address runs off the row.
        QString reason = download.failure;
        reason.replace(download.file.url, QUrl(download.file.url).fileName());
        m_failures.insert(download.file.path, reason);
    }
    // The folder check above guards only m_failures, so these warnings also come up for a folder
    // given up meanwhile.
    switch (download.outcome) {
    case Outcome::writeFailed:
        showWarningNotification(this, download.failure);
        break;
    case Outcome::notPdf:
        showWarningNotification(this, QStringLiteral("Press sheet %1: %2; nothing was saved")
                                          .arg(QString::number(download.file.pressSheetId), download.failure));
        break;
    case Outcome::written:
    case Outcome::replaced:
    case Outcome::alreadyThere:
    case Outcome::refused:
    case Outcome::requestFailed:
        // Its row says why, and that a tap tries again.
        break;
    }
    refreshRows();
}

void UvCoaterPage::showSheets()
{
    // The rows point at labels inside the buttons, so both are rebuilt together.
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
        auto *preview = new PreviewImage(m_previews, kBasketPreviewHeight);
        // Lets a tap on the picture through to the button; otherwise the preview would take it and
        // no retry would start.
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        preview->setQuarterTurns(1);
        button->column()->addWidget(preview, 0, Qt::AlignLeft);
        preview->setUrl(sheet.frontPreview());
        button->addLine(substrate, "uvSubstrate");
        row.front = button->addLine(QString(), "uvFrontFile");
        if (!sheet.uvBackOriginalFile().isEmpty())
            row.back = button->addLine(QString(), "uvBackFile");
        row.button = button;
        // The sheet is captured by value, so the tap does not depend on m_sheets staying as it is.
        connect(button, &QPushButton::clicked, this, [this, sheet] { retrySheet(sheet); });
        m_rows.append(row);
        buttons.append(button);
    }
    m_list->setButtons(buttons);
    // The file labels were added empty; this gives them their first text and the button its
    // colour.
    refreshRows();
}

void UvCoaterPage::refreshRows()
{
    const auto line = [this](const QString &side, const QString &path) {
        // Without a folder the disk is not asked, as a path built on an empty folder says nothing
        // about the sheet.
        return fileLine(side, !m_folder.isEmpty(), !m_folder.isEmpty() && QFileInfo::exists(path), m_failures.value(path));
    };
    for (const SheetRow &row : std::as_const(m_rows)) {
        const QString frontPath = UvCoaterFlow::frontFilePath(m_folder, row.sheet.id);
        const bool front = !m_folder.isEmpty() && QFileInfo::exists(frontPath);
        row.front->setText(line(QStringLiteral("Uv Front File: "), frontPath));
        if (row.back)
            row.back->setText(line(QStringLiteral("Uv Back File: "), UvCoaterFlow::backFilePath(m_folder, row.sheet.id)));
        // The stylesheet paints a sheet green once its front file is there, red until then.
        const QVariant shown = row.button->property("downloaded");
        // An unset property is invalid, so the first pass sets it even when the value is false;
        // later passes restyle only on a change.
        if (!shown.isValid() || shown.toBool() != front) {
            row.button->setProperty("downloaded", front);
            // Qt matches property selectors when a widget is polished, so the new value shows only
            // after this pair of calls.
            row.button->style()->unpolish(row.button);
            row.button->style()->polish(row.button);
        }
    }
}
