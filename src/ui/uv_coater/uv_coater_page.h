#pragma once

#include "core/data/basket.h"
#include "core/data/press_sheet.h"
#include "core/workflow/uv_coater_flow.h"
#include "ui/shell/base_scaffold.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class ButtonList;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class StationPreferences;

/// The UV coating files of one press basket: its sheets, each green once its front file is in the
/// folder kept for the basket's substrate size and red until then. The files are downloaded into
/// that folder as soon as it is known, on opening or once the operator has chosen it; a file that
/// is there already is never written again. A file whose download failed says so, with the reason,
/// on its sheet's row; a tap on that row downloads the sheet's missing files again.
class UvCoaterPage : public BaseScaffold
{
    Q_OBJECT
public:
    UvCoaterPage(const PageContext &context, std::shared_ptr<UvCoaterFlow> flow, QNetworkAccessManager &previews,
                 StationPreferences &preferences, const Basket &basket, QWidget *parent = nullptr);

    const QList<PressSheet> &pressSheets() const { return m_sheets; }
    QString uvFolder() const { return m_folder; }
    /// One button per sheet, in job order.
    QList<QPushButton *> sheetButtons() const;
    /// Downloads started and not yet ended.
    int downloadsRunning() const { return m_downloadsRunning; }

private:
    struct SheetRow {
        PressSheet sheet;
        QPushButton *button = nullptr;
        QLabel *front = nullptr;
        /// Null for a sheet without a UV back file.
        QLabel *back = nullptr;
    };

    void load();
    void chooseFolder();
    void downloadFiles(const QList<UvCoaterFlow::UvFile> &files);
    /// A tap on a sheet: the files of it whose download failed, again.
    void retrySheet(const PressSheet &sheet);
    void downloaded(const UvCoaterFlow::Download &download);
    void showSheets();
    /// Colours and file lines from what is in the folder now.
    void refreshRows();

    std::shared_ptr<UvCoaterFlow> m_flow;
    QNetworkAccessManager &m_previews;
    StationPreferences &m_preferences;
    Basket m_basket;
    QList<PressSheet> m_sheets;
    QString m_folder;
    QList<SheetRow> m_rows;
    QLabel *m_folderLabel;
    ButtonList *m_list;
    int m_downloadsRunning = 0;
    /// Why the last download of a file failed, by its path in the folder, until it is tried again.
    QHash<QString, QString> m_failures;
};
