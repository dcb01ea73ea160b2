#pragma once

#include "core/data/bin.h"
#include "core/data/product_box.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class BinsApi;
class ProductBoxesApi;

/// The bin-in page's work: the binning of its product boxes started, the bin they go to, the check
/// of the bin code the operator scans, and the revert when the operator gives up.
class BinningInFlow
{
public:
    /// What a scanned bin code means for the boxes.
    enum class BinScan { accepted, wrongBin };

    /// The boxes' barcodes in list order, joined by ",".
    static QString boxCodes(const QList<ProductBox> &boxes);
    /// The boxes' bins, each once in order of first appearance, joined by ",".
    static QString binNames(const QList<ProductBox> &boxes);
    static QString title(const QList<ProductBox> &boxes);
    static QString instruction(const QList<ProductBox> &boxes);
    static QString scanTitle(const QList<ProductBox> &boxes);
    /// A bin's code is its name, or its id as a whole number.
    static bool isCodeOf(const Bin &bin, const QString &code);

    /// Applies `event` to the binning of every box whose binning status is `status`, strictly one
    /// box after the other from the front; the others stay as they are. The result holds the boxes
    /// in reverse order, each as the server answered. `answered` hears of each box the server
    /// answered for as soon as it does, so a failure part-way leaves known which boxes moved.
    static QCoro::Task<QList<ProductBox>> processAction(ProductBoxesApi &api, QList<ProductBox> boxes,
                                                        WorkflowStatus status, TransitionEvent event,
                                                        std::function<void(const ProductBox &)> answered = {});

    /// Requests go out through these APIs, which outlive every request.
    BinningInFlow(BinsApi &binsApi, ProductBoxesApi &productBoxesApi, QList<ProductBox> boxes);
    const QList<ProductBox> &boxes() const { return m_boxes; }
    const std::optional<Bin> &targetBin() const { return m_targetBin; }

    /// Starts the binning of every box ready for it; the boxes become the server's answers (in
    /// reverse order) and the target bin is the bin of the first of them. Called again after a
    /// failure, it does only what is left: boxes it started are not started again, the others are
    /// read again first (an unanswered start may have gone through), and once every start is done
    /// only the bin is fetched.
    QCoro::Task<> start();
    /// Every start is done and the bin is known: the bin code can be checked.
    bool isStarted() const { return m_targetBin.has_value(); }
    /// Once started: whether the code is the target bin's.
    BinScan checkBinCode(const QString &code) const;
    /// Aborts the binning of the boxes it is in progress for: after a completed start, every box of
    /// the page; after a start that failed part-way, the boxes this page started, also one whose
    /// start got no answer but went through (the boxes not heard of are read first). An abort
    /// that fails does not stop the others; the texts of the failures are returned.
    QCoro::Task<QStringList> revert();

private:
    BinsApi &m_binsApi;
    ProductBoxesApi &m_productBoxesApi;
    QList<ProductBox> m_boxes;
    QList<ProductBox> m_started;
    bool m_startCompleted = false;
    bool m_startFailed = false;
    std::optional<Bin> m_targetBin;
};
