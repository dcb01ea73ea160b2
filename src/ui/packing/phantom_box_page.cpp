/*
 * Lists the product boxes that share one physical box and lets the operator scan further boxes
 * into it. The boxes given to the constructor are a starting point: load() replaces them with what
 * the flow reads, along with their order items, and showBoxes() rebuilds the buttons from both
 * lists. A scanned label goes through the flow's lookup to moveIn(), which adds the boxes and then
 * loads again. A box opened on its own page brings its changed record back into the list without a
 * new read.
 */
#include "ui/packing/phantom_box_page.h"

#include "core/data/iso_date_time.h"
#include "core/base/error_text.h"
#include "core/workflow/operation_entity.h"
#include "ui/scan/scanner_request.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/button_list.h"
#include "ui/shell/content_button.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/preview_image.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kPhantomPreviewHeight = 160;

} // namespace

PhantomBoxPage::PhantomBoxPage(const PageContext &context, std::shared_ptr<PhantomBoxFlow> flow,
                               QNetworkAccessManager &previews, QList<ProductBox> boxes, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Phantom Box"), parent)
    , m_flow(std::move(flow))
    , m_previews(previews)
    , m_boxes(std::move(boxes))
    , m_list(new ButtonList)
{
    setObjectName(QStringLiteral("phantomBoxPage"));
    auto *add = new QPushButton(QStringLiteral("Add Product Box"));
    add->setObjectName(QStringLiteral("addProductBoxButton"));
    add->setMinimumHeight(88);
    connect(add, &QPushButton::clicked, this, [this] { addProductBox(); });
    contentLayout()->addWidget(add);

    if (m_boxes.isEmpty()) {
        // Nothing to move boxes into and nothing to read: the page says so and reads nothing.
        add->setEnabled(false);
        auto *none = new QLabel(QStringLiteral("No boxes"));
        none->setObjectName(QStringLiteral("noBoxes"));
        none->setAlignment(Qt::AlignCenter);
        contentLayout()->addWidget(none);
    }
    contentLayout()->addWidget(m_list, 1);
    if (!m_boxes.isEmpty())
        load();
}

void PhantomBoxPage::load()
{
    runFlow(
        m_flow->load(m_boxes),
        [this](const PhantomBoxFlow::PhysicalBox &physical) {
            // Both lists are replaced before anything is drawn, because boxButton() pairs a box
            // with the order item at the same index.
            m_boxes = physical.boxes;
            m_orderItems = physical.orderItems;
            showBoxes();
        },
        {}, m_flow);
}

void PhantomBoxPage::showBoxes()
{
    QList<QPushButton *> buttons;
    for (qsizetype i = 0; i < m_boxes.size(); ++i)
        buttons.append(boxButton(i));
    m_list->setButtons(buttons);
}

QList<QPushButton *> PhantomBoxPage::boxButtons() const
{
    return m_list->buttons();
}

QPushButton *PhantomBoxPage::boxButton(qsizetype index)
{
    const ProductBox &box = m_boxes.at(index);
    // An index past the end of the order items and an empty entry both lead to the placeholder.
    // With three boxes and two order items, index 2 is out of range, so the third button shows its
    // own barcode and quantity with the placeholder's picture and expiry.
    const std::optional<OrderItem> own = index < m_orderItems.size() ? m_orderItems.at(index) : std::nullopt;
    const OrderItem orderItem = own.value_or(OrderItem::placeholder(0, 0));
    auto *button = new ContentButton;
    button->setObjectName(QStringLiteral("phantomBoxEntry"));
    button->setFocusPolicy(Qt::NoFocus);
    auto *preview = new PreviewImage(m_previews, kPhantomPreviewHeight);
    // Clicks on the picture pass through to the button beneath, so a tap there opens the box too.
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->column()->addWidget(preview, 0, Qt::AlignLeft);
    preview->setUrl(orderItem.previewFrontMedium());
    const WorkflowElement step = box.currentWorkflowElement();
    const QStringList lines{box.barcode,
                            QStringLiteral("Box: %1  QTY: %2").arg(box.productBoxType, QString::number(box.quantity)),
                            step.toJson(),
                            expiryLine(orderItem.expiresAt)};
    button->addLine(lines.at(0), "boxBarcode");
    button->addLine(lines.at(1), "boxTypeAndQuantity");
    // The stylesheet colours the step by its status, the same colours as everywhere.
    button->addLine(lines.at(2), "stepStatus")->setProperty("status", enumMemberName(step.status));
    button->addLine(lines.at(3), "boxExpiry");
    button->setAccessibleName(lines.join(QLatin1Char('\n')));
    connect(button, &QPushButton::clicked, this, [this, index] { openBox(index); });
    return button;
}

void PhantomBoxPage::addProductBox()
{
    if (isLoading())
        return;
    // The scanner gets its answer without waiting for the lookup's result. Whether the label has
    // boxes is told later, by moveIn().
    scanThen(navigator(), scans(), this, QStringLiteral("Scan Box"), [this](const QString &code) {
        runFlow(m_flow->boxesOfLabel(code), [this, code](const QList<ProductBox> &moving) { moveIn(code, moving); }, {},
                m_flow);
        return ScanAnswer::accepted(QStringLiteral("Box to move into this phantom box"));
    });
}

void PhantomBoxPage::moveIn(const QString &code, const QList<ProductBox> &found)
{
    if (found.isEmpty()) {
        showWarningNotification(this, QStringLiteral("Cannot find Product Box ") + code);
        return;
    }
    // A box of this physical box already: renaming it into its own box would only renumber it.
    QList<ProductBox> moving;
    // One label can yield several boxes, and each is judged by its barcode. If A and B are listed
    // here and the scan finds B and C, only C is passed to addBoxes().
    for (const ProductBox &box : found) {
        const bool here = std::any_of(m_boxes.begin(), m_boxes.end(),
                                      [&](const ProductBox &own) { return own.barcode == box.barcode; });
        if (!here)
            moving.append(box);
    }
    if (moving.isEmpty()) {
        showInfoNotification(this, QStringLiteral("Product Box %1 is in this box already").arg(code));
        return;
    }
    runFlow(
        m_flow->addBoxes(m_boxes, moving),
        [this](const PhantomBoxFlow::Added &added) {
            // Boxes moved before a refusal stay moved: the list shows them either way.
            m_boxes = added.boxes;
            // A failure is shown, but load() follows in either case: m_boxes has just changed,
            // while m_orderItems still belongs to the earlier list.
            if (added.failure)
                showTryAgain(errorText(added.failure, TextFor::Operator), QStringLiteral("Add Product Box"));
            load();
        },
        {}, m_flow);
}

void PhantomBoxPage::openBox(qsizetype index)
{
    // The button carries an index from the time it was made, so it is checked against the list as
    // it is now.
    if (isLoading() || index >= m_boxes.size())
        return;
    // The barcode is copied because m_boxes can be replaced while the other page is open, which
    // would leave a reference into it dangling.
    const QString barcode = m_boxes.at(index).barcode;
    openOnTop(Routes::singleOperationPage, QVariant::fromValue(m_boxes.at(index)), [this, barcode](const QVariant &result) {
        const std::optional<OperationEntity> entity = OperationEntity::fromVariant(result);
        const ProductBox *box = entity ? entity->productBox() : nullptr;
        // The list may have been read again meanwhile: the entry is found by the barcode it was opened with.
        const auto entry = std::find_if(m_boxes.begin(), m_boxes.end(),
                                        [&](const ProductBox &own) { return own.barcode == barcode; });
        if (!box || entry == m_boxes.end())
            return;
        *entry = *box;
        // The record was replaced at its own position, so the pairing with the order items is
        // unchanged and redrawing is enough.
        showBoxes();
    });
}
