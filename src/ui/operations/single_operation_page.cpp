#include "ui/operations/single_operation_page.h"

#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/components_api.h"
#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "ui/operations/operation_failure.h"
#include "ui/shell/error_text.h"
#include "core/settings/network_clients.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/app_style.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/preview_image.h"
#include "core/workflow/phantom_box_helper.h"
#include "core/workflow/progress_helper.h"
#include "core/workflow/single_operation_rules.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr int kPreviewHeight = 200;

using Rules = SingleOperationRules;

// The target page takes this page's place; the task ends only when the target leaves. The page
// itself is gone by then, so nothing here may touch it.
QCoro::Task<void> replaceRoute(QString route, QVariant argument, QVariant resultForReplaced)
{
    Navigator *navigator = NavigationService::navigatorKey();
    if (!navigator)
        co_return;
    try {
        co_await navigator->replace(route, argument, resultForReplaced);
    } catch (const std::exception &error) {
        showWarningNotification(navigator, QStringLiteral("Cannot open ") + route + QStringLiteral(": ")
                                               + QString::fromUtf8(error.what()));
    }
}

// Two strands joining into one: several product boxes in one physical box.
QIcon mergeIcon()
{
    QPixmap pixmap(96, 96);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    path.moveTo(20, 86);
    path.cubicTo(20, 60, 48, 56, 48, 34);
    path.moveTo(76, 86);
    path.cubicTo(76, 60, 48, 56, 48, 34);
    path.moveTo(48, 34);
    path.lineTo(48, 12);
    painter.drawPath(path);
    painter.drawLine(QPointF(48, 8), QPointF(32, 26));
    painter.drawLine(QPointF(48, 8), QPointF(64, 26));
    return QIcon(pixmap);
}

QLabel *stepLine(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

SingleOperationPage *SingleOperationPage::fromRouteArgument(const QVariant &argument)
{
    std::optional<OperationEntity> entity = OperationEntity::fromVariant(argument);
    if (!entity)
        throw std::invalid_argument(
            std::string("singleOperationPage needs a press sheet, product box, component or ship group, not ")
            + (argument.isValid() ? argument.typeName() : "nothing"));
    return new SingleOperationPage(std::move(*entity));
}

SingleOperationPage::SingleOperationPage(OperationEntity entity, QWidget *parent)
    : Page(QString(), parent)
    , m_entity(std::move(entity))
    , m_preview(new PreviewImage(kPreviewHeight))
    , m_progressButton(new QPushButton(QStringLiteral("Progress actions")))
    , m_updateButton(new QPushButton(QStringLiteral("Update")))
    , m_qcButton(new QPushButton(QStringLiteral("QC")))
    , m_mergeButton(new QPushButton)
    , m_scroll(new QScrollArea)
    , m_steps(new QVBoxLayout)
{
    setObjectName(QStringLiteral("singleOperationPage"));
    // Back hands the entity as it is now to the page that opened this one.
    disconnect(appBar(), &AppBar::backRequested, this, nullptr);
    connect(appBar(), &AppBar::backRequested, this, [this] { leave(m_entity.toVariant()); });

    connect(m_preview, &PreviewImage::clicked, this, [this] {
        m_showFront = !m_showFront;
        showPreview();
    });
    contentLayout()->addWidget(m_preview);

    m_progressButton->setObjectName(QStringLiteral("progressActionsButton"));
    m_updateButton->setObjectName(QStringLiteral("updateButton"));
    m_qcButton->setObjectName(QStringLiteral("qcButton"));
    m_mergeButton->setObjectName(QStringLiteral("mergeButton"));
    m_mergeButton->setIcon(mergeIcon());
    m_mergeButton->setIconSize(QSize(44, 44));
    m_mergeButton->setAccessibleName(QStringLiteral("Phantom boxes"));
    m_mergeButton->setToolTip(QStringLiteral("Phantom boxes"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    for (QPushButton *button : {m_progressButton, m_updateButton, m_qcButton, m_mergeButton}) {
        button->setMinimumHeight(72);
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button, 1);
    }
    contentLayout()->addLayout(buttons);
    connect(m_progressButton, &QPushButton::clicked, this,
            [this] { [[maybe_unused]] auto task = runProgressActions(m_entity.workflow()); });
    connect(m_updateButton, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto task = openUpdate(); });
    connect(m_qcButton, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto task = requestQc(); });
    connect(m_mergeButton, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto task = openPhantomBoxes(); });

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("workflowBody"));
    body->setLayout(m_steps);
    m_steps->setContentsMargins(0, 0, 0, 0);
    m_steps->setSpacing(6);
    m_steps->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("workflowList"));
    m_scroll->setWidget(body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Gloved fingers drag the list itself; the scroll bar is only a second way.
    QScroller::grabGesture(m_scroll->viewport(), QScroller::TouchGesture);
    contentLayout()->addWidget(m_scroll, 1);

    if (const PressSheet *sheet = m_entity.pressSheet()) {
        m_frontPreview = sheet->frontPreview();
        m_backPreview = sheet->backPreview();
    }
    refresh();
    showPreview();
    if (m_entity.productBox() || m_entity.component())
        [[maybe_unused]] auto task = loadPreviews();
}

void SingleOperationPage::showEvent(QShowEvent *event)
{
    Page::showEvent(event);
    if (!m_scrolledOnce) {
        m_scrolledOnce = true;
        scrollToOpenStep();
    }
}

void SingleOperationPage::refresh()
{
    appBar()->setTitle(m_entity.title());
    appBar()->setColor(m_entity.isValid() ? AppColors::success : AppColors::danger);
    const QList<std::pair<QPushButton *, Rules::Button>> buttons{
        {m_progressButton, Rules::Button::ProgressActions},
        {m_updateButton, Rules::Button::Update},
        {m_qcButton, Rules::Button::Qc},
        {m_mergeButton, Rules::Button::Merge}};
    for (const auto &[button, kind] : buttons) {
        const Rules::ButtonState state = Rules::buttonState(m_entity, kind);
        button->setVisible(state.shown);
        button->setEnabled(state.enabled);
    }
    rebuildSteps();
}

void SingleOperationPage::rebuildSteps()
{
    while (m_steps->count() > 1) {
        QLayoutItem *item = m_steps->takeAt(0);
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_stepButtons.clear();
    const QList<WorkflowElement> workflow = m_entity.workflow();
    for (qsizetype i = 0; i < workflow.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setObjectName(QStringLiteral("stepDivider"));
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(2);
            m_steps->insertWidget(m_steps->count() - 1, divider);
        }
        QPushButton *button = stepButton(workflow.at(i));
        m_stepButtons.append(button);
        m_steps->insertWidget(m_steps->count() - 1, button);
    }
}

QPushButton *SingleOperationPage::stepButton(const WorkflowElement &step)
{
    const QString title = Rules::stepTitle(m_entity, step);
    const QString status = Rules::statusText(step.status);
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("workflowStep"));
    button->setAccessibleName(title + QLatin1Char('\n') + status);
    button->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(6);
    layout->addWidget(stepLine(title, "stepTitle"));
    QLabel *statusLine = stepLine(status, "stepStatus");
    // The stylesheet colours the status by this property, the same colours everywhere.
    statusLine->setProperty("status", enumMemberName(step.status));
    layout->addWidget(statusLine, 0, Qt::AlignLeft);
    button->setEnabled(Rules::stepEnabled(m_entity, step));
    connect(button, &QPushButton::clicked, this, [this, step] { [[maybe_unused]] auto task = actionClicked(step); });
    return button;
}

void SingleOperationPage::showPreview()
{
    if (m_frontPreview.isEmpty()) {
        m_preview->setUrl(QString());
        return;
    }
    m_preview->setUrl(m_showFront || m_backPreview.isEmpty() ? m_frontPreview : m_backPreview);
}

void SingleOperationPage::scrollToOpenStep()
{
    // After the list has been laid out, so that the step has its place.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *body = m_scroll->widget(); body && body->layout())
            body->layout()->activate();
        const int index = Rules::firstOpenStep(m_entity.workflow());
        QScrollBar *bar = m_scroll->verticalScrollBar();
        if (index < 0 || index >= m_stepButtons.size()) {
            bar->setValue(0);
            return;
        }
        bar->setValue(m_stepButtons.at(index)->y());
    });
}

const BaseNetworkApi &SingleOperationPage::entityApi() const
{
    switch (m_entity.kind()) {
    case OperationEntity::Kind::PressSheet:
        return NetworkClients::pressSheetsApi();
    case OperationEntity::Kind::ProductBox:
        return NetworkClients::productBoxesApi();
    case OperationEntity::Kind::Component:
        return NetworkClients::componentsApi();
    case OperationEntity::Kind::ShipGroup:
        break;
    }
    return NetworkClients::shipGroupsApi();
}

void SingleOperationPage::warn(std::exception_ptr failure, const BaseNetworkApi &api)
{
    showWarningNotification(this, errorText(failure, &api));
}

void SingleOperationPage::replaceWith(const QString &route, const QVariant &argument)
{
    [[maybe_unused]] auto task = replaceRoute(route, argument, m_entity.toVariant());
}

void SingleOperationPage::goToBoxing()
{
    const int sheetId = Rules::boxingSheetId(m_entity);
    if (sheetId == 0) {
        showWarningNotification(this, QStringLiteral("%1 was not boxed from a press sheet").arg(m_entity.displayId()));
        return;
    }
    replaceWith(QStringLiteral("pressSheetBoxingPage"), QVariant(sheetId));
}

QCoro::Task<void> SingleOperationPage::loadPreviews()
{
    QPointer self(this);
    const int order = m_entity.productBox() ? m_entity.productBox()->order : m_entity.component()->order;
    const int item = m_entity.productBox() ? m_entity.productBox()->orderItem : m_entity.component()->orderItem;
    setLoading(true);
    std::exception_ptr failure;
    try {
        const OrderItem orderItem = co_await NetworkClients::ordersApi().fetchOrderItem(order, item);
        if (!self)
            co_return;
        m_frontPreview = orderItem.previewFrontMedium();
        m_backPreview = orderItem.previewBackMedium();
        showPreview();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setLoading(false);
    if (failure)
        warn(failure, NetworkClients::ordersApi());
}

QCoro::Task<void> SingleOperationPage::actionClicked(WorkflowElement step)
{
    if (isLoading())
        co_return;
    const Rules::StepTap tap = Rules::stepTap(step);
    if (tap == Rules::StepTap::Boxing)
        goToBoxing();
    else if (tap == Rules::StepTap::BinningIn)
        co_await openBinningIn();
    else if (tap == Rules::StepTap::BinInfo)
        co_await openBinInfo();
    else if (tap == Rules::StepTap::Shipping)
        co_await goToShipping();
    else if (tap == Rules::StepTap::Progress)
        co_await runProgressActions(QList<WorkflowElement>(1, step));
}

QCoro::Task<void> SingleOperationPage::runProgressActions(QList<WorkflowElement> steps)
{
    QPointer self(this);
    if (isLoading())
        co_return;
    setLoading(true);
    std::exception_ptr failure;
    try {
        const QVariant answer = co_await ProgressHelper::progressActions(m_entity.toVariant(), std::move(steps));
        if (!self)
            co_return;
        if (std::optional<OperationEntity> entity = OperationEntity::fromVariant(answer))
            m_entity = std::move(*entity);
        refresh();
        scrollToOpenStep();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setLoading(false);
    if (failure) {
        warn(failure, entityApi());
        // The entity changed on the server meanwhile: show the operator where it stands now.
        if (isConflict(failure))
            co_await fetchEntityInfo();
        co_return;
    }
    const Rules::AfterProgress next = Rules::afterProgress(m_entity);
    if (next == Rules::AfterProgress::Boxing)
        goToBoxing();
    else if (next == Rules::AfterProgress::Shipping)
        co_await goToShipping();
}

QCoro::Task<void> SingleOperationPage::requestQc()
{
    QPointer self(this);
    const bool confirmed =
        co_await Dialogs::showInfoDialog(this, QStringLiteral("Mark as QC?"), QStringLiteral("QC Dialog"));
    if (!self || !confirmed || isLoading())
        co_return;
    const Transition transition{m_entity.displayId(), WorkflowAction::qc, TransitionEvent::request, PaperSide::notSet};
    setLoading(true);
    std::exception_ptr failure;
    try {
        if (m_entity.productBox()) {
            ProductBox box = co_await NetworkClients::productBoxesApi().requestTransition(transition);
            if (!self)
                co_return;
            m_entity = OperationEntity(std::move(box));
        } else if (m_entity.component()) {
            Component component = co_await NetworkClients::componentsApi().requestTransition(transition);
            if (!self)
                co_return;
            m_entity = OperationEntity(std::move(component));
        }
        refresh();
        scrollToOpenStep();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setLoading(false);
    if (failure)
        warn(failure, entityApi());
}

QCoro::Task<void> SingleOperationPage::openUpdate()
{
    QPointer self(this);
    Navigator *navigator = NavigationService::navigatorKey();
    const ProductBox *box = m_entity.productBox();
    if (!navigator || !box)
        co_return;
    const QVariant result = co_await navigator->push(QStringLiteral("updateProductBoxPage"), QVariant::fromValue(*box));
    if (!self)
        co_return;
    if (result.metaType() == QMetaType::fromType<ProductBox>()) {
        m_entity = OperationEntity(result.value<ProductBox>());
        refresh();
    }
}

QCoro::Task<void> SingleOperationPage::openPhantomBoxes()
{
    QPointer self(this);
    const ProductBox *box = m_entity.productBox();
    if (!box || isLoading())
        co_return;
    const ProductBox current = *box;
    setLoading(true);
    try {
        const QList<ProductBox> boxes = co_await PhantomBoxHelper::fetchPhantomBoxes(current);
        if (!self)
            co_return;
        setLoading(false);
        replaceWith(QStringLiteral("phantomBoxPage"), QVariant::fromValue(boxes));
        co_return;
    } catch (...) {
        if (self) {
            setLoading(false);
            warn(std::current_exception(), NetworkClients::productBoxesApi());
        }
    }
}

QCoro::Task<void> SingleOperationPage::openBinningIn()
{
    QPointer self(this);
    const ProductBox *box = m_entity.productBox();
    // Binning in puts product boxes into a bin; other kinds come to it through their boxes.
    if (!box)
        co_return;
    const ProductBox current = *box;
    setLoading(true);
    QList<ProductBox> boxes;
    try {
        boxes = co_await PhantomBoxHelper::fetchPhantomBoxes(current);
    } catch (...) {
        if (self) {
            setLoading(false);
            warn(std::current_exception(), NetworkClients::productBoxesApi());
        }
        co_return;
    }
    if (!self)
        co_return;
    setLoading(false);
    co_await openOnTopAndReread(QStringLiteral("binningInPage"), QVariant::fromValue(boxes));
}

QCoro::Task<void> SingleOperationPage::openBinInfo()
{
    QPointer self(this);
    setLoading(true);
    Bin bin;
    try {
        bin = co_await NetworkClients::binsApi().fetchBin(m_entity.bin());
    } catch (...) {
        if (self) {
            setLoading(false);
            warn(std::current_exception(), NetworkClients::binsApi());
        }
        co_return;
    }
    if (!self)
        co_return;
    setLoading(false);
    co_await openOnTopAndReread(QStringLiteral("binInfoPage"), QVariant::fromValue(bin));
}

QCoro::Task<void> SingleOperationPage::openOnTopAndReread(QString route, QVariant argument)
{
    QPointer self(this);
    Navigator *navigator = NavigationService::navigatorKey();
    if (!navigator)
        co_return;
    co_await navigator->push(route, argument);
    // What was done up there changed the entity on the server.
    if (self)
        co_await fetchEntityInfo();
}

QCoro::Task<void> SingleOperationPage::fetchEntityInfo()
{
    QPointer self(this);
    setLoading(true);
    std::optional<OperationEntity> fresh;
    std::exception_ptr failure;
    try {
        switch (m_entity.kind()) {
        case OperationEntity::Kind::PressSheet: {
            PressSheet sheet =
                co_await NetworkClients::pressSheetsApi().fetchPressSheet(QString::number(m_entity.pressSheet()->id));
            sheet = co_await NetworkClients::pressSheetItemsApi().fillPressSheetWithItems(std::move(sheet));
            fresh.emplace(std::move(sheet));
            break;
        }
        case OperationEntity::Kind::Component: {
            Component component = co_await NetworkClients::componentsApi().fetchComponent(m_entity.displayId());
            fresh.emplace(std::move(component));
            break;
        }
        case OperationEntity::Kind::ProductBox: {
            ProductBox box = co_await NetworkClients::productBoxesApi().fetchProductBox(m_entity.displayId());
            fresh.emplace(std::move(box));
            break;
        }
        case OperationEntity::Kind::ShipGroup: {
            ShipGroup group = co_await NetworkClients::shipGroupsApi().fetchShipGroup(Rules::shipGroupCode(m_entity));
            fresh.emplace(std::move(group));
            break;
        }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setLoading(false);
    if (failure) {
        warn(failure, entityApi());
        co_return;
    }
    m_entity = std::move(*fresh);
    refresh();
    scrollToOpenStep();
}

QCoro::Task<void> SingleOperationPage::goToShipping()
{
    QPointer self(this);
    setLoading(true);
    try {
        const ShipGroup group = co_await NetworkClients::shipGroupsApi().fetchShipGroup(Rules::shipGroupCode(m_entity));
        if (!self)
            co_return;
        setLoading(false);
        replaceWith(QStringLiteral("shippingMenuPage"), QVariant::fromValue(group));
        co_return;
    } catch (...) {
        if (self) {
            setLoading(false);
            warn(std::current_exception(), NetworkClients::shipGroupsApi());
        }
    }
}
