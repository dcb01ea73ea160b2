#pragma once

#include "core/base/operation_outcome.h"
#include "core/box_tagging/kept_tag_sheets.h"
#include "core/data/box.h"
#include "core/data/tags_sheet.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class BoxesApi;
class VarrickApi;

/// The requests behind the box-tagging pages: box types, new tag sheets and their document, binding
/// tags to a box type. Failures are thrown as the services raised them, except making tag sheets,
/// which answers how it ended and keeps what a later try can use.
class BoxTaggingFlow
{
public:
    /// Requests go out through these APIs, which outlive every request; `kept` holds the sheets of
    /// failed tries for the session and outlives the flow.
    BoxTaggingFlow(BoxesApi &boxesApi, VarrickApi &varrickApi, KeptTagSheets &kept);

    /// The box types the station offers.
    QCoro::Task<QList<Box>> fetchEnabledBoxes();
    /// The box type a scanned code stands for: a type of `boxTypes` by name, else the type of the
    /// sheet with that id (see TagSheetRules::typeOfSheet); "" when neither leads to a known type,
    /// also when the sheet cannot be read.
    QCoro::Task<QString> resolveBoxType(QString code, QList<Box> boxTypes);
    /// `count` sheets of `boxType`: those an earlier try made but did not print, then new ones, all
    /// requested at once, in the order they were requested; each is bound to `boxType` (unless that
    /// is "") and read again so that its tags carry the type. When one fails, the sheets made (also
    /// those not bound yet) are kept for the next try instead of being left unused: partly done,
    /// saying how many.
    QCoro::Task<OperationOutcome<QList<TagsSheet>>> createSheets(QString boxType, int count);
    /// The PDF of `count` sheets of `boxType` (see createSheets), one page per sheet, drawn off the
    /// UI thread; its sheets count as printed once it is made.
    QCoro::Task<OperationOutcome<QByteArray>> createTagSheetsDocument(QString boxType, int count);
    /// The sheet of a scanned code; a code that is no sheet id fails with the operator's text.
    QCoro::Task<TagsSheet> fetchScannedSheet(QString code);
    /// Binds every tag of the sheet to `boxType`.
    QCoro::Task<> assignFullSheet(QString boxType, int sheetId);
    /// Binds the tags to `boxType` and answers their sheet as it is now.
    QCoro::Task<TagsSheet> assignTags(QStringList tagIds, QString boxType, int sheetId);

private:
    BoxesApi &m_boxesApi;
    VarrickApi &m_varrickApi;
    KeptTagSheets &m_kept;
};
