/*
 * Shows one lot and turns it into a product box or, for a component lot, into a component. On the
 * box path a scanned label is looked up first: if boxes carry it, the operator is asked whether to
 * add the lot to that physical box; if none does, it is fetched as a tag and its box type is
 * compared with the lot's. The steps follow each other through runFlow() callbacks and share
 * m_lot, m_tableName and m_quantity. Success on either path ends in openInstead(), which puts the
 * new record's page in place of this one.
 */
#include "ui/packing/product_item_page.h"

#include "core/data/iso_date_time.h"
#include "core/network/paper_trail_client.h"
#include "core/workflow/operation_entity.h"
#include "core/workflow/phantom_box_helper.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/preview_image.h"
#include "ui/shell/quantity_stepper.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kLotPreviewHeight = 200;

QLabel *textLine(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    return label;
}

} // namespace

// The request's lot is moved into m_lot, so m_quantity reads m_lot and not the request. Members
// are initialised in the order of their declaration, not of this list, so the class must declare
// m_lot before m_quantity.
ProductItemPage::ProductItemPage(const PageContext &context, std::shared_ptr<ProductItemFlow> flow,
                                 QNetworkAccessManager &previews, PaperTrailClient &log,
                                 ProductItemFlow::Request request, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Product Item Info"), parent)
    , m_flow(std::move(flow))
    , m_log(log)
    , m_lot(std::move(request.lot))
    , m_tableName(std::move(request.tableName))
    , m_quantity(m_lot.quantity)
    , m_preview(new PreviewImage(previews, kLotPreviewHeight))
{
    setObjectName(QStringLiteral("productItemPage"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(m_preview);
    connect(m_preview, &PreviewImage::clicked, this, [this] {
        m_showFront = !m_showFront;
        showPreview();
    });
    showPreview();

    if (m_lot.isComponent) {
        auto *create = new QPushButton(QStringLiteral("Create Component"));
        create->setObjectName(QStringLiteral("createComponentButton"));
        create->setMinimumHeight(88);
        connect(create, &QPushButton::clicked, this, &ProductItemPage::createComponents);
        column->addWidget(create);
    } else {
        auto *scan = new QPushButton(QStringLiteral("Scan Box To Create Product Box"));
        scan->setObjectName(QStringLiteral("scanBoxButton"));
        scan->setMinimumHeight(88);
        connect(scan, &QPushButton::clicked, this, [this] { scanBox(); });
        column->addWidget(scan);
    }

    column->addWidget(textLine(QStringLiteral("Order: %1-%2").arg(QString::number(m_lot.order), QString::number(m_lot.orderItem)),
                               "orderLine"));
    if (m_lot.pressSheetId > 0)
        column->addWidget(textLine(QStringLiteral("Press Sheet Id: ") + QString::number(m_lot.pressSheetId), "pressSheetLine"));
    // A lot that already has a box type shows its quantity as plain text, and m_quantity stays at
    // the lot's full amount. The stepper, the only thing here that changes m_quantity, appears
    // when the box type is empty.
    if (!m_lot.boxType.isEmpty()) {
        column->addWidget(textLine(QStringLiteral("Quantity: ") + QString::number(m_quantity), "quantityLine"));
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(textLine(QStringLiteral("Quantity"), "quantityLabel"));
        auto *stepper = new QuantityStepper;
        // A lot of 250 gives the range 1 to 250. A lot of 0 gives 0 to 0, because the lower bound
        // is the smaller of 1 and the quantity, which keeps the minimum from exceeding the
        // maximum.
        QSpinBox *spin = stepper->spinBox();
        // The lot can be split, never enlarged.
        spin->setRange(std::min(1, m_quantity), m_quantity);
        spin->setSingleStep(ProductItemFlow::quantityStep(m_quantity));
        // The value is set after the range, because a spin box clamps its value to the range in
        // force: under Qt's default of 0 to 99, a quantity of 250 would become 99.
        spin->setValue(m_quantity);
        connect(spin, &QSpinBox::valueChanged, this, [this](int value) { m_quantity = value; });
        row->addWidget(stepper);
        row->addStretch(1);
        column->addLayout(row);
    }
    if (!m_lot.boxType.isEmpty())
        column->addWidget(textLine(QStringLiteral("Box Type: ") + m_lot.boxType, "boxTypeLine"));
    QLabel *expiry = textLine(expiryLine(m_lot.expiresAt),
                              "expiryLine");
    // This is worked out once, while the page is built, and a page left open keeps the result. The
    // exact moment of expiry already counts as expired.
    const bool expired = QDateTime::currentDateTime() >= m_lot.expiresAt;
    expiry->setProperty("expired", expired);
    column->addWidget(expiry);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidget(body);
    // The body follows the width of the viewport, so the labels wrap to it. With the horizontal
    // bar switched off, anything wider could not be scrolled into view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentLayout()->addWidget(scroll, 1);
}

void ProductItemPage::showPreview()
{
    // The back is shown only if the lot has one. Otherwise both states of m_showFront lead to the
    // front picture, and a tap changes nothing visible.
    m_preview->setUrl(!m_showFront && !m_lot.backPreview.isEmpty() ? m_lot.backPreview : m_lot.frontPreview);
}

void ProductItemPage::scanBox()
{
    if (isLoading())
        return;
    // This is asked before the scanner opens, since a new scan could box the same pieces again
    // while the last try is still undecided.
    if (m_flow->hasUnansweredCreation()) {
        // The box of the last try may be made: then this finishes it, and nothing is scanned.
        runFlow(
            m_flow->finishUnansweredCreation(m_lot, m_tableName, m_quantity),
            [this](const std::optional<ProductItemFlow::CreatedBox> &created) {
                // Without a box, scanBox() runs again from its top, both checks included, so the
                // scanner opens only once the flow no longer reports an unanswered creation.
                if (created)
                    boxCreated(*created);
                else
                    scanBox();
            },
            {}, m_flow);
        return;
    }
    scanThen(navigator(), scans(), this, QStringLiteral("Scan Box To Create Product Box"), [this](const QString &code) {
        // The code is carried along by copy because labelChecked() needs it again to fetch the tag
        // when no box has this label.
        runFlow(m_flow->boxesOfLabel(code), [this, code](const QList<ProductBox> &boxes) { labelChecked(code, boxes); },
                {}, m_flow);
        return ScanAnswer::accepted(QStringLiteral("Box label for a new product box"));
    });
}

void ProductItemPage::labelChecked(const QString &code, const QList<ProductBox> &boxes)
{
    if (!boxes.isEmpty()) {
        askAddToPhantomBox(boxes);
        return;
    }
    // A label no box has yet is a tag standing for a box type.
    runFlow(m_flow->fetchTag(code), [this](const Tag &tag) { tagFetched(tag); }, {}, m_flow);
}

void ProductItemPage::askAddToPhantomBox(const QList<ProductBox> &boxes)
{
    // The list must not be empty, as first() needs an element; labelChecked() calls this only
    // after testing for that. The first box speaks for the others: the type and the physical box
    // named in the question are taken from it.
    const QString boxType = boxes.first().productBoxType;
    const QString physicalBox = PhantomBoxHelper::phantomBoxId(boxes.first().barcode);
    confirmThen(QStringLiteral("Do you want to add this product to exist box %1: %2 ").arg(boxType, physicalBox),
                QStringLiteral("Add to Phantom Box"), QStringLiteral("Add to ") + physicalBox, [this, boxes] {
                    // The boxes are copied into the lambda, but m_quantity is read through the
                    // page, so the amount sent is the one set when the operator confirms.
                    runFlow(m_flow->addToPhantomBox(m_lot, m_tableName, boxes, m_quantity),
                            [this](const ProductItemFlow::CreatedBox &created) { boxCreated(created); },
                            [this](const QString &text, const std::exception_ptr &) { creationFailed(text); },
                            m_flow);
                });
}

void ProductItemPage::tagFetched(const Tag &tag)
{
    // There is no default case, so a new TagFit value would do nothing here until it gets a case
    // of its own.
    switch (ProductItemFlow::tagFit(m_lot, tag)) {
    case ProductItemFlow::TagFit::Fits:
        // The tag's id becomes the barcode of the new box.
        createBox(tag.tagId, tag.boxType);
        break;
    case ProductItemFlow::TagFit::WrongBoxType: {
        askWrongBoxType(tag);
        break;
    }
    case ProductItemFlow::TagFit::TagWithoutType:
        showWarningNotification(this, QStringLiteral("Tag %1 doesn't have box type").arg(tag.tagId));
        break;
    }
}

void ProductItemPage::askWrongBoxType(const Tag &tag)
{
    // The answer arrives after this method has returned, so the tag is copied. Passing the page as
    // context means the callback is not run if the page is destroyed before the answer comes.
    QCoro::connect(Dialogs::showInfoDialog(
                       this, QStringLiteral("Do you want to create product box with wrong box type: ") + tag.boxType,
                       QStringLiteral("Wrong Box"), QStringLiteral("Create ") + tag.boxType),
                   this, [this, tag](bool create) {
                       if (!create) {
                           m_log.sendInfoMessageToPaperTrail(
                               QStringLiteral("Cancel to create box with wrong box type %1 instead %2")
                                   .arg(tag.boxType, m_lot.boxType));
                           return;
                       }
                       // The message is sent before the creation starts, so the operator's choice
                       // is reported even if createBox() then fails. One arg() call fills all four
                       // markers in a single pass, so a percent sign and digit inside a box type
                       // are not taken for a marker.
                       m_log.sendInfoMessageToPaperTrail(
                           QStringLiteral("Box press sheet %1 positions %2 to wrong box type %3 instead %4")
                               .arg(QString::number(m_lot.pressSheetId),
                                    ProductItemFlow::positionsText(m_lot.positions), tag.boxType, m_lot.boxType));
                       createBox(tag.tagId, tag.boxType);
                   });
}

void ProductItemPage::createBox(const QString &barcode, const QString &boxType)
{
    runFlow(
        m_flow->createBox(m_lot, m_tableName, barcode, boxType, m_quantity),
        [this](const ProductItemFlow::CreatedBox &created) { boxCreated(created); },
        [this](const QString &text, const std::exception_ptr &) { creationFailed(text); }, m_flow);
}

void ProductItemPage::creationFailed(const QString &text)
{
    // Nothing is repeated from here. The page stays open, and the next tap on the scan button
    // enters scanBox(), which first asks the flow about an unanswered creation.
    showTryAgain(text, QStringLiteral("Scan Box To Create Product Box"));
}

void ProductItemPage::boxCreated(const ProductItemFlow::CreatedBox &created)
{
    const ProductBox &box = created.box;
    showInfoNotification(this, QStringLiteral("ProductBox %1 qty-%2 created").arg(box.barcode, QString::number(box.quantity)));
    // A filled tableFailure means the box was made but the lot could not be taken off its table.
    // That is reported and does not stop the path: the page of the new box still opens below.
    if (!created.tableFailure.isEmpty()) {
        // The box is there; the pieces must not be boxed a second time from the table.
        const QString text = QStringLiteral("%1 is made, but the lot is still on table %2 and must be removed there: %3")
                                 .arg(box.barcode, m_tableName, created.tableFailure);
        m_log.sendWarningMessageToPaperTrail(text);
        showWarningNotification(this, text);
    }
    openInstead(OperationEntity(box));
}

void ProductItemPage::createComponents()
{
    if (isLoading())
        return;
    runFlow(
        m_flow->createComponents(m_lot, m_tableName),
        [this](const OperationOutcome<std::optional<Component>> &outcome) {
            // A refusal arrives as an outcome that is not done, so it is handled here in the
            // success callback. The page stays open for another try.
            if (!outcome.isDone()) {
                showTryAgain(outcome.text(), QStringLiteral("Create Component"));
                return;
            }
            const std::optional<Component> &component = outcome.record;
            // A finished outcome can still come without a component, and then there is no record
            // to show or open.
            if (!component)
                return;
            showInfoNotification(this, QStringLiteral("Component %1 qty-%2 created")
                                           .arg(component->barcode, QString::number(component->quantity)));
            openInstead(OperationEntity(*component));
        },
        {}, m_flow);
}

void ProductItemPage::openInstead(const OperationEntity &entity)
{
    // The new box or component takes this page's place.
    replaceBy(Routes::singleOperationPage, entity.toVariant());
}
