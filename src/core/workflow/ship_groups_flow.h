#pragma once

#include "core/data/bin.h"
#include "core/data/ship_group.h"
#include "core/data/tag.h"
#include "core/network/url_builder.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

class BinsApi;
class ShipGroupsApi;
class VarrickApi;

/// The ship-group list and the ship-box update page: which groups are listed and found by a search,
/// how a group is shown, and the requests behind both pages.
class ShipGroupsFlow
{
public:
    /// Groups per page of the bins-only list.
    static constexpr int kBinsPageSize = 100;
    /// The list's query: with `binsOnly` one page of the groups waiting in bins for ship boxing,
    /// otherwise every open group by shipping date.
    static QueryMap listQuery(bool binsOnly, int page = 1);
    /// The groups worth listing (with items; with a bin when `binsOnly`), earliest expiry first.
    static QList<ShipGroup> listed(QList<ShipGroup> groups, bool binsOnly);
    /// A group is found by its bin; only a group without a bin is found by its ship-box barcode.
    static bool matchesSearch(const ShipGroup &group, const QString &text);
    static QList<ShipGroup> search(const QList<ShipGroup> &groups, const QString &text);
    /// The row's first line: the bin, else the ship-box barcode, and the number of items.
    static QString rowTitle(const ShipGroup &group);
    static bool isExpired(const QDateTime &expiry, const QDateTime &now);
    /// The shortest decimal form that reads back as `weight`, always with a fractional part.
    static QString weightText(double weight);

    /// Requests go out through these APIs, which outlive every request.
    ShipGroupsFlow(BinsApi &binsApi, ShipGroupsApi &shipGroupsApi, VarrickApi &varrickApi);

    QCoro::Task<QList<ShipGroup>> fetchShipGroups(bool binsOnly);
    QCoro::Task<Bin> fetchBin(QString name);
    QCoro::Task<ShipGroup> fetchShipGroup(QString barcode);
    QCoro::Task<Tag> fetchTag(QString code);
    /// The three changes of the update page. After a change that got no answer, each first reads
    /// the group again and sends only what the server does not hold yet, so a repeat is never sent
    /// (a server may refuse it, or take it twice).
    QCoro::Task<ShipGroup> updateWeight(ShipGroup group, double weight);
    /// The group's ship box becomes the tagged box, of the tag's box type.
    QCoro::Task<ShipGroup> changeBox(ShipGroup group, Tag tag);
    QCoro::Task<ShipGroup> addProductBox(ShipGroup group, QString barcode);
    /// The group for the page's opener when it leaves: `shown` while every update was answered;
    /// after one that got no answer (it may have gone through, and a new box changes the group's code), the
    /// group read again by its id, or `shown` when that cannot be read either. Never fails.
    QCoro::Task<ShipGroup> groupToLeaveWith(ShipGroup shown);
    /// Whether the last update got no answer: the group shown may not be the server's any more.
    bool lastUpdateUnanswered() const { return m_lastUpdateUnanswered; }

private:
    /// The update's answer; remembers whether it failed.
    QCoro::Task<ShipGroup> tracked(QCoro::Task<ShipGroup> update);

    BinsApi &m_binsApi;
    ShipGroupsApi &m_shipGroupsApi;
    VarrickApi &m_varrickApi;
    /// The last change failed without an answer: the server may have made it.
    bool m_lastUpdateUnanswered = false;

    QCoro::Task<ShipGroup> sent(QCoro::Task<ShipGroup> update);
    /// `group` as the server holds it now when the last change got no answer (also under
    /// `newBoxBarcode`, the code a ship box change gives it), else as given.
    QCoro::Task<ShipGroup> asTheServerHoldsIt(ShipGroup group, QString newBoxBarcode);
};
