#pragma once

#include "core/data/box.h"
#include "core/data/tags_sheet.h"
#include "core/printing/pdf_page_info.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// What the box-tagging pages decide without asking a service: which box types count, which tags of
/// a sheet are free, what a tag sheet document holds, and the texts the operator reads.
class TagSheetRules
{
public:
    /// Sheets per print job: from 1 to 100, 4 unless the operator changes it.
    static constexpr int kMinSheets = 1;
    static constexpr int kMaxSheets = 100;
    static constexpr int kDefaultSheets = 4;
    /// Every new sheet of the tag service holds this many tags.
    static constexpr int kTagsPerSheet = 30;

    /// The boxes the station offers, in the service's order.
    static QList<Box> enabledBoxes(const QList<Box> &boxes);
    /// The `Type` of each box, in list order.
    static QStringList typeNames(const QList<Box> &boxes);
    /// The box type a sheet stands for: its first tag with a box type, when that type is one of
    /// `boxes`; "" otherwise.
    static QString typeOfSheet(const TagsSheet &sheet, const QList<Box> &boxes);
    /// A scanned code as a sheet id: a decimal number, nothing for any other code.
    static std::optional<qint64> sheetIdOfCode(const QString &code);

    /// The tags not yet bound to a box type, in sheet order.
    static QList<Tag> freeTags(const TagsSheet &sheet);
    /// The choices of the tags quantity drop-down: 1 to the number of free tags.
    static QList<int> quantities(const TagsSheet &sheet);
    /// The ids of the first `quantity` free tags, in sheet order.
    static QStringList firstFreeTagIds(const TagsSheet &sheet, int quantity);
    /// Whether some tag of the sheet has no box type yet.
    static bool hasFreeTags(const TagsSheet &sheet);

    /// What the assign page shows for a sheet.
    struct AssignPageView {
        bool quantityRow = false;
        bool assignButtons = false;
        bool filledSheetButton = false;
    };
    static AssignPageView assignPageView(const TagsSheet &sheet);

    /// One page per sheet in the given order: the sheet's id as its code, one cell per tag captioned
    /// with `boxType` (an empty type leaves every cell captioned by its tag code).
    static QList<PdfPageInfo> documentPages(const QList<TagsSheet> &sheets, const QString &boxType);

    /// How a tag cell of the assign grid is coloured: bound (grey) wins over selected (green).
    enum class CellState { bound, selected, free };
    static CellState cellState(const Tag &tag, const QStringList &selection);
    /// Adds the tag to the selection, or takes it out when it is there.
    static void toggle(QStringList &selection, const QString &tagId);

    static QString printButtonText(int sheets);
    static QString assignQuantityText(const QString &boxType, int quantity);
    static QString assignFullSheetText(const QString &boxType, int sheetId);
    static QString fullSheetAssignedText(const QString &boxType, int sheetId);
    static QString tagsAssignedText(const QString &boxType, const QStringList &tagIds);
    static QString cellText(const Tag &tag);
    static QString tagInfoText(const Tag &tag);
};
