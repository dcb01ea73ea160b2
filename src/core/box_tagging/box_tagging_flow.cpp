#include "core/box_tagging/box_tagging_flow.h"

#include "core/api/kelvane/boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/box_tagging/tag_sheet_rules.h"
#include "core/printing/pdf_creator.h"

#include <exception>
#include <optional>
#include <vector>

namespace {

/// One sheet's try: the sheet once the service made it, and once it is bound to its type and read
/// again (ready to print), or why it is not.
struct SheetTry {
    std::optional<TagsSheet> made;
    std::optional<TagsSheet> ready;
    std::exception_ptr failure;
};

// A new sheet (or `made`, one an earlier try made), bound to its type and read again when it has
// one. Never throws: a failure is in the try, with the sheet when it was made.
QCoro::Task<SheetTry> trySheet(VarrickApi &varrick, QString boxType, std::optional<TagsSheet> made)
{
    SheetTry sheet{std::move(made), std::nullopt, nullptr};
    try {
        if (!sheet.made)
            sheet.made = co_await varrick.createSheet(boxType);
        if (boxType.isEmpty()) {
            sheet.ready = sheet.made;
            co_return sheet;
        }
        QStringList ids;
        for (const Tag &tag : std::as_const(sheet.made->tags))
            ids << tag.tagId;
        co_await varrick.assignTagsToBoxType(ids, boxType);
        sheet.ready = co_await varrick.fetchSheet(sheet.made->id);
    } catch (...) {
        sheet.failure = std::current_exception();
    }
    co_return sheet;
}

} // namespace

BoxTaggingFlow::BoxTaggingFlow(BoxesApi &boxesApi, VarrickApi &varrickApi, KeptTagSheets &kept)
    : m_boxesApi(boxesApi)
    , m_varrickApi(varrickApi)
    , m_kept(kept)
{
}

QCoro::Task<QList<Box>> BoxTaggingFlow::fetchEnabledBoxes()
{
    const QList<Box> boxes = co_await m_boxesApi.fetchBoxes();
    co_return TagSheetRules::enabledBoxes(boxes);
}

QCoro::Task<QString> BoxTaggingFlow::resolveBoxType(QString code, QList<Box> boxTypes)
{
    if (TagSheetRules::typeNames(boxTypes).contains(code))
        co_return code;
    const std::optional<qint64> sheetId = TagSheetRules::sheetIdOfCode(code);
    if (!sheetId)
        co_return QString();
    try {
        const TagsSheet sheet = co_await m_varrickApi.fetchSheet(*sheetId);
        co_return TagSheetRules::typeOfSheet(sheet, boxTypes);
    } catch (const std::exception &) {
        // Not a sheet the service knows: the operator picks the type instead.
        co_return QString();
    }
}

QCoro::Task<OperationOutcome<QList<TagsSheet>>> BoxTaggingFlow::createSheets(QString boxType, int count)
{
    using Outcome = OperationOutcome<QList<TagsSheet>>;
    QList<TagsSheet> sheets = m_kept.unprinted.take(boxType);
    const QList<TagsSheet> unbound = m_kept.unbound.take(boxType);
    std::vector<QCoro::Task<SheetTry>> tries;
    for (const TagsSheet &sheet : unbound)
        tries.push_back(trySheet(m_varrickApi, boxType, sheet));
    for (qsizetype i = sheets.size() + unbound.size(); i < count; ++i)
        tries.push_back(trySheet(m_varrickApi, boxType, std::nullopt));
    // All run at once; the operator reads the failure of the first sheet that failed.
    QList<TagsSheet> notBound;
    std::exception_ptr firstFailure;
    for (auto &running : tries) {
        const SheetTry sheet = co_await std::move(running);
        if (sheet.ready)
            sheets << *sheet.ready;
        else if (sheet.made)
            notBound << *sheet.made;
        if (sheet.failure && !firstFailure)
            firstFailure = sheet.failure;
    }
    if (!firstFailure)
        co_return Outcome::done(std::move(sheets));
    const qsizetype made = sheets.size() + notBound.size();
    if (made == 0)
        co_return Outcome::failed({}, firstFailure);
    m_kept.unprinted.insert(boxType, sheets);
    m_kept.unbound.insert(boxType, notBound);
    co_return Outcome::partlyDone(sheets,
                                  QStringLiteral("%1 of %2 tag sheets made, kept for the next try")
                                      .arg(QString::number(made), QString::number(qMax<qsizetype>(count, made))),
                                  {}, firstFailure);
}

QCoro::Task<OperationOutcome<QByteArray>> BoxTaggingFlow::createTagSheetsDocument(QString boxType, int count)
{
    const OperationOutcome<QList<TagsSheet>> made = co_await createSheets(boxType, count);
    if (!made.isDone())
        co_return made.with(QByteArray());
    const QList<PdfPageInfo> pages = TagSheetRules::documentPages(made.record, boxType);
    std::optional<QByteArray> pdf;
    std::exception_ptr failure;
    try {
        pdf = co_await PdfCreator::createPdf(pages);
    } catch (...) {
        failure = std::current_exception();
    }
    if (pdf)
        co_return OperationOutcome<QByteArray>::done(std::move(*pdf));
    // Not printed: the next try draws them again rather than making new ones.
    m_kept.unprinted.insert(boxType, made.record);
    co_return OperationOutcome<QByteArray>::failed({}, failure);
}

QCoro::Task<TagsSheet> BoxTaggingFlow::fetchScannedSheet(QString code)
{
    const std::optional<qint64> sheetId = TagSheetRules::sheetIdOfCode(code);
    if (!sheetId)
        throw StationException(QStringLiteral("%1 is not a tag sheet code").arg(code));
    co_return co_await m_varrickApi.fetchSheet(*sheetId);
}

QCoro::Task<> BoxTaggingFlow::assignFullSheet(QString boxType, int sheetId)
{
    // No ids: the sheet id stands for all of its tags.
    const QStringList noTagIds;
    co_await m_varrickApi.assignTagsToBoxType(noTagIds, boxType, sheetId);
}

QCoro::Task<TagsSheet> BoxTaggingFlow::assignTags(QStringList tagIds, QString boxType, int sheetId)
{
    co_await m_varrickApi.assignTagsToBoxType(tagIds, boxType);
    co_return co_await m_varrickApi.fetchSheet(sheetId);
}
