/*
 * Shows ship groups as a column of buttons, filtered by a search text, and opens the page of the
 * one clicked. A fetch stores its full answer in m_all; the fetch and later text changes both
 * filter that list and pass the result to showGroups, which builds a new set of rows. A click
 * reads the bin or the group anew before its page opens, and the return from that page starts
 * another fetch.
 */
#include "ui/shipping/ship_groups_list_page.h"

#include "core/data/iso_date_time.h"
#include "ui/shell/route_names.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/button_list.h"
#include "ui/shell/content_button.h"
#include "ui/shell/search_field.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ShipGroupsListPage::ShipGroupsListPage(const PageContext &context, std::shared_ptr<ShipGroupsFlow> flow, bool binsOnly,
                                       QWidget *parent)
    : BaseScaffold(context, binsOnly ? QStringLiteral("Bins") : QStringLiteral("Ship Boxes"), parent)
    , m_flow(std::move(flow))
    , m_binsOnly(binsOnly)
    , m_search(new SearchField)
    , m_list(new ButtonList)
{
    setObjectName(QStringLiteral("shipGroupsListPage"));
    m_search->setMinimumWidth(420);
    appBar()->addAction(m_search);
    contentLayout()->addWidget(m_list, 1);
    connect(m_search, &SearchField::textChanged, this,
            [this](const QString &text) { showGroups(ShipGroupsFlow::search(m_all, text)); });
    fetchShipGroups();
}

QList<QPushButton *> ShipGroupsListPage::rows() const
{
    return m_list->buttons();
}

ScanAnswer ShipGroupsListPage::takeScan(const ScanTicket &scan)
{
    // Without the focus the scan is declined and the search text stays as it is.
    if (!m_search->lineEdit()->hasFocus())
        return ScanAnswer::notMine();
    m_search->lineEdit()->setText(scan.code);
    return ScanAnswer::accepted(QStringLiteral("Searched for ") + scan.code);
}

void ShipGroupsListPage::fetchShipGroups()
{
    runFlow(
        m_flow->fetchShipGroups(m_binsOnly),
        [this](const QList<ShipGroup> &groups) {
            m_all = groups;
            // The field keeps its text across a refetch, so the list keeps matching it.
            showGroups(ShipGroupsFlow::search(groups, m_search->text()));
        },
        {}, m_flow);
}

void ShipGroupsListPage::showGroups(const QList<ShipGroup> &groups)
{
    m_shown = groups;
    // Read once, so one moment decides for all rows whether they have expired.
    const QDateTime now = QDateTime::currentDateTime();
    QList<QPushButton *> rows;
    for (const ShipGroup &group : groups) {
        auto *row = new ContentButton;
        row->setObjectName(QStringLiteral("listRow"));
        // A tap on a row leaves the focus in the search field, which takeScan needs to accept a
        // scan.
        row->setFocusPolicy(Qt::NoFocus);
        const QString title = ShipGroupsFlow::rowTitle(group);
        const QString expiry = expiryLine(group.expiresAt);
        row->addLine(title, "rowTitle");
        row->addLine(expiry, "rowExpiry")->setProperty("tone", ShipGroupsFlow::isExpired(group.expiresAt, now) ? "bad" : "good");
        row->setAccessibleName(title + QLatin1Char('\n') + expiry);
        // The group is captured by value: the click does not depend on m_shown, which the next
        // showGroups replaces.
        connect(row, &QPushButton::clicked, this, [this, group] { openGroup(group); });
        rows << row;
    }
    m_list->setButtons(rows);
}

void ShipGroupsListPage::openGroup(const ShipGroup &group)
{
    if (isLoading())
        return;
    // The group may have left the bins or moved on meanwhile: the list is read again on return.
    const auto refetch = [this](const QVariant &) { fetchShipGroups(); };
    // A bin takes precedence: a group with both a bin and a barcode opens the bin's page, and one
    // with neither opens nothing.
    if (!group.bin.isEmpty()) {
        runFlow(
            m_flow->fetchBin(group.bin),
            [this, refetch](const Bin &bin) { openOnTop(Routes::binInfoPage, QVariant::fromValue(bin), refetch); }, {},
            m_flow);
    } else if (!group.barcode.isEmpty()) {
        runFlow(
            m_flow->fetchShipGroup(group.barcode),
            [this, refetch](const ShipGroup &fresh) {
                openOnTop(Routes::shippingMenuPage, QVariant::fromValue(fresh), refetch);
            },
            {}, m_flow);
    }
}
