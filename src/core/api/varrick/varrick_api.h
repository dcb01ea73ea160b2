#pragma once

#include "core/data/tag.h"
#include "core/data/tags_sheet.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <QStringList>
#include <qcoro/qcorotask.h>

/// The tag service: tags and sheets of tags.
class VarrickApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<Tag> fetchTag(QString tagId);
    QCoro::Task<TagsSheet> fetchSheet(qint64 id);
    /// A new sheet is always 30 tags in 10 rows of 3 columns; only its type is chosen.
    QCoro::Task<TagsSheet> createSheet(QString type);
    /// "pressSheetId" is sent only when it is not 0.
    QCoro::Task<QList<Tag>> assignTagsToBoxType(QStringList tagIds, QString boxTypeId, qint64 pressSheetId = 0);
};
