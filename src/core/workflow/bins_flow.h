#pragma once

#include "core/data/bin.h"
#include "core/data/ship_group.h"
#include "core/printing/pdf_page_info.h"
#include "core/workflow/ship_group_step.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class BinsApi;
class LabelsApi;
class ShipGroupsApi;

/// The binning rack as the aisle, bins and bin pages show it, and the requests behind them.
class BinsFlow
{
public:
    /// Bins grouped by aisle, aisles in the order their first bin was met.
    struct Aisles {
        QStringList names;
        QHash<QString, QList<Bin>> bins;
    };
    static Aisles groupByAisle(const QList<Bin> &bins);
    /// Label sheets of 30 slots filled with the bins' names in order, the rest "blank"; each sheet
    /// headed by the aisle of its last bin.
    static QList<PdfPageInfo> labelPages(const QList<Bin> &bins);

    /// What a bin holds: the ship group whose bin it is (an empty group when none), the other bins
    /// used by the same order's groups, and whether its packing list can be printed.
    struct Contents {
        ShipGroup group;
        QStringList relatedBins;
        bool printable = false;
    };
    static Contents contentsOf(const Bin &bin, const QList<ShipGroup> &orderGroups);
    /// A packing list exists once ship boxing is ready, in progress or done.
    static bool isPrintable(const ShipGroup &group);

    /// Requests go out through these APIs, which outlive every request.
    BinsFlow(BinsApi &binsApi, LabelsApi &labelsApi, ShipGroupsApi &shipGroupsApi);

    /// Every bin of the site, page after page.
    QCoro::Task<Aisles> fetchAisles();
    /// The bins' label sheets as one PDF document, made off the UI thread.
    QCoro::Task<QByteArray> labelsPdf(QList<Bin> bins);
    QCoro::Task<Contents> fetchContents(Bin bin);
    /// The packing-list label (ZPL) of the group, its ship boxing started first when it is ready
    /// for it; tries again go on as `ShipGroupStepRun` (ship_group_step.h) has them.
    using PackingList = StartedAndFetched<QString>;
    QCoro::Task<OperationOutcome<PackingList>> packingList(ShipGroup group);

private:
    BinsApi &m_binsApi;
    LabelsApi &m_labelsApi;
    ShipGroupsApi &m_shipGroupsApi;
    ShipGroupStepRun m_packingListStep;
};
