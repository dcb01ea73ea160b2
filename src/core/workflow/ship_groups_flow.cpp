/*
 * Lists ship groups for display and edits one group's weight, ship box or product boxes through
 * the API. An edit runs in three steps: asTheServerHoldsIt supplies the group to compare with, an
 * edit already in place returns early, and sent makes the request. The steps share
 * m_lastUpdateUnanswered, which is set when an update fails without a refusal and makes the next
 * edit read the group again. That way a retry does not repeat a change the server already made.
 */
#include "core/workflow/ship_groups_flow.h"

#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/data/workflow_element.h"
#include "core/network/custom_exception.h"
#include "core/network/if_found.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

QueryMap ShipGroupsFlow::listQuery(bool binsOnly, int page)
{
    // The full list is asked for in one request, so the page number plays no part here.
    if (!binsOnly)
        return {{QStringLiteral("sort"), QStringLiteral("shipping-date")}};
    const WorkflowElement ready{WorkflowAction::ship_boxing, WorkflowStatus::is_ready_for, PaperSide::notSet};
    const WorkflowElement running{WorkflowAction::ship_boxing, WorkflowStatus::in_progress, PaperSide::notSet};
    return {{QStringLiteral("page"), QString::number(page)},
            {QStringLiteral("per_page"), QString::number(kBinsPageSize)},
            {QStringLiteral("workflow"), ready.toJson() + QLatin1Char(',') + running.toJson()}};
}

QList<ShipGroup> ShipGroupsFlow::listed(QList<ShipGroup> groups, bool binsOnly)
{
    // Groups without items are dropped from both lists, groups without a bin only from the bins
    // list.
    groups.removeIf([binsOnly](const ShipGroup &group) {
        return group.items.isEmpty() || (binsOnly && group.bin.isEmpty());
    });
    // The stable sort leaves groups with the same expiry in the order the server sent them.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ShipGroup &a, const ShipGroup &b) { return a.expiresAt < b.expiresAt; });
    return groups;
}

bool ShipGroupsFlow::matchesSearch(const ShipGroup &group, const QString &text)
{
    if (text.isEmpty())
        return true;
    // A group in a bin is matched by its bin name alone, the name its row shows: with bin "A12"
    // and barcode "789", the text "789" does not find it.
    if (!group.bin.isEmpty())
        return group.bin.contains(text, Qt::CaseInsensitive);
    return group.barcode.contains(text, Qt::CaseInsensitive);
}

QList<ShipGroup> ShipGroupsFlow::search(const QList<ShipGroup> &groups, const QString &text)
{
    QList<ShipGroup> shown;
    for (const ShipGroup &group : groups)
        if (matchesSearch(group, text))
            shown << group;
    return shown;
}

// A group in bin "A12" with three items reads "A12 (3)"; without a bin the barcode stands in
// front.
QString ShipGroupsFlow::rowTitle(const ShipGroup &group)
{
    const QString name = group.bin.isEmpty() ? group.barcode : group.bin;
    return name + QStringLiteral(" (") + QString::number(group.items.size()) + QLatin1Char(')');
}

bool ShipGroupsFlow::isExpired(const QDateTime &expiry, const QDateTime &now)
{
    // Strictly earlier: a group whose expiry equals now is not expired yet.
    return expiry < now;
}

QString ShipGroupsFlow::weightText(double weight)
{
    // The shortest digits that read back as the same number, without an exponent. A whole number
    // then gets a decimal, so 2 becomes "2.0" while 2.5 stays "2.5"; infinity and NaN are left as
    // they are.
    QString text = QString::number(weight, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && std::isfinite(weight))
        text += QStringLiteral(".0");
    return text;
}

ShipGroupsFlow::ShipGroupsFlow(BinsApi &binsApi, ShipGroupsApi &shipGroupsApi, VarrickApi &varrickApi)
    : m_binsApi(binsApi)
    , m_shipGroupsApi(shipGroupsApi)
    , m_varrickApi(varrickApi)
{
}

QCoro::Task<QList<ShipGroup>> ShipGroupsFlow::fetchShipGroups(bool binsOnly)
{
    if (!binsOnly) {
        QList<ShipGroup> groups = co_await m_shipGroupsApi.findShipGroups(listQuery(false));
        co_return listed(std::move(groups), false);
    }
    // The groups in bins come a page at a time, until a page that is not full. A page of groups
    // already seen (a server that does not page) ends the list too.
    QList<ShipGroup> groups;
    // Ids from all pages so far, so a group that turns up on two pages is listed once.
    QSet<QString> seen;
    for (int page = 1;; ++page) {
        const QList<ShipGroup> answer = co_await m_shipGroupsApi.findShipGroups(listQuery(true, page));
        bool anyNew = false;
        for (const ShipGroup &group : answer) {
            if (seen.contains(group.id))
                continue;
            seen.insert(group.id);
            groups.append(group);
            anyNew = true;
        }
        // A full page with at least one new group asks for another; an empty page ends the loop by
        // its size.
        if (answer.size() < kBinsPageSize || !anyNew)
            break;
    }
    co_return listed(std::move(groups), true);
}

// The name is taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<Bin> ShipGroupsFlow::fetchBin(QString name)
{
    co_return co_await m_binsApi.fetchBin(name);
}

QCoro::Task<ShipGroup> ShipGroupsFlow::fetchShipGroup(QString barcode)
{
    co_return co_await m_shipGroupsApi.fetchShipGroup(barcode);
}

QCoro::Task<Tag> ShipGroupsFlow::fetchTag(QString code)
{
    co_return co_await m_varrickApi.fetchTag(code);
}

QCoro::Task<ShipGroup> ShipGroupsFlow::updateWeight(ShipGroup group, double weight)
{
    group = co_await asTheServerHoldsIt(std::move(group), QString());
    // An exact comparison: only the very same number skips the request.
    if (group.weight == weight)
        co_return group;
    const QString unchanged;
    const std::optional<QStringList> noBoxes;
    co_return co_await sent(m_shipGroupsApi.updateShipGroup(group.id, unchanged, unchanged, noBoxes, unchanged, weight));
}

QCoro::Task<ShipGroup> ShipGroupsFlow::changeBox(ShipGroup group, Tag tag)
{
    // The tag's id becomes the group's barcode, so it is passed as the second code to look under.
    group = co_await asTheServerHoldsIt(std::move(group), tag.tagId);
    // Both must match; a tag with the same code but another box type is still sent.
    if (group.barcode == tag.tagId && group.productBoxType == tag.boxType)
        co_return group;
    co_return co_await sent(m_shipGroupsApi.updateShipGroup(group.id, tag.tagId, tag.boxType));
}

QCoro::Task<ShipGroup> ShipGroupsFlow::addProductBox(ShipGroup group, QString barcode)
{
    group = co_await asTheServerHoldsIt(std::move(group), QString());
    // Finds a box that an earlier, unanswered try already added, so it is not added twice.
    const bool inGroup = std::any_of(group.items.cbegin(), group.items.cend(),
                                     [&barcode](const ShipGroupItem &item) { return item.referenceId == barcode; });
    if (inGroup)
        co_return group;
    const QString unchanged;
    const std::optional<QStringList> added = QStringList{barcode};
    co_return co_await sent(m_shipGroupsApi.updateShipGroup(group.id, unchanged, unchanged, added));
}

// Awaits an update and records whether a failure left its effect unknown, then passes the failure
// on to the caller.
QCoro::Task<ShipGroup> ShipGroupsFlow::sent(QCoro::Task<ShipGroup> update)
{
    try {
        co_return co_await std::move(update);
    } catch (...) {
        // An answer refuses; without one the server may have made the change.
        m_lastUpdateUnanswered = !isRefusal(std::current_exception());
        throw;
    }
}

// Returns the given group without a request unless the last update went unanswered.
QCoro::Task<ShipGroup> ShipGroupsFlow::asTheServerHoldsIt(ShipGroup group, QString newBoxBarcode)
{
    if (!m_lastUpdateUnanswered)
        co_return group;
    std::optional<ShipGroup> held = co_await ifFound(m_shipGroupsApi.fetchShipGroup(group.barcode));
    // A ship box change that went through left the group under the new box's code.
    if (!held && !newBoxBarcode.isEmpty())
        held = co_await ifFound(m_shipGroupsApi.fetchShipGroup(newBoxBarcode));
    // Cleared only after the reads: if one of them throws, the mark stays and the next edit reads
    // again.
    m_lastUpdateUnanswered = false;
    // When neither code finds the group, the edit goes on with the one given.
    co_return held ? *held : group;
}

// Leaves the unanswered mark as it is, so a later edit still reads the group first.
QCoro::Task<ShipGroup> ShipGroupsFlow::groupToLeaveWith(ShipGroup shown)
{
    if (!m_lastUpdateUnanswered)
        co_return shown;
    std::optional<ShipGroup> reread;
    try {
        reread = co_await m_shipGroupsApi.fetchShipGroup(shown.id);
    } catch (...) {
        // The last answer is all the opener can have; it reads the group again when it needs it.
        co_return shown;
    }
    co_return std::move(*reread);
}
