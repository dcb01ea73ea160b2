#pragma once

#include "core/base/operation_outcome.h"
#include "core/data/product_box.h"
#include "core/data/ship_group.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class ProductBoxesApi;
class ShipGroupsApi;

/// The bin-out page's work: the ship group's boxes taken out of its bin one scan at a time, then
/// the group moved on. A phantom box's code (the part before its "-") stands for all its boxes.
class BinningOutFlow
{
public:
    /// What one scanned code did.
    enum class Scan { alreadyScanned, matched, noMatch };

    /// Requests go out through these APIs, which outlive every request.
    BinningOutFlow(ProductBoxesApi &productBoxesApi, ShipGroupsApi &shipGroupsApi, ShipGroup group);

    const ShipGroup &group() const { return m_group; }
    /// Boxes of the group's phantom boxes that are not among its items.
    const QList<ProductBox> &otherBoxes() const { return m_otherBoxes; }
    const QStringList &scanned() const { return m_scanned; }

    QString title() const;
    QString scanButtonText() const;
    /// Whether the scanned list holds the phantom id of `code` (an item's reference id, a box's barcode).
    bool isScanned(const QString &code) const;
    bool allScanned() const;

    /// Marks every item whose phantom id is `code`.
    Scan scan(const QString &code);

    /// Finds the other boxes: the boxes of each phantom prefix among the items that are not items
    /// themselves, each once, in item order.
    QCoro::Task<> findOtherBoxes();
    /// Moves the group on once every item is scanned: with other boxes, they are added to the group;
    /// without, the binning of every item's box is stopped. The group as the server then holds it.
    /// Called again after a failure, it finishes what is left: boxes whose stop went through are not
    /// stopped again, and what an unanswered request may have done is read from the server first (a
    /// box already stopped, boxes already in the group). Once some boxes were stopped and others
    /// not, it is partly done and says how many.
    QCoro::Task<OperationOutcome<ShipGroup>> finish();

private:
    ProductBoxesApi &m_productBoxesApi;
    ShipGroupsApi &m_shipGroupsApi;
    ShipGroup m_group;
    QList<ProductBox> m_otherBoxes;
    QStringList m_scanned;
    /// Boxes whose binning this page has stopped.
    QSet<QString> m_stopped;
    /// A finish failed before: the server may have done more than its answers said.
    bool m_finishFailed = false;

    /// As `finish`, except that a request failing before anything went through may be thrown.
    QCoro::Task<OperationOutcome<ShipGroup>> finishOnce();
    /// Stops the binning of one box (its barcode once done); with `readFirst`, not when the server
    /// already shows it done.
    QCoro::Task<QString> stopBinning(QString barcode, bool readFirst);
};
