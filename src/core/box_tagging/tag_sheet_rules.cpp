/*
 * Stateless decisions over boxes, tags and sheets: filtering, reading a scanned code as a sheet
 * id, building page data for the PDF and wording the texts. A tag counts as free throughout when
 * its box type is empty. freeTags feeds both quantities and firstFreeTagIds, so a quantity offered
 * to the operator can be met with that many ids from the same sheet.
 */
#include "core/box_tagging/tag_sheet_rules.h"

#include <algorithm>
#include <iterator>

QList<Box> TagSheetRules::enabledBoxes(const QList<Box> &boxes)
{
    QList<Box> enabled;
    std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(enabled), [](const Box &box) { return box.enable; });
    return enabled;
}

QStringList TagSheetRules::typeNames(const QList<Box> &boxes)
{
    QStringList names;
    for (const Box &box : boxes)
        names << box.type;
    return names;
}

QString TagSheetRules::typeOfSheet(const TagsSheet &sheet, const QList<Box> &boxes)
{
    // The first bound tag decides alone. If its type is not in `boxes`, the answer is "" even when
    // a later tag carries a known type.
    const auto bound = std::find_if(sheet.tags.begin(), sheet.tags.end(),
                                    [](const Tag &tag) { return !tag.boxType.isEmpty(); });
    if (bound == sheet.tags.end() || !typeNames(boxes).contains(bound->boxType))
        return {};
    return bound->boxType;
}

std::optional<qint64> TagSheetRules::sheetIdOfCode(const QString &code)
{
    // Checked apart from toLongLong, which would also accept a sign or surrounding blanks such as
    // "+12" or " 12".
    const bool digitsOnly =
        !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const qint64 id = code.toLongLong(&ok);
    // `ok` is still needed for codes made of digits only: a number above the qint64 range fails
    // there.
    if (!digitsOnly || !ok)
        return std::nullopt;
    return id;
}

QList<Tag> TagSheetRules::freeTags(const TagsSheet &sheet)
{
    QList<Tag> free;
    std::copy_if(sheet.tags.begin(), sheet.tags.end(), std::back_inserter(free),
                 [](const Tag &tag) { return tag.boxType.isEmpty(); });
    return free;
}

QList<int> TagSheetRules::quantities(const TagsSheet &sheet)
{
    QList<int> choices;
    // Three free tags give 1, 2, 3; a sheet without free tags gives an empty list.
    const qsizetype free = freeTags(sheet).size();
    for (int quantity = 1; quantity <= free; ++quantity)
        choices << quantity;
    return choices;
}

QStringList TagSheetRules::firstFreeTagIds(const TagsSheet &sheet, int quantity)
{
    QStringList ids;
    for (const Tag &tag : freeTags(sheet)) {
        // Tested before adding, so a quantity of 0 or less gives no ids; one above the number of
        // free tags gives them all.
        if (ids.size() >= quantity)
            break;
        ids << tag.tagId;
    }
    return ids;
}

bool TagSheetRules::hasFreeTags(const TagsSheet &sheet)
{
    return std::any_of(sheet.tags.begin(), sheet.tags.end(), [](const Tag &tag) { return tag.boxType.isEmpty(); });
}

TagSheetRules::AssignPageView TagSheetRules::assignPageView(const TagsSheet &sheet)
{
    const bool free = hasFreeTags(sheet);
    // A sheet id of 0 counts as no sheet and turns both buttons off; otherwise exactly one of them
    // is on. The quantity row depends on the free tags alone.
    const bool known = sheet.id != 0;
    return {free, known && free, known && !free};
}

QList<PdfPageInfo> TagSheetRules::documentPages(const QList<TagsSheet> &sheets, const QString &boxType)
{
    QList<PdfPageInfo> pages;
    for (const TagsSheet &sheet : sheets) {
        PdfPageInfo page;
        page.pageCode = QString::number(sheet.id);
        for (const Tag &tag : sheet.tags) {
            // Codes and labels grow together, so the same index in both lists belongs to one tag.
            page.codes << tag.tagId;
            page.labels << boxType;
        }
        pages << page;
    }
    return pages;
}

TagSheetRules::CellState TagSheetRules::cellState(const Tag &tag, const QStringList &selection)
{
    // Tested first so that a tag still in the selection after it was bound shows as bound.
    if (!tag.boxType.isEmpty())
        return CellState::bound;
    return selection.contains(tag.tagId) ? CellState::selected : CellState::free;
}

void TagSheetRules::toggle(QStringList &selection, const QString &tagId)
{
    // removeOne answers false when the id was not selected, and only then is it added, so toggling
    // never puts an id in twice.
    if (!selection.removeOne(tagId))
        selection << tagId;
}

QString TagSheetRules::printButtonText(int sheets)
{
    // With 30 tags per sheet, 4 sheets read "Print 120 tags".
    return QStringLiteral("Print %1 tags").arg(sheets * kTagsPerSheet);
}

QString TagSheetRules::assignQuantityText(const QString &boxType, int quantity)
{
    // Both values go into one arg call, so a "%2" inside the box type is not taken for a
    // placeholder.
    return QStringLiteral("Assign Box '%1'\nTo '%2' Tag(s)").arg(boxType, QString::number(quantity));
}

QString TagSheetRules::assignFullSheetText(const QString &boxType, int sheetId)
{
    return QStringLiteral("Assign Box '%1'\nTo Full Sheet '%2'").arg(boxType, QString::number(sheetId));
}

QString TagSheetRules::fullSheetAssignedText(const QString &boxType, int sheetId)
{
    return QStringLiteral("Successful assign %1 to full sheet %2").arg(boxType, QString::number(sheetId));
}

QString TagSheetRules::tagsAssignedText(const QString &boxType, const QStringList &tagIds)
{
    return QStringLiteral("Successful assign %1 to tags [%2]").arg(boxType, tagIds.join(QStringLiteral(", ")));
}

QString TagSheetRules::cellText(const Tag &tag)
{
    return tag.tagId + QLatin1Char('\n') + tag.boxType;
}

QString TagSheetRules::tagInfoText(const Tag &tag)
{
    return QStringLiteral("Tag %1, box type: %2").arg(tag.tagId, tag.boxType);
}
