/*
 * Carries a set of product boxes through binning on the server and builds the texts the operator
 * reads meanwhile. start sends the start transitions through processAction, whose callback fills
 * m_started box by box, and then fetches the bin that checkBinCode compares scans with.
 * m_startFailed and m_startCompleted carry the outcome over to a later start or to revert, so a
 * box whose answer was lost is read from the server instead of being guessed at.
 */
#include "core/workflow/binning_in_flow.h"

#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/base/error_text.h"
#include "core/base/station_exception.h"
#include "core/data/transition.h"

#include <algorithm>

namespace {

QStringList barcodesOf(const QList<ProductBox> &boxes)
{
    QStringList codes;
    for (const ProductBox &box : boxes)
        codes << box.barcode;
    return codes;
}

} // namespace

QString BinningInFlow::boxCodes(const QList<ProductBox> &boxes)
{
    return barcodesOf(boxes).join(QLatin1Char(','));
}

QString BinningInFlow::binNames(const QList<ProductBox> &boxes)
{
    QStringList bins;
    for (const ProductBox &box : boxes)
        if (!bins.contains(box.bin))
            bins << box.bin;
    return bins.join(QLatin1Char(','));
}

// With the boxes of a completed start the barcodes come out last box first, because start replaces
// the list with the reversed one from processAction.
QString BinningInFlow::title(const QList<ProductBox> &boxes)
{
    return QStringLiteral("Bin In: ") + boxCodes(boxes) + QStringLiteral(" to ") + binNames(boxes);
}

QString BinningInFlow::instruction(const QList<ProductBox> &boxes)
{
    return QStringLiteral("Put box '") + boxCodes(boxes) + QStringLiteral("'\nto bin '") + binNames(boxes)
           + QStringLiteral("'\nand scan this bin barcode");
}

QString BinningInFlow::scanTitle(const QList<ProductBox> &boxes)
{
    return QStringLiteral("Scan bin '") + binNames(boxes) + QLatin1Char('\'');
}

bool BinningInFlow::isCodeOf(const Bin &bin, const QString &code)
{
    if (code == bin.name)
        return true;
    // toInt gives 0 for text that is no number, so without the flag any such text would match a
    // bin whose id is 0. The comparison is by value: "0042" matches id 42.
    bool isNumber = false;
    const int id = code.toInt(&isNumber);
    return isNumber && id == bin.id;
}

QCoro::Task<QList<ProductBox>> BinningInFlow::processAction(ProductBoxesApi &api, QList<ProductBox> boxes,
                                                            WorkflowStatus status, TransitionEvent event,
                                                            std::function<void(const ProductBox &)> answered)
{
    QList<ProductBox> result;
    for (ProductBox box : boxes) {
        // A box in another status sends no request and does not reach the callback, but it still
        // takes its place in the result.
        if (box.workflowStatus(WorkflowAction::binning) == status) {
            const Transition transition{box.barcode, WorkflowAction::binning, event, PaperSide::notSet};
            box = co_await api.requestTransition(transition);
            if (answered)
                answered(box);
        }
        result.prepend(box);
    }
    co_return result;
}

BinningInFlow::BinningInFlow(BinsApi &binsApi, ProductBoxesApi &productBoxesApi, QList<ProductBox> boxes)
    : m_binsApi(binsApi)
    , m_productBoxesApi(productBoxesApi)
    , m_boxes(std::move(boxes))
{
}

QCoro::Task<> BinningInFlow::start()
{
    // The bin is taken from the first box further down, so an empty list has to stop here.
    if (m_boxes.isEmpty())
        throw StationException(QStringLiteral("No product box to put into a bin"));
    // Example: A, B and C are ready and the request for B throws, leaving A in m_started. The next
    // call takes A from there and reads B and C again; if B turns out to be in progress, only C is
    // sent, and the boxes end up as C, B, A.
    if (!m_startCompleted) {
        // Work is done on a copy, so after a failure m_boxes still holds the statuses from before
        // the start, which revert relies on to pick the boxes it must read.
        QList<ProductBox> boxes = m_boxes;
        if (m_startFailed) {
            // The box whose start went unanswered may have started on the server: each box this
            // page has not heard of is read again, the started ones are as the server answered.
            for (ProductBox &box : boxes) {
                const auto started = std::find_if(m_started.cbegin(), m_started.cend(),
                                                  [&box](const ProductBox &s) { return s.barcode == box.barcode; });
                // An if, not a conditional expression: this compiler mishandles a co_await inside one.
                if (started != m_started.cend())
                    box = *started;
                else
                    box = co_await m_productBoxesApi.fetchProductBox(box.barcode);
            }
        }
        std::function<void(const ProductBox &)> started = [this](const ProductBox &box) { m_started.append(box); };
        try {
            m_boxes = co_await processAction(m_productBoxesApi, boxes, WorkflowStatus::is_ready_for,
                                             TransitionEvent::start, std::move(started));
        } catch (...) {
            m_startFailed = true;
            throw;
        }
        // Set before the bin is fetched, so if that fetch throws, the next call goes straight to
        // it.
        m_startCompleted = true;
    }
    m_targetBin = co_await m_binsApi.fetchBin(m_boxes.first().bin);
}

BinningInFlow::BinScan BinningInFlow::checkBinCode(const QString &code) const
{
    // Callers check isStarted first: the optional is dereferenced below, and release builds drop
    // the assertion.
    Q_ASSERT(m_targetBin);
    return isCodeOf(*m_targetBin, code) ? BinScan::accepted : BinScan::wrongBin;
}

QCoro::Task<QStringList> BinningInFlow::revert()
{
    QList<ProductBox> boxes = m_startCompleted ? m_boxes : m_started;
    QStringList failures;
    if (!m_startCompleted && m_startFailed) {
        // A start that got no answer may have gone through: each box that was ready and that this
        // page has not heard of is read, and aborted when the server shows it started.
        for (const ProductBox &box : std::as_const(m_boxes)) {
            // A box in m_started is already in the list to abort; reading it as well would add it
            // twice and send a second abort.
            const bool heard = std::any_of(m_started.cbegin(), m_started.cend(),
                                           [&box](const ProductBox &s) { return s.barcode == box.barcode; });
            if (heard || box.workflowStatus(WorkflowAction::binning) != WorkflowStatus::is_ready_for)
                continue;
            try {
                const ProductBox now = co_await m_productBoxesApi.fetchProductBox(box.barcode);
                boxes.append(now);
            } catch (...) {
                // A box that could not be read gets no abort, since its status is unknown; its
                // error text tells the caller so.
                failures << errorText(std::current_exception());
            }
        }
    }
    for (const ProductBox &box : std::as_const(boxes)) {
        // This also drops the boxes just read that the server shows as not started.
        if (box.workflowStatus(WorkflowAction::binning) != WorkflowStatus::in_progress)
            continue;
        try {
            const Transition transition{box.barcode, WorkflowAction::binning, TransitionEvent::abort, PaperSide::notSet};
            co_await m_productBoxesApi.requestTransition(transition);
        } catch (...) {
            failures << errorText(std::current_exception());
        }
    }
    co_return failures;
}
