/*
 * Lets the operator choose a box type and a number of tags for one tag sheet, then either binds
 * the full sheet directly or hands a request to the tag grid page. TagSheetRules decides which
 * controls are visible and words the buttons, while the flow fetches the box types and does the
 * binding. The choices are mirrored in m_chosenQuantity and m_chosenType through the combo boxes'
 * signals, and refresh rewrites the button texts from them.
 */
#include "ui/box_tagging/assign_box_page.h"

#include "core/box_tagging/assign_tags_request.h"
#include "core/box_tagging/tag_sheet_rules.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The layout makes the combo box a child of the row, so hiding the row hides label and choice
// together. The common minimum label width lines the choices up.
QWidget *labelledRow(const QString &label, QComboBox *choice)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto *text = new QLabel(label);
    text->setMinimumWidth(260);
    layout->addWidget(text);
    layout->addWidget(choice, 1);
    choice->setMinimumHeight(72);
    choice->setFocusPolicy(Qt::NoFocus);
    return row;
}

} // namespace

AssignBoxPage::AssignBoxPage(const PageContext &context, std::shared_ptr<BoxTaggingFlow> flow, TagsSheet sheet,
                             QWidget *parent)
    : BaseScaffold(context, QStringLiteral("ASSIGN PAGE"), parent)
    , m_flow(std::move(flow))
    , m_sheet(std::move(sheet))
    , m_quantityBox(new QComboBox)
    , m_typeBox(new QComboBox)
    , m_noBoxTypes(new QLabel(QStringLiteral("No box types available")))
    , m_assignQuantity(new QPushButton)
    , m_assignFullSheet(new QPushButton)
    , m_filledSheet(new QPushButton(QStringLiteral("Show Filled Sheet")))
{
    setObjectName(QStringLiteral("assignBoxPage"));
    m_quantityBox->setObjectName(QStringLiteral("tagsQuantityChoice"));
    m_typeBox->setObjectName(QStringLiteral("boxTypeChoice"));
    m_noBoxTypes->setObjectName(QStringLiteral("noBoxTypes"));
    m_noBoxTypes->hide();
    m_assignQuantity->setObjectName(QStringLiteral("assignQuantityButton"));
    m_assignFullSheet->setObjectName(QStringLiteral("assignFullSheetButton"));
    m_filledSheet->setObjectName(QStringLiteral("showFilledSheetButton"));
    for (QPushButton *button : {m_assignQuantity, m_assignFullSheet, m_filledSheet}) {
        button->setMinimumHeight(112);
        button->setFocusPolicy(Qt::NoFocus);
    }
    // Each entry carries its number as data, which the handler reads back instead of parsing the
    // text. Filling happens before the signal is connected, so m_chosenQuantity keeps its initial
    // 1 until the choice changes.
    for (const int quantity : TagSheetRules::quantities(m_sheet))
        m_quantityBox->addItem(QString::number(quantity), quantity);

    const TagSheetRules::AssignPageView view = TagSheetRules::assignPageView(m_sheet);
    m_quantityRow = labelledRow(QStringLiteral("Tags quantity:"), m_quantityBox);
    m_quantityRow->setVisible(view.quantityRow);
    m_assignQuantity->setVisible(view.assignButtons);
    m_assignFullSheet->setVisible(view.assignButtons);
    m_filledSheet->setVisible(view.filledSheetButton);

    auto *column = new QVBoxLayout;
    column->setSpacing(24);
    column->addWidget(m_quantityRow);
    column->addWidget(labelledRow(QStringLiteral("Box:"), m_typeBox));
    column->addWidget(m_noBoxTypes);
    column->addSpacing(16);
    column->addWidget(m_assignQuantity);
    column->addWidget(m_assignFullSheet);
    column->addWidget(m_filledSheet);
    auto *centred = new QHBoxLayout;
    // Stretches of 1, 4 and 1 give the column about four sixths of the width. The 1 above and 2
    // below put a third of the spare height over it.
    centred->addStretch(1);
    centred->addLayout(column, 4);
    centred->addStretch(1);
    contentLayout()->addStretch(1);
    contentLayout()->addLayout(centred);
    contentLayout()->addStretch(2);

    connect(m_quantityBox, &QComboBox::currentIndexChanged, this, [this] {
        m_chosenQuantity = m_quantityBox->currentData().toInt();
        refresh();
    });
    // This must be connected before the types arrive: the first item added to the empty combo box
    // becomes current, and that signal is what sets m_chosenType.
    connect(m_typeBox, &QComboBox::currentTextChanged, this, [this](const QString &type) {
        m_chosenType = type;
        refresh();
    });
    connect(m_assignQuantity, &QPushButton::clicked, this, &AssignBoxPage::assignQuantity);
    connect(m_assignFullSheet, &QPushButton::clicked, this, &AssignBoxPage::assignFullSheet);
    connect(m_filledSheet, &QPushButton::clicked, this, [this] {
        // The tag list stays empty, so the grid opens with nothing selected. The type may be empty
        // too when there are no box types.
        const AssignTagsRequest request{m_chosenType, {}, m_sheet};
        [[maybe_unused]] auto replacing = navigator().replace(this, Routes::assignTagsListPage, request.toText());
    });
    // Gives the two assign buttons their first texts, as no signal has reached refresh yet.
    refresh();
    // A failed fetch is handled like an empty reply after its warning: the page stays usable for
    // looking at the sheet.
    runFlow(
        m_flow->fetchEnabledBoxes(), [this](const QList<Box> &boxes) { showBoxTypes(boxes); },
        [this](const QString &text, const std::exception_ptr &) {
            showWarningNotification(this, text);
            showBoxTypes({});
        },
        m_flow);
}

void AssignBoxPage::showBoxTypes(const QList<Box> &boxes)
{
    m_typeBox->addItems(TagSheetRules::typeNames(boxes));
    // Without a box type nothing can be bound; the filled sheet can still be looked at.
    m_noBoxTypes->setVisible(boxes.isEmpty());
    m_typeBox->setEnabled(!boxes.isEmpty());
    m_assignQuantity->setEnabled(!boxes.isEmpty());
    m_assignFullSheet->setEnabled(!boxes.isEmpty());
}

void AssignBoxPage::refresh()
{
    m_assignQuantity->setText(TagSheetRules::assignQuantityText(m_chosenType, m_chosenQuantity));
    m_assignFullSheet->setText(TagSheetRules::assignFullSheetText(m_chosenType, m_sheet.id));
}

void AssignBoxPage::assignQuantity()
{
    // Nothing is bound here. The free tags picked for the chosen quantity become the grid's
    // initial selection, which the operator can still change there before assigning.
    const AssignTagsRequest request{m_chosenType, TagSheetRules::firstFreeTagIds(m_sheet, m_chosenQuantity), m_sheet};
    [[maybe_unused]] auto replacing = navigator().replace(this, Routes::assignTagsListPage, request.toText());
}

void AssignBoxPage::assignFullSheet()
{
    // Type and sheet id are copied so that the message names what was sent, whatever the combo box
    // shows when the reply comes.
    const QString type = m_chosenType;
    const int sheetId = m_sheet.id;
    runFlow(
        m_flow->assignFullSheet(type, sheetId),
        [this, type, sheetId] {
            showInfoNotification(this, TagSheetRules::fullSheetAssignedText(type, sheetId));
            leave();
        },
        {}, m_flow);
}
