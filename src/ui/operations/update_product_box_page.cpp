#include "ui/operations/update_product_box_page.h"

#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "ui/shell/error_text.h"
#include "core/settings/network_clients.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/apps_routers.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/preview_image.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr int kPreviewHeight = 200;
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

UpdateProductBoxPage *UpdateProductBoxPage::fromRouteArgument(const QVariant &argument)
{
    if (argument.metaType() != QMetaType::fromType<ProductBox>())
        throw std::invalid_argument(std::string("updateProductBoxPage needs a product box, not ")
                                    + (argument.isValid() ? argument.typeName() : "nothing"));
    return new UpdateProductBoxPage(argument.value<ProductBox>());
}

UpdateProductBoxPage::UpdateProductBoxPage(ProductBox box, QWidget *parent)
    : Page(QStringLiteral("Update Product Box"), parent)
    , m_box(std::move(box))
    , m_orderItem(OrderItem::placeholder(0, 0))
    , m_quantity(m_box.quantity)
    , m_preview(new PreviewImage(kPreviewHeight))
    , m_orderLine(textLine("orderLine"))
    , m_quantityLabel(textLine("boxQuantityLabel"))
    , m_quantityBox(new QSpinBox)
    , m_updateQuantity(new QPushButton(QStringLiteral("Update quantity")))
    , m_boxTypeLine(textLine("boxTypeLine"))
    , m_changeBox(new QPushButton(QStringLiteral("Change Box")))
{
    setObjectName(QStringLiteral("updateProductBoxPage"));
    // Back hands the box as it is now to the page that opened this one.
    disconnect(appBar(), &AppBar::backRequested, this, nullptr);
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
    m_quantityBox->setObjectName(QStringLiteral("boxQuantity"));
    m_quantityBox->setMinimum(0);
    m_quantityBox->setSingleStep(kQuantityStep);
    m_quantityBox->setMinimumSize(220, 72);
    // The spin box's own arrows are too small for gloves; these step it by the same 10.
    m_quantityBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_quantityBox->setAlignment(Qt::AlignCenter);
    auto *down = new QPushButton(QStringLiteral("\u2212"));
    down->setObjectName(QStringLiteral("quantityDown"));
    down->setAccessibleName(QStringLiteral("Less"));
    auto *up = new QPushButton(QStringLiteral("+"));
    up->setObjectName(QStringLiteral("quantityUp"));
    up->setAccessibleName(QStringLiteral("More"));
    for (QPushButton *button : {down, up}) {
        button->setFixedSize(88, 72);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(down, &QPushButton::clicked, m_quantityBox, &QSpinBox::stepDown);
    connect(up, &QPushButton::clicked, m_quantityBox, &QSpinBox::stepUp);
    quantityRow->addWidget(down);
    quantityRow->addWidget(m_quantityBox);
    quantityRow->addWidget(up);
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
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentLayout()->addWidget(scroll, 1);

    connect(m_quantityBox, &QSpinBox::valueChanged, this, [this](int value) {
        m_quantity = value;
        m_updateQuantity->setEnabled(m_quantity != m_box.quantity);
    });
    connect(m_updateQuantity, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto task = updateQuantity(); });
    connect(m_changeBox, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto task = changeBox(); });

    refresh();
    setLoading(true);
    [[maybe_unused]] auto task = loadOrderItem();
}

void UpdateProductBoxPage::refresh()
{
    m_orderLine->setText(QStringLiteral("Order: %1-%2 QTY: %3").arg(m_box.order).arg(m_box.orderItem).arg(m_orderItem.quantity));
    m_quantityLabel->setText(QStringLiteral("Box QTY: %1").arg(m_box.quantity));
    m_boxTypeLine->setText(QStringLiteral("Box Type: ") + m_box.productBoxType);
    {
        // The operator's choice survives a new maximum; only a value the order cannot hold is cut.
        const QSignalBlocker blocker(m_quantityBox);
        m_quantityBox->setMaximum(m_orderItem.quantity);
        m_quantityBox->setValue(m_quantity);
    }
    // Until the order item is known the maximum is 0; the box's own quantity stays the choice.
    if (m_orderItemLoaded)
        m_quantity = m_quantityBox->value();
    m_updateQuantity->setEnabled(m_quantity != m_box.quantity);
    showPreview();
}

void UpdateProductBoxPage::showPreview()
{
    const QString back = m_orderItem.previewBackMedium();
    m_preview->setUrl(!m_showFront && !back.isEmpty() ? back : m_orderItem.previewFrontMedium());
}

QCoro::Task<void> UpdateProductBoxPage::loadOrderItem()
{
    QPointer self(this);
    try {
        OrderItem item = co_await NetworkClients::ordersApi().fetchOrderItem(m_box.order, m_box.orderItem);
        if (!self)
            co_return;
        m_orderItem = std::move(item);
        m_orderItemLoaded = true;
        refresh();
    } catch (...) {
        if (self)
            showWarningNotification(this, errorText(std::current_exception(), &NetworkClients::ordersApi()));
    }
    if (self)
        setLoading(false);
}

QCoro::Task<void> UpdateProductBoxPage::updateQuantity()
{
    QPointer self(this);
    if (isLoading())
        co_return;
    const int quantity = m_quantity;
    const bool confirmed = co_await Dialogs::showInfoDialog(
        this, QStringLiteral("Change quantity from %1 to %2?").arg(m_box.quantity).arg(quantity),
        QStringLiteral("Change quantity"), QStringLiteral("Update to %1").arg(quantity));
    if (!self || !confirmed)
        co_return;
    setLoading(true);
    try {
        // A quantity of 0 is not sent at all: the box comes back as the server holds it.
        ProductBox box =
            co_await NetworkClients::productBoxesApi().updateProductBox(m_box.barcode, QString(), QString(), quantity);
        if (!self)
            co_return;
        m_box = std::move(box);
        m_quantity = m_box.quantity;
        refresh();
    } catch (...) {
        if (self)
            showWarningNotification(this,
                                    errorText(std::current_exception(), &NetworkClients::productBoxesApi()));
    }
    if (self)
        setLoading(false);
}

QCoro::Task<void> UpdateProductBoxPage::changeBox()
{
    QPointer self(this);
    if (isLoading())
        co_return;
    const std::optional<QString> code = co_await AppsRouters::showScannerPage(this, QStringLiteral("Scan new box"));
    if (!self || !code || code->isEmpty())
        co_return;
    setLoading(true);
    Tag tag;
    try {
        tag = co_await NetworkClients::varrickApi().fetchTag(*code);
    } catch (...) {
        if (self) {
            showWarningNotification(this, errorText(std::current_exception(), &NetworkClients::varrickApi()));
            setLoading(false);
        }
        co_return;
    }
    if (!self)
        co_return;
    const bool confirmed = co_await Dialogs::showInfoDialog(
        this, QStringLiteral("Change box type from %1 to %2?").arg(m_box.productBoxType, tag.boxType),
        QStringLiteral("Change Box"), QStringLiteral("Update to ") + tag.boxType);
    if (!self)
        co_return;
    if (!confirmed) {
        setLoading(false);
        co_return;
    }
    try {
        ProductBox box =
            co_await NetworkClients::productBoxesApi().updateProductBox(m_box.barcode, tag.tagId, tag.boxType);
        if (!self)
            co_return;
        m_box = std::move(box);
        refresh();
    } catch (...) {
        if (self)
            showWarningNotification(this,
                                    errorText(std::current_exception(), &NetworkClients::productBoxesApi()));
    }
    if (self)
        setLoading(false);
}
