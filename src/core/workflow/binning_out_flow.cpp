/*
 * Tracks which boxes of a ship group have been scanned and then completes the bin-out on the
 * server. What findOtherBoxes leaves in m_otherBoxes decides the path of finish: with other boxes
 * present it adds them to the group and stops no binning, otherwise it stops the binning of each
 * item and reads the group again. m_stopped and m_finishFailed carry progress from one finish to
 * the next, so a repeated call takes up what is left.
 */
#include "core/workflow/binning_out_flow.h"

#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/data/transition.h"
#include "core/platform/all_answers.h"
#include "core/workflow/phantom_box_helper.h"

#include <algorithm>
#include <utility>
#include <vector>

BinningOutFlow::BinningOutFlow(ProductBoxesApi &productBoxesApi, ShipGroupsApi &shipGroupsApi, ShipGroup group)
    : m_productBoxesApi(productBoxesApi)
    , m_shipGroupsApi(shipGroupsApi)
    , m_group(std::move(group))
{
}

QString BinningOutFlow::title() const
{
    return QStringLiteral("Bin out: ") + m_group.barcode;
}

QString BinningOutFlow::scanButtonText() const
{
    return QStringLiteral("Scan boxes (%1 of %2)").arg(QString::number(m_scanned.size()), QString::number(m_group.items.size()));
}

// The code is reduced with phantomBoxId first, because scan stores the reduced ids; an item's full
// reference can therefore be passed.
bool BinningOutFlow::isScanned(const QString &code) const
{
    return m_scanned.contains(PhantomBoxHelper::phantomBoxId(code));
}

// Items that share a phantom id are all covered by one scan of it. A group without items counts as
// fully scanned.
bool BinningOutFlow::allScanned() const
{
    for (const ShipGroupItem &item : m_group.items)
        if (!isScanned(item.referenceId))
            return false;
    return true;
}

// The code is compared as it was read, without reducing it. If phantomBoxId gives P for the item
// P-1, scanning P matches, while scanning P-1 gives noMatch unless another item's id is P-1.
BinningOutFlow::Scan BinningOutFlow::scan(const QString &code)
{
    if (m_scanned.contains(code))
        return Scan::alreadyScanned;
    bool matched = false;
    for (const ShipGroupItem &item : std::as_const(m_group.items)) {
        const QString id = PhantomBoxHelper::phantomBoxId(item.referenceId);
        if (id == code) {
            m_scanned << id;
            matched = true;
        }
    }
    return matched ? Scan::matched : Scan::noMatch;
}

QCoro::Task<> BinningOutFlow::findOtherBoxes()
{
    QStringList items;
    QStringList prefixes;
    for (const ShipGroupItem &item : std::as_const(m_group.items)) {
        items << item.referenceId;
        const QString id = PhantomBoxHelper::phantomBoxId(item.referenceId);
        // A reference that phantomBoxId returns unchanged needs no search, and items sharing an id
        // need just one.
        if (id != item.referenceId && !prefixes.contains(id))
            prefixes << id;
    }
    // One search per phantom box, all at once; every answer counts, so a group holding two phantom
    // boxes keeps the other boxes of both.
    std::vector<QCoro::Task<QList<ProductBox>>> searches;
    for (const QString &prefix : std::as_const(prefixes)) {
        // The hyphen keeps longer ids out: the prefix "12-" finds 12-1 but not 123-1.
        const QueryMap query{{QStringLiteral("barcode-starts-with"), prefix + QLatin1Char('-')}};
        searches.push_back(m_productBoxesApi.searchProductBoxes(query));
    }
    const QList<QList<ProductBox>> answers = co_await allAnswers(std::move(searches));
    QList<ProductBox> others;
    QStringList seen;
    for (const QList<ProductBox> &answer : answers) {
        for (const ProductBox &box : answer) {
            // Boxes already in the group are no news, and one returned by two searches is kept
            // once.
            if (items.contains(box.barcode) || seen.contains(box.barcode))
                continue;
            seen << box.barcode;
            others << box;
        }
    }
    // Assigned after all answers are in, so a search that throws leaves the former list in place.
    m_otherBoxes = others;
}

// Turns an exception from finishOnce into a failed outcome holding the group as last known, so the
// caller has one place to look for errors.
QCoro::Task<OperationOutcome<ShipGroup>> BinningOutFlow::finish()
{
    std::optional<OperationOutcome<ShipGroup>> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await finishOnce();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!outcome)
        outcome = OperationOutcome<ShipGroup>::failed(m_group, failure);
    // Updated after finishOnce, which therefore still sees how the previous call ended.
    m_finishFailed = !outcome->isDone();
    co_return std::move(*outcome);
}

QCoro::Task<OperationOutcome<ShipGroup>> BinningOutFlow::finishOnce()
{
    using Outcome = OperationOutcome<ShipGroup>;
    if (!m_otherBoxes.isEmpty()) {
        // After a failure the update may have gone through with its answer lost. The fresh group
        // shows which boxes it already holds, and these are left out of the new request.
        if (m_finishFailed)
            m_group = co_await m_shipGroupsApi.fetchShipGroup(m_group.barcode);
        QStringList barcodes;
        for (const ProductBox &box : std::as_const(m_otherBoxes)) {
            const bool inGroup = std::any_of(m_group.items.cbegin(), m_group.items.cend(),
                                             [&box](const ShipGroupItem &item) { return item.referenceId == box.barcode; });
            if (!inGroup)
                barcodes << box.barcode;
        }
        // Nothing is left to add, so the group counts as done without an update request.
        if (barcodes.isEmpty())
            co_return Outcome::done(m_group);
        const QString unchanged;
        const std::optional<QStringList> added = barcodes;
        m_group = co_await m_shipGroupsApi.updateShipGroup(m_group.id, unchanged, unchanged, added);
        co_return Outcome::done(m_group);
    }
    std::vector<QCoro::Task<QString>> stops;
    for (const ShipGroupItem &item : std::as_const(m_group.items)) {
        // Boxes stopped by an earlier call are skipped. If 3 of 4 stops went through, the next
        // call handles just the fourth, reading it first.
        if (!m_stopped.contains(item.referenceId))
            stops.push_back(stopBinning(item.referenceId, m_finishFailed));
    }
    // Every stop runs to its end, so each box that went through is known before a failure is told.
    const Settled<QString> settled = co_await allSettled(std::move(stops));
    // Recorded before the failure is looked at, otherwise the next call would stop these boxes
    // again. The text below counts the stops of earlier calls too.
    for (const QString &barcode : settled.succeeded())
        m_stopped.insert(barcode);
    const QString stoppedText = QStringLiteral("Binning stopped for %1 of %2 boxes")
                                    .arg(QString::number(m_stopped.size()), QString::number(m_group.items.size()));
    if (settled.firstFailure) {
        // A plain failure is reported only while no box has been stopped in this or an earlier
        // call; after that the server has changed and the outcome is partly done.
        if (m_stopped.isEmpty())
            co_return Outcome::failed(m_group, settled.firstFailure);
        co_return Outcome::partlyDone(m_group, stoppedText, {}, settled.firstFailure);
    }
    std::optional<ShipGroup> reread;
    std::exception_ptr failure;
    try {
        reread = co_await m_shipGroupsApi.fetchShipGroup(m_group.barcode);
    } catch (...) {
        failure = std::current_exception();
    }
    // The stops went through, so a failed read is not reported as a full failure. As each item is
    // then in m_stopped, another finish has only this read left to do.
    if (!reread)
        co_return Outcome::partlyDone(m_group, stoppedText, QStringLiteral("the ship group could not be read again"),
                                      failure);
    m_group = std::move(*reread);
    co_return Outcome::done(m_group);
}

// Returns the barcode so that the caller can tell which stops succeeded. It is taken by value
// because the coroutine still needs it after suspending.
QCoro::Task<QString> BinningOutFlow::stopBinning(QString barcode, bool readFirst)
{
    if (readFirst) {
        const ProductBox box = co_await m_productBoxesApi.fetchProductBox(barcode);
        // An earlier stop whose answer was lost shows up here as done, and counts as a success
        // without a second request.
        if (box.workflowStatus(WorkflowAction::binning) == WorkflowStatus::done)
            co_return barcode;
    }
    const Transition transition{barcode, WorkflowAction::binning, TransitionEvent::stop, PaperSide::notSet};
    co_await m_productBoxesApi.requestTransition(transition);
    co_return barcode;
}
