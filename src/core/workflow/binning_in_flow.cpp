#include "core/workflow/binning_in_flow.h"

#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/base/error_text.h"
#include "core/base/station_exception.h"
#include "core/data/transition.h"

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

const BaseNetworkApi &BinningInFlow::productBoxesApi() const
{
    return m_productBoxesApi;
}

QCoro::Task<> BinningInFlow::start()
{
    if (m_boxes.isEmpty())
        throw StationException(QStringLiteral("No product box to put into a bin"));
    std::function<void(const ProductBox &)> started = [this](const ProductBox &box) { m_started.append(box); };
    m_boxes = co_await processAction(m_productBoxesApi, m_boxes, WorkflowStatus::is_ready_for,
                                     TransitionEvent::start, std::move(started));
    m_startCompleted = true;
    m_targetBin = co_await m_binsApi.fetchBin(m_boxes.first().bin);
}

BinningInFlow::BinScan BinningInFlow::checkBinCode(const QString &code) const
{
    if (!m_targetBin)
        return BinScan::binUnknown;
    return isCodeOf(*m_targetBin, code) ? BinScan::accepted : BinScan::wrongBin;
}

QCoro::Task<QStringList> BinningInFlow::revert()
{
    const QList<ProductBox> boxes = m_startCompleted ? m_boxes : m_started;
    QStringList failures;
    for (const ProductBox &box : boxes) {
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
