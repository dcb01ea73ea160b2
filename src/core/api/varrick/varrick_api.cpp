/*
 * Reads tags and sheets from the tag service, creates sheets and binds tags to a box type. The
 * methods share one path: build a location-specific address, send it with the Wexley authorization
 * headers, expect status 200, then parse the answer into records. The context text is made before
 * the request because both the status check and the parser report with it.
 */
#include "core/api/varrick/varrick_api.h"

#include "core/network/rest_client.h"

namespace {
// The three values depend on each other: 10 rows times 3 columns give the 30 tags, so changing one
// means changing another with it.
constexpr int kTagsPerSheet = 30;
constexpr int kSheetRows = 10;
constexpr int kSheetColumns = 3;
} // namespace

QCoro::Task<Tag> VarrickApi::fetchTag(QString tagId)
{
    const QString context = QStringLiteral("Cannot fetch tag ") + tagId;
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/v1/") + segment(location()) + QStringLiteral("/getTagInfo/") + segment(tagId)),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<Tag>(response, context);
}

QCoro::Task<TagsSheet> VarrickApi::fetchSheet(qint64 id)
{
    const QString context = QStringLiteral("Cannot fetch sheet ") + QString::number(id);
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/v1/") + segment(location()) + QStringLiteral("/PressSheet/") + segment(id)),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<TagsSheet>(response, context);
}

QCoro::Task<TagsSheet> VarrickApi::createSheet(QString type)
{
    const QString context = QStringLiteral("Cannot create sheet");
    const ordered_json body{
        {"tagQty", kTagsPerSheet}, {"type", toJsonText(type)}, {"rows", kSheetRows}, {"columns", kSheetColumns}};
    const HttpResponse response = co_await restClient().post(
        endpoint(QStringLiteral("/api/v1/") + segment(location()) + QStringLiteral("/CreateSheet")), bodyText(body),
        createWexleyAuthNetworkHeaders());
    // A created sheet is answered with 200, like the reads, and not with 201.
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<TagsSheet>(response, context);
}

QCoro::Task<QList<Tag>> VarrickApi::assignTagsToBoxType(QStringList tagIds, QString boxTypeId, qint64 pressSheetId)
{
    // Starts as an explicit array so that an empty tagIds is sent as []; a default-constructed
    // JSON value would be sent as null.
    ordered_json ids = ordered_json::array();
    for (const QString &id : tagIds)
        ids.push_back(toJsonText(id));
    ordered_json body{{"tagIds", ids}, {"boxTypeId", toJsonText(boxTypeId)}};
    if (pressSheetId != 0)
        body["pressSheetId"] = pressSheetId;

    const QString context = QStringLiteral("Cannot assign box to tags");
    // The service's route ends with a slash.
    const HttpResponse response = co_await restClient().post(
        endpoint(QStringLiteral("/api/v1/") + segment(location()) + QStringLiteral("/assignBoxType/")), bodyText(body),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    // The answer is a list of tags here, not a single record as in the other methods.
    co_return co_await parseListAnswer<Tag>(response, context);
}
