/*
 * Edits one product box in two independent ways: its quantity and the physical box it is in. m_box
 * is the box as last answered by the server, while m_quantity is what the operator has chosen; the
 * update button is enabled only while the two quantities differ. The page is drawn first with a
 * placeholder order item and again when the real one arrives, which sets the upper limit. Each
 * change is confirmed, sent through the flow, and then m_box is replaced by the answer and
 * refresh() redraws.
 */
#include "ui/operations/update_product_box_page.h"

#include "ui/shell/app_bar.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/preview_image.h"
#include "ui/shell/quantity_stepper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>


namespace {

constexpr int kBoxPreviewHeight = 200;
constexpr int kQuantityStep = 10;

QFrame *divider()
{
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("stepDivider"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(2);
    return line;
}

QLabel *textLine(const char *objectName)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    return label;
}

} // namespace

// The order of the members in the class matters: m_quantity reads m_box, since the box parameter
// has been moved from by then, and m_quantityBox is taken from m_quantityStepper.
UpdateProductBoxPage::UpdateProductBoxPage(const PageContext &context, std::shared_ptr<UpdateProductBoxFlow> flow,
                                           QNetworkAccessManager &previews, ProductBox box, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Update Product Box"), parent)
    , m_flow(std::move(flow))
    , m_box(std::move(box))
    , m_orderItem(OrderItem::placeholder(0, 0))
    , m_quantity(m_box.quantity)
    , m_preview(new PreviewImage(previews, kBoxPreviewHeight))
    , m_orderLine(textLine("orderLine"))
    , m_quantityLabel(textLine("boxQuantityLabel"))
    , m_quantityStepper(new QuantityStepper)
    , m_quantityBox(m_quantityStepper->spinBox())
    , m_updateQuantity(new QPushButton(QStringLiteral("Update quantity")))
    , m_boxTypeLine(textLine("boxTypeLine"))
    , m_changeBox(new QPushButton(QStringLiteral("Change Box")))
{
    setObjectName(QStringLiteral("updateProductBoxPage"));
    // Back hands the box as it is now to the page that opened this one.
    disconnect(appBar(), &AppBar::backRequested, this, nullptr);
    // Hands over m_box alone: a quantity that was chosen but not sent is not part of it.
    connect(appBar(), &AppBar::backRequested, this, [this] { leave(QVariant::fromValue(m_box)); });

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(m_preview);
    connect(m_preview, &PreviewImage::clicked, this, [this] {
        m_showFront = !m_showFront;
        showPreview();
    });
    column->addWidget(m_orderLine);
    column->addWidget(divider());

    auto *quantityRow = new QHBoxLayout;
    quantityRow->setSpacing(16);
    quantityRow->addWidget(m_quantityLabel);
    m_quantityBox->setMinimum(0);
    m_quantityBox->setSingleStep(kQuantityStep);
    quantityRow->addWidget(m_quantityStepper);
    quantityRow->addStretch(1);
    column->addLayout(quantityRow);
    m_updateQuantity->setObjectName(QStringLiteral("updateQuantityButton"));
    m_updateQuantity->setMinimumHeight(72);
    column->addWidget(m_updateQuantity);
    column->addWidget(divider());
    column->addWidget(m_boxTypeLine);
    m_changeBox->setObjectName(QStringLiteral("changeBoxButton"));
    m_changeBox->setMinimumHeight(72);
    column->addWidget(m_changeBox);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidget(body);
    // The body follows the width of the scroll area, so long text lines wrap and no horizontal bar
    // is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentLayout()->addWidget(scroll, 1);

    connect(m_quantityBox, &QSpinBox::valueChanged, this, [this](int value) {
        // The box's own quantity may be above what its order item takes (and the spin box's range
        // then reaches up to it); any other value above the order item's quantity is cut to it.
        if (value > m_orderItem.quantity && value != m_box.quantity) {
            // With an order item of 100 and a box of 130 the range reaches 130: 130 stands, but
            // 120 is cut to 100.
            value = m_orderItem.quantity;
            // Without the blocker setValue() would call this handler again from within itself.
            const QSignalBlocker blocker(m_quantityBox);
            m_quantityBox->setValue(value);
        }
        m_quantity = value;
        m_updateQuantity->setEnabled(m_quantity != m_box.quantity);
    });
    connect(m_updateQuantity, &QPushButton::clicked, this, [this] { updateQuantity(); });
    connect(m_changeBox, &QPushButton::clicked, this, [this] { changeBox(); });

    // Draws the page with the placeholder, so the box's own values are visible before the order
    // item is there.
    refresh();
    loadOrderItem();
}

void UpdateProductBoxPage::refresh()
{
    m_orderLine->setText(QStringLiteral("Order: %1-%2 QTY: %3")
                              .arg(QString::number(m_box.order), QString::number(m_box.orderItem),
                                   QString::number(m_orderItem.quantity)));
    m_quantityLabel->setText(QStringLiteral("Box QTY: %1").arg(m_box.quantity));
    m_boxTypeLine->setText(QStringLiteral("Box Type: ") + m_box.productBoxType);
    {
        // The operator picks up to the order item's quantity (0 until it is known), but the page
        // opens on the box's own quantity whatever it is: nothing is chosen before the operator does.
        const QSignalBlocker blocker(m_quantityBox);
        // The maximum goes first because setValue() clamps to the range. Lowering it can change
        // the spin box's value, and without the blocker the handler would then overwrite
        // m_quantity before the next line reads it.
        m_quantityBox->setMaximum(std::max(m_orderItem.quantity, m_box.quantity));
        m_quantityBox->setValue(m_quantity);
    }
    m_updateQuantity->setEnabled(m_quantity != m_box.quantity);
    showPreview();
}

void UpdateProductBoxPage::showPreview()
{
    const QString back = m_orderItem.previewBackMedium();
    // The back is shown only if it was chosen and exists; otherwise the front address is used,
    // whatever the flag says.
    m_preview->setUrl(!m_showFront && !back.isEmpty() ? back : m_orderItem.previewFrontMedium());
}

// The answer replaces the order item but not m_quantity, so a choice made while it was loading is
// kept.
void UpdateProductBoxPage::loadOrderItem()
{
    runFlow(
        m_flow->fetchOrderItem(m_box),
        [this](const OrderItem &item) {
            m_orderItem = item;
            refresh();
        },
        {}, m_flow);
}

// Takes the server's quantity as the new choice too, which disables the update button until the
// operator picks another number.
void UpdateProductBoxPage::showQuantityChanged(const ProductBox &box)
{
    m_box = box;
    m_quantity = m_box.quantity;
    refresh();
}

void UpdateProductBoxPage::updateQuantity()
{
    if (isLoading())
        return;
    // Copied so that the number in the dialog is the number sent, even if m_quantity changes while
    // the dialog is open.
    const int quantity = m_quantity;
    confirmThen(
        QStringLiteral("Change quantity from %1 to %2?").arg(QString::number(m_box.quantity), QString::number(quantity)),
        QStringLiteral("Change quantity"), QStringLiteral("Update to %1").arg(quantity), [this, quantity] {
            runFlow(m_flow->updateQuantity(m_box, quantity),
                    [this](const ProductBox &box) { showQuantityChanged(box); }, {}, m_flow);
        });
}

void UpdateProductBoxPage::changeBox()
{
    if (isLoading())
        return;
    // The chain is scan, fetch the tag, confirm, send. The scan is answered as accepted without
    // waiting for the tag, so a failed fetch shows up only afterwards.
    scanThen(navigator(), scans(), this, QStringLiteral("Scan new box"), [this](const QString &code) {
        runFlow(m_flow->fetchTag(code), [this](const Tag &tag) { confirmNewBox(tag); }, {}, m_flow);
        return ScanAnswer::accepted(QStringLiteral("New box for product box ") + m_box.barcode);
    });
}

void UpdateProductBoxPage::confirmNewBox(const Tag &tag)
{
    confirmThen(QStringLiteral("Change box type from %1 to %2?").arg(m_box.productBoxType, tag.boxType),
                QStringLiteral("Change Box"), QStringLiteral("Update to ") + tag.boxType, [this, tag] {
                    // The tag is captured by value, as the dialog is answered after this method
                    // has returned.
                    runFlow(
                        m_flow->changeBox(m_box, tag),
                        [this](const ProductBox &box) {
                            // Unlike showQuantityChanged(), this leaves m_quantity alone, so a
                            // quantity chosen but not yet sent survives the change of box.
                            m_box = box;
                            refresh();
                        },
                        tryAgainOn(m_changeBox->text()), m_flow);
                });
}
