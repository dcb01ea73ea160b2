/*
 * Shows the lots on one packing table as cards, one per group, with a button of its own for each
 * lot that cannot be read. prepare() groups m_table.items, draws them at once, fetches their order
 * items and draws again with the statuses. Removing a lot by tap, filling a phantom box and
 * returning from a lot's page lead to reload(), which reads the table and runs prepare() again.
 * showGroups() rebuilds the whole column each time, so no card outlives the data it was drawn
 * from.
 */
#include "ui/packing/packer_table_info_page.h"

#include "core/data/iso_date_time.h"
#include "core/network/paper_trail_client.h"
#include "core/workflow/product_item_flow.h"
#include "ui/scan/scanner_request.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/content_button.h"
#include "ui/shell/button_list.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/preview_image.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <numeric>

namespace {

constexpr int kTablePreviewHeight = 120;

QLabel *cardLine(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

} // namespace

// The base class is initialised first, so table.name is read for the title before table is moved
// into m_table. The previews and log are kept as references and must outlive the page.
PackerTableInfoPage::PackerTableInfoPage(const PageContext &context, std::shared_ptr<PackerTableFlow> flow,
                                         QNetworkAccessManager &previews, PaperTrailClient &log, ProductTable table,
                                         QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Table ") + table.name, parent)
    , m_flow(std::move(flow))
    , m_previews(previews)
    , m_log(log)
    , m_table(std::move(table))
    , m_column(new QVBoxLayout)
{
    setObjectName(QStringLiteral("packerTableInfoPage"));
    auto *print = new QPushButton(QStringLiteral("Print Table QR code"));
    print->setObjectName(QStringLiteral("printTableQrButton"));
    print->setMinimumHeight(80);
    connect(print, &QPushButton::clicked, this, [this] {
        // Nothing waits for the labels page, and the table is not read again after it.
        [[maybe_unused]] auto opening =
            navigator().push(Routes::labelsCreatorPage, std::optional<QString>(m_table.name));
    });
    contentLayout()->addWidget(print);

    auto *body = new QWidget;
    body->setLayout(m_column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // This stretch stays the last item of the column: it pushes the cards to the top, and
    // showGroups() inserts before it.
    m_column->addStretch(1);
    auto *scroll = new QScrollArea;
    setUpTouchScroll(scroll, body);
    contentLayout()->addWidget(scroll, 1);
    prepare();
}

void PackerTableInfoPage::prepare()
{
    m_groups = PackerTableFlow::groupLots(m_table.items);
    // Order items of the previous read must not be matched with the new lots; until new ones
    // arrive the cards show no status.
    m_orderItems.clear();
    // One unreadable lot must not hide the others: it gets a button of its own, and the log hears
    // of it once while the page is open, not on every read of the table.
    for (const ProductItem &lot : std::as_const(m_groups.unreadable)) {
        if (m_reportedUnreadable.contains(lot.id))
            continue;
        m_reportedUnreadable.insert(lot.id);
        m_log.sendWarningMessageToPaperTrail(
            QStringLiteral("Table %1: lot %2 cannot be read").arg(m_table.name, lot.id));
    }
    // Drawn before the order items are asked for, so the lots can be seen even if that call is
    // slow or fails.
    showGroups();
    runFlow(
        m_flow->fetchOrderItems(PackerTableFlow::ordersOf(m_table.items)),
        [this](const QList<OrderItem> &items) {
            // Has to be set before showGroups(), because card() looks up each lot's status in it.
            m_orderItems = items;
            const QList<ProductItem> stale = PackerTableFlow::applyOrderItems(m_groups.groups, items);
            // Taken off without waiting; they show until the table is read again.
            for (const ProductItem &lot : stale) {
                m_log.sendInfoMessageToPaperTrail(PackerTableFlow::staleLine(m_table.name, lot));
                m_flow->removeLotsRegardless(m_table.name, {lot.id});
            }
            showGroups();
        },
        {}, m_flow);
}

void PackerTableInfoPage::reload()
{
    runFlow(
        m_flow->fetchTable(m_table.name),
        [this](const ProductTable &table) {
            // Only the lots are taken over; the name stays the key for later calls and log lines.
            m_table.items = table.items;
            prepare();
        },
        // Its last lot gone, the service no longer knows the table: back to the list, which reads again.
        [this](const QString &, const std::exception_ptr &) { navigator().close(this); }, m_flow);
}

void PackerTableInfoPage::showGroups()
{
    // Stops at one item, which is the stretch at the end.
    while (m_column->count() > 1) {
        QLayoutItem *item = m_column->takeAt(0);
        // deleteLater() lets a widget finish an event it may still be handling. The layout item no
        // longer belongs to the layout after takeAt(), so it is deleted by hand.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_cards.clear();
    for (const QList<ProductItem> &group : std::as_const(m_groups.groups)) {
        QFrame *groupCard = card(group);
        m_cards.append(groupCard);
        // The position just before the stretch: with the stretch alone count() is 1 and the first
        // card goes to 0, the next to 1.
        m_column->insertWidget(m_column->count() - 1, groupCard);
    }
    for (const ProductItem &lot : std::as_const(m_groups.unreadable)) {
        auto *button = new QPushButton(QStringLiteral("%1 cannot be read\nTap to take it off the table").arg(lot.id));
        button->setObjectName(QStringLiteral("unreadableLot"));
        button->setMinimumHeight(96);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, id = lot.id] { removeUnreadable(id); });
        m_column->insertWidget(m_column->count() - 1, button);
    }
}

void PackerTableInfoPage::removeUnreadable(const QString &id)
{
    if (isLoading())
        return;
    confirmThen(QStringLiteral("Lot %1 cannot be read. Take it off %2?").arg(id, m_table.name), QStringLiteral("Remove"),
                QStringLiteral("Remove"), [this, id] {
                    // The reload runs when the removal has succeeded, unlike
                    // removeLotsRegardless(), whose outcome this page does not look at.
                    runFlow(m_flow->removeLots(m_table.name, {id}), [this] { reload(); }, {}, m_flow);
                });
}

// The group must not be empty: the order, tone, expiry and marks of the card come from its first
// lot.
QFrame *PackerTableInfoPage::card(const QList<ProductItem> &group)
{
    const ProductItem &first = group.first();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("tableCard"));
    // Expiry is tested before rush, so a rush lot past its time gets the expired tone, though its
    // RUSH mark still shows. The time is compared when the card is drawn, so the tone changes only
    // with a redraw.
    const QString tone = QDateTime::currentDateTime() > first.expiresAt ? QStringLiteral("expired")
                         : first.isRush                                 ? QStringLiteral("rush")
                                                                        : QStringLiteral("normal");
    card->setProperty("tone", tone);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addWidget(cardLine(QStringLiteral("Order: ") + QString::number(first.order), "cardOrder"));
    for (const ProductItem &lot : group) {
        auto *button = new ContentButton;
        button->setObjectName(QStringLiteral("tableLot"));
        button->setFocusPolicy(Qt::NoFocus);
        auto *preview = new PreviewImage(m_previews, kTablePreviewHeight);
        // PreviewImage has a click of its own; passing mouse events through makes a tap on the
        // picture count as a tap on the lot.
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->column()->addWidget(preview, 0, Qt::AlignLeft);
        preview->setUrl(lot.frontPreview);
        // Item 3 in box type B2 with 250 pieces reads "3. B2  QTY: 250". The lines are also
        // collected for the accessible name, as the button's content is built from separate parts.
        QStringList lines{QStringLiteral("%1. %2  QTY: %3")
                              .arg(QString::number(lot.orderItem), lot.boxType, QString::number(lot.quantity))};
        button->addLine(lines.last(), "lotLine");
        // A lot without a known order item gets no status line, the same as one whose item is
        // valid.
        if (const std::optional<OrderItem> item = PackerTableFlow::orderItemOf(lot, m_orderItems);
            item && item->status != EntityStatus::valid) {
            lines << enumMemberName(item->status).toUpper();
            button->addLine(lines.last(), "lotStatus");
        }
        button->setAccessibleName(lines.join(QLatin1Char('\n')));
        connect(button, &QPushButton::clicked, this, [this, lot] { lotClicked(lot); });
        column->addWidget(button);
    }
    column->addWidget(cardLine(expiryLine(first.expiresAt),
                               "cardExpiry"));
    // A phantom box needs at least two lots. Lots of 40, 60 and 25 give "Put 3 items in phantom
    // box" with QTY 125: the first number counts lots, the second pieces.
    if (group.size() > 1) {
        const int total = std::accumulate(group.begin(), group.end(), 0,
                                          [](int sum, const ProductItem &lot) { return sum + lot.quantity; });
        auto *phantom = new QPushButton(QStringLiteral("Put %1 items in phantom box\nQTY: %2")
                                            .arg(QString::number(group.size()), QString::number(total)));
        phantom->setObjectName(QStringLiteral("phantomBoxButton"));
        phantom->setMinimumHeight(96);
        phantom->setFocusPolicy(Qt::NoFocus);
        // The group is captured by value, since m_groups may be replaced before the button is
        // tapped.
        connect(phantom, &QPushButton::clicked, this, [this, group] { putInPhantomBox(group); });
        column->addWidget(phantom);
    }
    auto *marks = new QHBoxLayout;
    marks->addWidget(cardLine(first.isSingle ? QStringLiteral("SINGLE") : QString(), "cardSingle"));
    marks->addWidget(cardLine(first.isRush ? QStringLiteral("RUSH") : QString(), "cardRush"));
    marks->addStretch(1);
    column->addLayout(marks);
    return card;
}

void PackerTableInfoPage::lotClicked(const ProductItem &lot)
{
    if (isLoading())
        return;
    const std::optional<OrderItem> item = PackerTableFlow::orderItemOf(lot, m_orderItems);
    // A lot whose order item is not known is treated like a valid one, so it can be opened before
    // the order items have arrived. One with any other status is offered for removal instead.
    if (!item || item->status == EntityStatus::valid) {
        // Boxed or not, the table may have changed meanwhile.
        openOnTop(Routes::packerItemInfoPage, ProductItemFlow::requestText(lot, m_table.name),
                  [this](const QVariant &) { reload(); });
        return;
    }
    const QString order = QString::number(lot.order);
    confirmThen(QStringLiteral("Removed this %1 item %2-%3 from %4")
                    .arg(enumMemberName(item->status).toUpper(), order, QString::number(lot.orderItem), m_table.name),
                QStringLiteral("Remove"), QStringLiteral("Remove ") + order, [this, id = lot.id] {
                    runFlow(m_flow->removeLots(m_table.name, {id}), [this] { reload(); }, {}, m_flow);
                });
}

void PackerTableInfoPage::putInPhantomBox(const QList<ProductItem> &lots)
{
    if (isLoading())
        return;
    // The lots are copied into the callbacks, because the scan and the server's answer come after
    // this method has returned.
    scanThen(navigator(), scans(), this, QStringLiteral("Scan Box"), [this, lots](const QString &tag) {
        runFlow(
            m_flow->createPhantomBoxes(tag, lots),
            [this, tag, lots](const QList<ProductBox> &boxes) {
                QStringList ids;
                for (const ProductItem &lot : lots)
                    ids << lot.id;
                // The lots leave the table only after the boxes exist, so a failed creation leaves
                // them where they are. All ids go in one call, which is not waited for; the table
                // is read again on return from the phantom box page.
                m_flow->removeLotsRegardless(m_table.name, ids);
                showInfoNotification(this, QStringLiteral("Phantom Box %1 created").arg(tag));
                openOnTop(Routes::phantomBoxPage, QVariant::fromValue(boxes), [this](const QVariant &) { reload(); });
            },
            {}, m_flow);
        // Accepts the scan without waiting for the boxes; the notification above reports the
        // creation itself.
        return ScanAnswer::accepted(QStringLiteral("Box tag for a phantom box"));
    });
}
