/*
 * Keeps one entity on screen and moves it through its workflow. m_entity is the single source for
 * the title, buttons and steps: SingleOperationRules is asked from it what to show, what a tap
 * means and where to go after progress. Server calls run through runFlow(), and an answered entity
 * comes back through show(), which stores it, redraws and scrolls. Binning, bin info and box
 * update open on top, and their return updates m_entity; boxing, shipping and phantom boxes
 * replace this page instead.
 */
#include "ui/operations/single_operation_page.h"

#include "core/base/failure_of.h"
#include "core/network/conflict_exception.h"
#include "core/workflow/single_operation_rules.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/button_list.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/preview_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>


namespace {

constexpr int kEntityPreviewHeight = 200;

using Rules = SingleOperationRules;

// Two strands joining into one: several product boxes in one physical box.
QIcon mergeIcon()
{
    QPixmap pixmap(96, 96);
    // A new QPixmap has undefined pixels, so it is cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    // The strands start at x 20 and x 76, mirrored about x 48, and meet at (48, 34); one stem goes
    // on from there to the arrow head with its tip at (48, 8).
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
    // The label lies on top of a button, so it lets mouse events through to it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

SingleOperationPage::SingleOperationPage(const PageContext &context, std::shared_ptr<SingleOperationFlow> flow,
                                         QNetworkAccessManager &previews, OperationEntity entity, QWidget *parent)
    : BaseScaffold(context, QString(), parent)
    , m_flow(std::move(flow))
    , m_entity(std::move(entity))
    , m_preview(new PreviewImage(previews, kEntityPreviewHeight))
    , m_progressButton(new QPushButton(QStringLiteral("Progress actions")))
    , m_updateButton(new QPushButton(QStringLiteral("Update")))
    , m_qcButton(new QPushButton(QStringLiteral("QC")))
    , m_mergeButton(new QPushButton)
    , m_scroll(new ButtonList)
{
    setObjectName(QStringLiteral("singleOperationPage"));
    // Back hands the entity as it is now to the page that opened this one.
    disconnect(appBar(), &AppBar::backRequested, this, nullptr);
    // m_entity is read when back is tapped, not now, so the opener gets the changes made
    // meanwhile. After the disconnect this is the one handler this page has left on the signal.
    connect(appBar(), &AppBar::backRequested, this, [this] { leave(m_entity.toVariant()); });

    connect(m_preview, &PreviewImage::clicked, this, [this] {
        // The flag flips even when there is no back picture; showPreview() then stays on the
        // front.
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
    // The button has an icon and no text, so its name has to be given separately.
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
    // The whole workflow goes in here, whereas a tap on a step passes that step alone.
    connect(m_progressButton, &QPushButton::clicked, this, [this] { runProgressActions(m_entity.workflow(), m_progressButton->text()); });
    connect(m_updateButton, &QPushButton::clicked, this, [this] { openUpdate(); });
    connect(m_qcButton, &QPushButton::clicked, this, [this] { requestQc(); });
    connect(m_mergeButton, &QPushButton::clicked, this, &SingleOperationPage::openPhantomBoxes);

    m_scroll->setObjectName(QStringLiteral("workflowList"));
    contentLayout()->addWidget(m_scroll, 1);

    // A press sheet carries its preview addresses itself; for a product box or component they are
    // fetched once the page is drawn.
    if (const PressSheet *sheet = m_entity.pressSheet()) {
        m_frontPreview = sheet->frontPreview();
        m_backPreview = sheet->backPreview();
    }
    refresh();
    showPreview();
    if (m_entity.productBox() || m_entity.component())
        loadPreviews();
}

void SingleOperationPage::showEvent(QShowEvent *event)
{
    BaseScaffold::showEvent(event);
    // A widget gets a show event each time it becomes visible again; scrolling on the first one
    // only keeps the place the operator had scrolled to.
    if (!m_scrolledOnce) {
        m_scrolledOnce = true;
        scrollToOpenStep();
    }
}

// Redraws from m_entity everything but the picture, so it has to follow each assignment to
// m_entity.
void SingleOperationPage::refresh()
{
    appBar()->setTitle(m_entity.title());
    appBar()->setTone(m_entity.isValid() ? QStringLiteral("good") : QStringLiteral("bad"));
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

QList<QPushButton *> SingleOperationPage::stepButtons() const
{
    return m_scroll->buttons();
}

// Button i belongs to step i of the workflow; scrollToOpenStep() uses a step's index to find its
// button.
void SingleOperationPage::rebuildSteps()
{
    QList<QPushButton *> buttons;
    for (const WorkflowElement &step : m_entity.workflow())
        buttons.append(stepButton(step));
    m_scroll->setButtons(buttons);
}

QPushButton *SingleOperationPage::stepButton(const WorkflowElement &step)
{
    const QString title = Rules::stepTitle(m_entity, step);
    const QString status = Rules::statusText(step.status);
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("workflowStep"));
    // Title and status are child labels and the button's own text is empty, so the accessible name
    // is put together here.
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
    // The step is captured by value, because the workflow it came from is replaced with m_entity
    // while the page lives on.
    connect(button, &QPushButton::clicked, this, [this, step] { actionClicked(step); });
    return button;
}

void SingleOperationPage::showPreview()
{
    // Without a front picture nothing is shown, even if there is a back one.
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
        // Activating the layout places the buttons now; before that y() could still be an old or
        // zero position.
        if (QWidget *body = m_scroll->widget(); body && body->layout())
            body->layout()->activate();
        const int index = Rules::firstOpenStep(m_entity.workflow());
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // With no open step to go to, the list starts at the top.
        if (index < 0 || index >= m_scroll->buttons().size()) {
            bar->setValue(0);
            return;
        }
        // If index 2 is the first open step, the third button moves to the top edge. The bar
        // clamps the value, so a step near the end may stay lower.
        bar->setValue(m_scroll->buttons().at(index)->y());
    });
}

void SingleOperationPage::replaceWith(const QString &route, const QVariant &argument)
{
    replaceBy(route, argument, m_entity.toVariant());
}

void SingleOperationPage::goToBoxing()
{
    const int sheetId = Rules::boxingSheetId(m_entity);
    // Id 0 means there is no press sheet to go to: the operator is told so and stays on this page.
    if (sheetId == 0) {
        showWarningNotification(this, QStringLiteral("%1 was not boxed from a press sheet").arg(m_entity.displayId()));
        return;
    }
    replaceWith(Routes::pressSheetBoxingPage, QVariant(sheetId));
}

// Used for answers from the server. The preview addresses are left alone, so the picture stays as
// it was.
void SingleOperationPage::show(const OperationEntity &entity)
{
    m_entity = entity;
    refresh();
    scrollToOpenStep();
}

void SingleOperationPage::loadPreviews()
{
    runFlow(
        m_flow->fetchPreviews(m_entity),
        [this](const std::pair<QString, QString> &previews) {
            m_frontPreview = previews.first;
            m_backPreview = previews.second;
            showPreview();
        },
        {}, m_flow);
}

void SingleOperationPage::actionClicked(const WorkflowElement &step)
{
    if (isLoading())
        return;
    // The rules decide from the current entity together with the step as it was when its button
    // was built.
    switch (Rules::stepTap(m_entity, step)) {
    case Rules::StepTap::Boxing:
        goToBoxing();
        break;
    case Rules::StepTap::BinningIn:
        openBinningIn();
        break;
    case Rules::StepTap::BinInfo:
        openBinInfo();
        break;
    case Rules::StepTap::Shipping:
        goToShipping();
        break;
    case Rules::StepTap::Progress:
        // The step's title is what its button shows, so it serves as the button name in a
        // try-again message.
        runProgressActions(QList<WorkflowElement>(1, step), Rules::stepTitle(m_entity, step));
        break;
    case Rules::StepTap::Nothing:
        break;
    }
}

void SingleOperationPage::runProgressActions(const QList<WorkflowElement> &steps, const QString &buttonText)
{
    if (isLoading())
        return;
    runFlow(
        m_flow->progress(m_entity, steps),
        [this, buttonText](const OperationOutcome<OperationEntity> &outcome) {
            // A failed outcome can bring a record too, so it is shown before success is checked.
            // afterProgress() also depends on this order, since it decides from m_entity.
            if (outcome.hasNews())
                show(outcome.record);
            if (outcome.isDone()) {
                afterProgress();
                return;
            }
            // A record that came with the failure is already on screen, so the entity is read
            // again just for a conflict that brought none.
            showTryAgain(outcome.text(), buttonText);
            // The entity changed on the server meanwhile: show the operator where it stands now.
            if (!outcome.hasNews() && isFailureOf<ConflictException>(outcome.failure))
                fetchEntityInfo();
        },
        {}, m_flow);
}

void SingleOperationPage::afterProgress()
{
    // Any other answer than boxing or shipping leaves the operator on this page.
    const Rules::AfterProgress next = Rules::afterProgress(m_entity);
    if (next == Rules::AfterProgress::Boxing)
        goToBoxing();
    else if (next == Rules::AfterProgress::Shipping)
        goToShipping();
}

void SingleOperationPage::requestQc()
{
    confirmThen(QStringLiteral("Mark as QC?"), QStringLiteral("QC Dialog"), QStringLiteral("Ok"), [this] {
        // Checked when the dialog is confirmed, not when it opens, because a call may have started
        // in between.
        if (isLoading())
            return;
        runFlow(m_flow->requestQc(m_entity), [this](const OperationEntity &entity) { show(entity); }, {},
                m_flow);
    });
}

void SingleOperationPage::openUpdate()
{
    const ProductBox *box = m_entity.productBox();
    if (!box)
        return;
    openOnTop(Routes::updateProductBoxPage, QVariant::fromValue(*box), [this](const QVariant &result) {
        // A result of another type, such as an empty one, leaves the entity unchanged. refresh()
        // is used rather than show(), so the list is not scrolled.
        if (result.metaType() == QMetaType::fromType<ProductBox>()) {
            m_entity = OperationEntity(result.value<ProductBox>());
            refresh();
        }
    });
}

void SingleOperationPage::openPhantomBoxes()
{
    const ProductBox *box = m_entity.productBox();
    if (!box || isLoading())
        return;
    runFlow(
        m_flow->fetchPhantomBoxes(*box),
        [this](const QList<ProductBox> &boxes) {
            replaceWith(Routes::phantomBoxPage, QVariant::fromValue(boxes));
        },
        {}, m_flow);
}

// Fetches the same boxes as openPhantomBoxes(), but keeps this page underneath and reads the
// entity again on return.
void SingleOperationPage::openBinningIn()
{
    // Only a product box's binning step leads here.
    const ProductBox *box = m_entity.productBox();
    if (!box)
        return;
    runFlow(
        m_flow->fetchPhantomBoxes(*box),
        [this](const QList<ProductBox> &boxes) {
            // What is done up there changes the entity on the server.
            openOnTop(Routes::binningInPage, QVariant::fromValue(boxes), [this](const QVariant &) { fetchEntityInfo(); });
        },
        {}, m_flow);
}

void SingleOperationPage::openBinInfo()
{
    runFlow(
        m_flow->fetchBin(m_entity.bin()),
        [this](const Bin &bin) {
            openOnTop(Routes::binInfoPage, QVariant::fromValue(bin), [this](const QVariant &) { fetchEntityInfo(); });
        },
        {}, m_flow);
}

// Called from callbacks and not directly from a tap, so it does not check isLoading() itself.
void SingleOperationPage::fetchEntityInfo()
{
    runFlow(m_flow->fetchEntity(m_entity), [this](const OperationEntity &entity) { show(entity); }, {},
            m_flow);
}

// Reached from a step tap and from afterProgress(). The page is replaced only once the group has
// arrived, so a failed read leaves the operator here.
void SingleOperationPage::goToShipping()
{
    runFlow(
        m_flow->fetchShipGroup(m_entity),
        [this](const ShipGroup &group) {
            replaceWith(Routes::shippingMenuPage, QVariant::fromValue(group));
        },
        {}, m_flow);
}
