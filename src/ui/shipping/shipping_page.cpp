/*
 * Shows one ship group with its items and offers three actions: print its shipping label, move an
 * item to another ship box, or open the update page. m_group is the state they share; showGroup
 * draws the page from it and from m_orderItems, and runs again whenever either is replaced.
 * Printing and separating replace this page with another when they succeed, while updating opens a
 * page on top and takes the changed group from its result. The actions do nothing while the page
 * is loading.
 */
#include "ui/shipping/shipping_page.h"

#include "core/data/iso_date_time.h"
#include "core/data/printing_data.h"
#include "core/network/paper_trail_client.h"
#include "core/printing/label_bytes.h"
#include "core/settings/app_settings.h"
#include "ui/shell/route_names.h"
#include "core/settings/station_preferences.h"
#include "core/workflow/ship_groups_flow.h"
#include "ui/scan/scanner_request.h"
#include "ui/shell/app_bar.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/button_list.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/preview_image.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kItemPreviewHeight = 100;

QLabel *infoLine(const char *objectName)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

} // namespace

// The network manager and the preferences are kept as references, so both must outlive the page.
// The title is taken from group in the base initialiser, which runs before the group is moved into
// m_group.
ShippingPage::ShippingPage(const PageContext &context, std::shared_ptr<ShippingFlow> flow,
                           QNetworkAccessManager &previews, const StationPreferences &preferences, ShipGroup group,
                           QWidget *parent)
    : BaseScaffold(context, ShippingFlow::title(group), parent)
    , m_flow(std::move(flow))
    , m_previews(previews)
    , m_preferences(preferences)
    , m_group(std::move(group))
    , m_printButton(new QPushButton)
    , m_order(infoLine("shipOrder"))
    , m_weight(infoLine("shipWeight"))
    , m_shipType(infoLine("shipType"))
    , m_contract(infoLine("shipContract"))
    , m_expiry(infoLine("shipExpiry"))
    , m_column(new QVBoxLayout)
{
    setObjectName(QStringLiteral("shippingMenuPage"));
    m_printButton->setObjectName(QStringLiteral("printShippingLabelButton"));
    auto *update = new QPushButton(QStringLiteral("Update"));
    update->setObjectName(QStringLiteral("updateShipGroupButton"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    for (QPushButton *button : {m_printButton, update}) {
        button->setMinimumHeight(96);
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button, 1);
    }
    connect(m_printButton, &QPushButton::clicked, this, [this] { printShippingLabel(); });
    connect(update, &QPushButton::clicked, this, [this] { openUpdate(); });
    contentLayout()->addLayout(buttons);

    // The group's lines, then its items, scroll together: a big group must not push the items off.
    auto *body = new QWidget;
    body->setLayout(m_column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    for (QLabel *line : {m_order, m_weight, m_shipType, m_contract, m_expiry})
        m_column->addWidget(line);
    // The stretch stays the last entry of the column; showGroup counts on that when it inserts the
    // item rows.
    m_column->addStretch(1);
    auto *scroll = new QScrollArea;
    setUpTouchScroll(scroll, body);
    contentLayout()->addWidget(scroll, 1);

    // Drawn first without order items, so the group is readable before the request ends; its
    // answer draws the page again with the pictures.
    showGroup();
    runFlow(
        m_flow->fetchOrderItems(m_group),
        [this](const QList<OrderItem> &items) {
            m_orderItems = items;
            showGroup();
        },
        {}, m_flow);
}

void ShippingPage::showGroup()
{
    appBar()->setTitle(ShippingFlow::title(m_group));
    m_printButton->setText(ShippingFlow::printButtonText(m_group));
    m_order->setText(QStringLiteral("Order: ") + QString::number(m_group.order));
    m_weight->setText(QStringLiteral("Weight: ") + ShipGroupsFlow::weightText(m_group.weight));
    m_weight->setVisible(ShippingFlow::showsWeight(m_group));
    m_shipType->setText(QStringLiteral("Ship Type: ") + m_group.shipType);
    m_shipType->setVisible(!m_group.shipType.isEmpty());
    m_contract->setText(QStringLiteral("Contract: ") + m_group.contract);
    m_expiry->setText(expiryLine(m_group.expiresAt));
    // The comparison is strict: at the exact moment of expiry the tone is already "bad".
    m_expiry->setProperty("tone", QDateTime::currentDateTime() < m_group.expiresAt ? "good" : "bad");
    // The tone picks the colour from the style sheet; a changed property needs a fresh polish.
    m_expiry->style()->unpolish(m_expiry);
    m_expiry->style()->polish(m_expiry);

    for (QFrame *row : std::as_const(m_rows)) {
        // Out of the layout at once, though the frame itself is deleted only when control is back
        // in the event loop.
        m_column->removeWidget(row);
        row->deleteLater();
    }
    m_rows.clear();
    // Items and order items are paired by position: with three items and two order items loaded,
    // the third row gets an empty URL.
    for (qsizetype i = 0; i < m_group.items.size(); ++i) {
        const ShipGroupItem &item = m_group.items.at(i);
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("itemRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(24);
        auto *preview = new PreviewImage(m_previews, kItemPreviewHeight);
        line->addWidget(preview);
        // While the order items are not loaded (or one could not be), no picture is asked for.
        preview->setUrl(i < m_orderItems.size() ? m_orderItems.at(i).previewFrontMedium() : QString());
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        for (const QString &text : {item.referenceId, item.product, QStringLiteral("QTY: ") + QString::number(item.quantity)}) {
            auto *label = new QLabel(text);
            label->setObjectName(QStringLiteral("itemText"));
            texts->addWidget(label);
        }
        line->addLayout(texts, 1);
        auto *separate = new QPushButton(QStringLiteral("Put to separate Ship Box"));
        separate->setObjectName(QStringLiteral("separateShipBoxButton"));
        separate->setFocusPolicy(Qt::NoFocus);
        // item refers into m_group.items, which a later answer can replace, so the handler keeps a
        // copy.
        connect(separate, &QPushButton::clicked, this,
                [this, item] { putToSeparateShipBox(item); });
        line->addWidget(separate);
        m_rows << row;
        // The new row goes just before the stretch: with five labels and the stretch the count is
        // 6, so the first row lands at index 5 and the next at 6.
        m_column->insertWidget(m_column->count() - 1, row);
    }
}

// Three outcomes end here: a step failed and a retry is offered, all went through without a label,
// or the label bytes are sent on as a ZPL job. In the first two the page stays open.
void ShippingPage::printShippingLabel()
{
    if (isLoading())
        return;
    runFlow(
        m_flow->shippingLabel(m_group),
        [this](const OperationOutcome<ShippingFlow::Label> &outcome) {
            // The group as the steps that went through left it, so the same button goes on from there.
            if (outcome.hasNews()) {
                // Stored before the check for failure: steps that succeeded ahead of a failing one
                // must not be lost, as the next press sends m_group again.
                m_group = outcome.record.group;
                showGroup();
            }
            if (!outcome.isDone()) {
                showTryAgain(outcome.text(), outcome.button);
                return;
            }
            if (!outcome.record.label) {
                // The label step may have started: the operator must not wait for a label that is not coming.
                showWarningNotification(this, ShippingFlow::noLabelText(m_group));
                return;
            }
            const PrintingData job =
                PrintingData::forPrinter(m_preferences.printer(), DataFormat::zpl, labelBytes(*outcome.record.label),
                                         QStringLiteral("Shipping label ") + m_group.barcode);
            replaceBy(Routes::printingMenuPage, QVariant::fromValue(job));
        },
        {}, m_flow);
}

void ShippingPage::putToSeparateShipBox(const ShipGroupItem &item)
{
    if (isLoading())
        return;
    // The scan is answered straight away, whatever becomes of the tag request; the confirmation
    // follows once the tag is read.
    scanThen(navigator(), scans(), this, QStringLiteral("Scan new box"), [this, item](const QString &code) {
        runFlow(m_flow->fetchTag(code), [this, item](const Tag &tag) { confirmSeparateShipBox(item, tag); }, {},
                m_flow);
        return ScanAnswer::accepted(QStringLiteral("Separate ship box for ") + item.referenceId);
    });
}

void ShippingPage::confirmSeparateShipBox(const ShipGroupItem &item, const Tag &tag)
{
    // Nothing is changed until the operator confirms. The reference id and the tag are copied into
    // the handler because the parameters are only references. A success replaces the page by one
    // for the group in the answer.
    confirmThen(QStringLiteral("Put %1 to separate Ship Box %2 (%3)?").arg(item.referenceId, tag.tagId, tag.boxType),
                QStringLiteral("Change Ship Box"), QStringLiteral("Put to ") + tag.tagId,
                [this, referenceId = item.referenceId, tag] {
                    runFlow(
                        m_flow->putToSeparateShipBox(referenceId, tag),
                        [this](const ShipGroup &group) {
                            replaceBy(Routes::shippingMenuPage, QVariant::fromValue(group));
                        },
                        tryAgainOn(QStringLiteral("Put to separate Ship Box")), m_flow);
                });
}

void ShippingPage::openUpdate()
{
    if (isLoading())
        return;
    openOnTop(Routes::updateShipGroupPage, QVariant::fromValue(m_group), [this](const QVariant &result) {
        // A result of another type, such as an empty one, leaves m_group and the page as they are.
        if (result.metaType() == QMetaType::fromType<ShipGroup>()) {
            m_group = result.value<ShipGroup>();
            showGroup();
        }
    });
}
