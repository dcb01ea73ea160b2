/*
 * Sorts bins into aisles and label sheets, works out what a bin holds from the ship groups of its
 * order, and fetches a group's packing list. The static functions work on their arguments alone;
 * the coroutines fetch through the APIs and pass the answer on, so fetchAisles ends in
 * groupByAisle and fetchContents in contentsOf. Between calls the object keeps m_packingListStep,
 * which every packingList call runs through.
 */
#include "core/workflow/bins_flow.h"

#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/labels_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/workflow/ship_group_step.h"
#include "core/printing/pdf_creator.h"

BinsFlow::Aisles BinsFlow::groupByAisle(const QList<Bin> &bins)
{
    Aisles aisles;
    for (const Bin &bin : bins) {
        // Has to be tested before bins[...] below, which inserts a missing key: the other way
        // round every aisle would look known and names would stay empty.
        if (!aisles.bins.contains(bin.aisle))
            aisles.names << bin.aisle;
        aisles.bins[bin.aisle].append(bin);
    }
    return aisles;
}

QList<PdfPageInfo> BinsFlow::labelPages(const QList<Bin> &bins)
{
    const QStringList blankSheet(PdfCreator::kCellsPerPage, QStringLiteral("blank"));
    QList<PdfPageInfo> pages;
    QStringList cells = blankSheet;
    int written = 0;
    for (qsizetype i = 0; i < bins.size(); ++i) {
        cells[written++] = bins.at(i).name;
        // One test closes a sheet that is full and the last, partly filled one, so an exact
        // multiple leaves no extra blank sheet and an empty list gives no pages. With 30 cells, 31
        // bins make two sheets, the second with one name and 29 "blank".
        if (written == PdfCreator::kCellsPerPage || i == bins.size() - 1) {
            pages.append(PdfPageInfo{bins.at(i).aisle, cells, {}});
            cells = blankSheet;
            written = 0;
        }
    }
    return pages;
}

BinsFlow::Contents BinsFlow::contentsOf(const Bin &bin, const QList<ShipGroup> &orderGroups)
{
    Contents contents;
    // If two groups name this bin, the later one is kept. relatedBins follows the order of the
    // groups and may repeat a bin.
    for (const ShipGroup &group : orderGroups) {
        if (group.bin == bin.name)
            contents.group = group;
        else if (!group.bin.isEmpty())
            contents.relatedBins << group.bin;
    }
    contents.printable = isPrintable(contents.group);
    return contents;
}

bool BinsFlow::isPrintable(const ShipGroup &group)
{
    switch (group.workflowStatus(WorkflowAction::ship_boxing)) {
    case WorkflowStatus::is_ready_for:
    case WorkflowStatus::in_progress:
    case WorkflowStatus::done:
        return true;
    default:
        return false;
    }
}

BinsFlow::BinsFlow(BinsApi &binsApi, LabelsApi &labelsApi, ShipGroupsApi &shipGroupsApi)
    : m_binsApi(binsApi)
    , m_labelsApi(labelsApi)
    , m_shipGroupsApi(shipGroupsApi)
{
}

QCoro::Task<BinsFlow::Aisles> BinsFlow::fetchAisles()
{
    const QList<Bin> bins = co_await m_binsApi.searchAllBins();
    co_return groupByAisle(bins);
}

QCoro::Task<QByteArray> BinsFlow::labelsPdf(QList<Bin> bins)
{
    QList<PdfPageInfo> pages = labelPages(bins);
    co_return co_await PdfCreator::createPdf(std::move(pages));
}

QCoro::Task<BinsFlow::Contents> BinsFlow::fetchContents(Bin bin)
{
    const QueryMap query{{QStringLiteral("order"), QString::number(bin.order)}};
    const QList<ShipGroup> groups = co_await m_shipGroupsApi.findShipGroups(query);
    co_return contentsOf(bin, groups);
}

QCoro::Task<OperationOutcome<BinsFlow::PackingList>> BinsFlow::packingList(ShipGroup group)
{
    const ShipGroupStep step{WorkflowAction::ship_boxing, QStringLiteral("Ship boxing started"),
                             QStringLiteral("the packing list")};
    // The label is asked for with the barcode of the group the step hands back, not of the one
    // passed in. The callback holds `this`, so the flow must live until the task is done.
    co_return co_await m_packingListStep.run<QString>(m_shipGroupsApi, std::move(group), step,
                                                      [this](const ShipGroup &started) {
                                                          return m_labelsApi.fetchShipBoxLabel(started.barcode);
                                                      });
}
