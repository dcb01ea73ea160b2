/*
 * Edits one ship group through its flow: a new weight, a scanned box or an added product box. Each
 * change is confirmed first, then sent, and the group in the answer goes to showGroup, which
 * stores it in m_group and redraws. The weight field is compared with m_group.weight to decide
 * whether an update is offered. Going back returns m_group to the opener, or a group obtained from
 * the flow when the last update had no answer.
 */
#include "ui/shipping/update_ship_group_page.h"

#include "ui/scan/scanner_request.h"
#include "ui/shell/app_bar.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/step_button.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QPushButton *actionButton(const QString &text, const char *objectName)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setMinimumHeight(96);
    // A tap on the button leaves the focus where it is, for example in the weight field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

UpdateShipGroupPage::UpdateShipGroupPage(const PageContext &context, std::shared_ptr<ShipGroupsFlow> flow,
                                         ShipGroup group, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Update Ship Box"), parent)
    , m_flow(std::move(flow))
    , m_summary(new QLabel)
    , m_weightLabel(new QLabel)
    , m_weight(new QDoubleSpinBox)
    , m_updateWeight(actionButton(QStringLiteral("Update weight"), "updateWeightButton"))
    , m_weightHint(new QLabel(QStringLiteral("A ship box weighs more than 0: enter its weight")))
    , m_boxType(new QLabel)
{
    setObjectName(QStringLiteral("updateShipGroupPage"));
    m_summary->setObjectName(QStringLiteral("shipGroupSummary"));
    m_weightLabel->setObjectName(QStringLiteral("weightLabel"));
    m_boxType->setObjectName(QStringLiteral("boxTypeLine"));
    m_weightHint->setObjectName(QStringLiteral("weightHint"));
    m_weightHint->setProperty("tone", QStringLiteral("bad"));
    m_weight->setObjectName(QStringLiteral("weightField"));
    // Values outside 0 to 1000 cannot be entered; 0 itself can, and offerWeightUpdate deals with
    // it.
    m_weight->setRange(0, 1000);
    m_weight->setSingleStep(0.1);
    m_weight->setDecimals(2);
    m_weight->setMinimumWidth(240);
    // Steps of 0.1 by buttons a gloved finger can hit; the field's own arrows are too small for that.
    m_weight->setButtonSymbols(QAbstractSpinBox::NoButtons);
    auto *change = actionButton(QStringLiteral("Change Box"), "changeBoxButton");
    auto *add = actionButton(QStringLiteral("Add Product Box"), "addProductBoxButton");

    contentLayout()->addWidget(m_summary);
    auto *weightRow = new QHBoxLayout;
    weightRow->setSpacing(24);
    weightRow->addWidget(m_weightLabel);
    // The field is added after the first button, so the row reads minus, field, plus.
    for (const auto &[text, steps] : {std::pair{QStringLiteral("−"), -1}, std::pair{QStringLiteral("+"), 1}}) {
        auto *step = new StepButton(text, m_weight, steps);
        step->setObjectName(QStringLiteral("weightStep"));
        step->setFixedWidth(96);
        weightRow->addWidget(step);
        if (steps < 0)
            weightRow->addWidget(m_weight);
    }
    weightRow->addStretch(1);
    contentLayout()->addLayout(weightRow);
    contentLayout()->addWidget(m_weightHint);
    contentLayout()->addWidget(m_updateWeight);
    contentLayout()->addWidget(m_boxType);
    contentLayout()->addWidget(change);
    contentLayout()->addWidget(add);
    contentLayout()->addStretch(1);

    connect(m_weight, &QDoubleSpinBox::valueChanged, this, [this] { offerWeightUpdate(); });
    connect(m_updateWeight, &QPushButton::clicked, this, [this] { updateWeight(); });
    connect(change, &QPushButton::clicked, this, [this] { changeBox(); });
    connect(add, &QPushButton::clicked, this, [this] { addProductBox(); });
    // The opener gets the group as the server last answered.
    disconnect(appBar(), &AppBar::backRequested, this, nullptr);
    // Connected after the disconnect above, which cuts every connection from this signal to the
    // page and would remove this one too.
    connect(appBar(), &AppBar::backRequested, this, [this] { leaveWithTheGroup(); });
    // Comes last: it fills the widgets and sets m_group, which the handlers above read.
    showGroup(group);
}

void UpdateShipGroupPage::leaveWithTheGroup()
{
    // With no update unanswered, m_group is handed back at once, even while loading. Otherwise the
    // group is requested first, and the page leaves only when that succeeds.
    if (!m_flow->lastUpdateUnanswered()) {
        leave(QVariant::fromValue(m_group));
        return;
    }
    if (isLoading())
        return;
    runFlow(m_flow->groupToLeaveWith(m_group), [this](const ShipGroup &group) { leave(QVariant::fromValue(group)); },
            {}, m_flow);
}

void UpdateShipGroupPage::showGroup(const ShipGroup &group)
{
    // Set before the field: setValue can emit valueChanged, and offerWeightUpdate then compares
    // with the new group's weight, not the old one's.
    m_group = group;
    const QString weight = ShipGroupsFlow::weightText(group.weight);
    m_summary->setText(QStringLiteral("Order: ") + QString::number(group.order) + QStringLiteral(" Weight: ") + weight);
    m_weightLabel->setText(QStringLiteral("Weight: ") + weight);
    m_boxType->setText(QStringLiteral("Box Type: ") + group.productBoxType);
    // A weight typed but not yet saved is overwritten here, also after a box change or an added
    // product box.
    m_weight->setValue(group.weight);
    // Called even though valueChanged is connected: after 2.5 is typed and saved, setValue(2.5)
    // changes nothing and emits nothing, and the button would stay enabled.
    offerWeightUpdate();
}

void UpdateShipGroupPage::offerWeightUpdate()
{
    // The server takes a weight of 0 as "unchanged": it can never be saved, so it is not offered.
    const double weight = m_weight->value();
    // With a group weight of 1.2, the field at 1.2 leaves the button disabled and the hint hidden,
    // 0 shows the hint, and 1.3 enables the button.
    const bool changed = weight != m_group.weight;
    m_weightHint->setVisible(changed && weight <= 0);
    m_updateWeight->setEnabled(changed && weight > 0);
}

void UpdateShipGroupPage::updateWeight()
{
    if (isLoading())
        return;
    // Read once, so the weight the operator confirms is the one sent, whatever the field holds by
    // then.
    const double weight = m_weight->value();
    const QString newWeight = ShipGroupsFlow::weightText(weight);
    const QString oldWeight = ShipGroupsFlow::weightText(m_group.weight);
    confirmThen(QStringLiteral("Change weight from %1 to %2?").arg(oldWeight, newWeight),
                QStringLiteral("Change weight"), QStringLiteral("Update to ") + newWeight, [this, weight] {
                    runFlow(
                        m_flow->updateWeight(m_group, weight), [this](const ShipGroup &group) { showGroup(group); },
                        [this](const QString &text, const std::exception_ptr &) { showTryAgain(text, m_updateWeight->text()); },
                        m_flow);
                });
}

void UpdateShipGroupPage::onFieldSubmitted(QWidget *field)
{
    // Return follows the same rule as the button, so an unchanged weight or 0 starts nothing.
    if (field == m_weight && m_updateWeight->isEnabled())
        updateWeight();
}

void UpdateShipGroupPage::changeBox()
{
    if (isLoading())
        return;
    // The scanned code is resolved to a tag first, because the confirmation names the tag's box
    // type.
    scanThen(navigator(), scans(), this, QStringLiteral("Scan new box"), [this](const QString &code) {
        runFlow(m_flow->fetchTag(code), [this](const Tag &tag) { confirmBoxChange(tag); }, {}, m_flow);
        return ScanAnswer::accepted(QStringLiteral("New box for ship group ") + m_group.barcode);
    });
}

void UpdateShipGroupPage::confirmBoxChange(const Tag &tag)
{
    confirmThen(QStringLiteral("Change box type from %1 to %2?").arg(m_group.productBoxType, tag.boxType),
                QStringLiteral("Change Box"), QStringLiteral("Update to ") + tag.boxType, [this, tag] {
                    runFlow(
                        m_flow->changeBox(m_group, tag), [this](const ShipGroup &group) { showGroup(group); },
                        tryAgainOn(QStringLiteral("Change Box")),
                        m_flow);
                });
}

void UpdateShipGroupPage::addProductBox()
{
    if (isLoading())
        return;
    scanThen(navigator(), scans(), this, QStringLiteral("Scan Product Box to add"), [this](const QString &code) {
        // Unlike in changeBox, the code is not looked up before the question; it reaches the flow
        // as scanned.
        confirmThen(QStringLiteral("Add Product Box %1 to Ship Group %2?").arg(code, m_group.barcode),
                    QStringLiteral("Add Product Box"), QStringLiteral("Add ") + code, [this, code] {
                        runFlow(
                            m_flow->addProductBox(m_group, code),
                            [this, code](const ShipGroup &group) {
                                showGroup(group);
                                showInfoNotification(this,
                                                     QStringLiteral("Product Box ") + code + QStringLiteral(" added"));
                            },
                            tryAgainOn(QStringLiteral("Add Product Box")),
                            m_flow);
                    });
        return ScanAnswer::accepted(QStringLiteral("Product Box to add to ship group ") + m_group.barcode);
    });
}
