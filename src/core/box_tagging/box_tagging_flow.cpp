#include "core/box_tagging/box_tagging_flow.h"

#include "core/api/kelvane/boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/base/station_exception.h"
#include "core/box_tagging/tag_sheet_rules.h"
#include "core/platform/all_answers.h"
#include "core/printing/pdf_creator.h"

#include <exception>
#include <vector>

namespace {

// One new sheet, bound to its type and read again when it has one.
QCoro::Task<TagsSheet> createSheet(VarrickApi &varrick, QString boxType)
{
    TagsSheet sheet = co_await varrick.createSheet(boxType);
    if (boxType.isEmpty())
        co_return sheet;
    QStringList ids;
    for (const Tag &tag : sheet.tags)
        ids << tag.tagId;
    co_await varrick.assignTagsToBoxType(ids, boxType);
    co_return co_await varrick.fetchSheet(sheet.id);
}

} // namespace

BoxTaggingFlow::BoxTaggingFlow(BoxesApi &boxesApi, VarrickApi &varrickApi)
    : m_boxesApi(boxesApi)
    , m_varrickApi(varrickApi)
{
}

const BaseNetworkApi &BoxTaggingFlow::boxesApi() const { return m_boxesApi; }
const BaseNetworkApi &BoxTaggingFlow::varrickApi() const { return m_varrickApi; }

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

QCoro::Task<QList<TagsSheet>> BoxTaggingFlow::createSheets(QString boxType, int count)
{
    std::vector<QCoro::Task<TagsSheet>> creations;
    creations.reserve(count);
    for (int i = 0; i < count; ++i)
        creations.push_back(createSheet(m_varrickApi, boxType));
    // The operator reads the failure of the first sheet that failed.
    co_return co_await allAnswers(std::move(creations));
}

QCoro::Task<QByteArray> BoxTaggingFlow::createTagSheetsDocument(QString boxType, int count)
{
    const QList<TagsSheet> sheets = co_await createSheets(boxType, count);
    const QList<PdfPageInfo> pages = TagSheetRules::documentPages(sheets, boxType);
    co_return co_await PdfCreator::createPdf(pages);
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
