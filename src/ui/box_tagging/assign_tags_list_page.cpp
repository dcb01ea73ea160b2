/*
 * Draws a tag sheet as a grid of buttons, keeps the selected tag ids and binds them to the
 * request's box type. A click changes m_selection and calls refresh, which recolours the existing
 * cells; a successful assign brings new tags and calls showCells, which builds the cells anew.
 * Cells and tags are matched by index, so m_sheet.tags must not change without showCells
 * following.
 */
#include "ui/box_tagging/assign_tags_list_page.h"

#include "core/box_tagging/tag_sheet_rules.h"
#include "ui/shell/button_list.h"
#include "ui/shell/dialogs.h"

#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace {

constexpr int kGridColumns = 3;

// The names end up in the cells' "state" property for the style sheet, so a change here has to be
// made there as well.
const char *stateName(TagSheetRules::CellState state)
{
    switch (state) {
    case TagSheetRules::CellState::bound:
        return "bound";
    case TagSheetRules::CellState::selected:
        return "selected";
    case TagSheetRules::CellState::free:
        break;
    }
    return "free";
}

} // namespace

// The request's tag list becomes the initial selection, so tags chosen on the previous page appear
// selected at once.
AssignTagsListPage::AssignTagsListPage(const PageContext &context, std::shared_ptr<BoxTaggingFlow> flow,
                                       AssignTagsRequest request, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("ASSIGN PAGE"), parent)
    , m_flow(std::move(flow))
    , m_boxType(std::move(request.boxType))
    , m_selection(std::move(request.tagsList))
    , m_sheet(std::move(request.sheet))
    , m_grid(new QGridLayout)
    , m_assignButton(new QPushButton(QStringLiteral("Assign")))
{
    setObjectName(QStringLiteral("assignTagsListPage"));
    auto *body = new QWidget;
    body->setLayout(m_grid);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(8);
    auto *scroll = new QScrollArea;
    setUpTouchScroll(scroll, body);
    contentLayout()->addWidget(scroll, 1);
    m_assignButton->setObjectName(QStringLiteral("assignButton"));
    m_assignButton->setMinimumHeight(88);
    m_assignButton->setFocusPolicy(Qt::NoFocus);
    contentLayout()->addWidget(m_assignButton);
    connect(m_assignButton, &QPushButton::clicked, this, &AssignTagsListPage::assign);
    showCells();
}

void AssignTagsListPage::showCells()
{
    // Deleting a button also takes it out of the grid layout. This is reached from the constructor
    // and from assign's reply, not from a cell's own click, so no cell is deleted while it is
    // still sending its signal.
    qDeleteAll(m_cells);
    m_cells.clear();
    for (qsizetype i = 0; i < m_sheet.tags.size(); ++i) {
        const Tag &tag = m_sheet.tags.at(i);
        auto *cell = new QPushButton(TagSheetRules::cellText(tag));
        cell->setObjectName(QStringLiteral("tagCell"));
        cell->setMinimumHeight(96);
        cell->setFocusPolicy(Qt::NoFocus);
        // The id is copied because the tag it comes from is replaced when a reply brings new tags.
        connect(cell, &QPushButton::clicked, this, [this, tagId = tag.tagId] {
            TagSheetRules::toggle(m_selection, tagId);
            refresh();
        });
        // Cells fill row by row: with three columns, index 7 lands in row 2, column 1, both
        // counted from 0.
        m_grid->addWidget(cell, static_cast<int>(i / kGridColumns), static_cast<int>(i % kGridColumns));
        m_cells << cell;
    }
    refresh();
}

void AssignTagsListPage::refresh()
{
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        QPushButton *cell = m_cells.at(i);
        cell->setProperty("state", stateName(TagSheetRules::cellState(m_sheet.tags.at(i), m_selection)));
        // The colour says what the tag is; the frame says it is chosen, also on a grey cell.
        cell->setProperty("chosen", m_selection.contains(m_sheet.tags.at(i).tagId));
        // The style sheet reads the property only when the cell is polished again.
        cell->style()->unpolish(cell);
        cell->style()->polish(cell);
    }
    // Binding needs a type: the page opened for a filled sheet without box types has none.
    m_assignButton->setEnabled(!m_selection.isEmpty() && !m_boxType.isEmpty());
}

void AssignTagsListPage::assign()
{
    // The copy keeps the message true to what was sent, as m_selection may differ by the time the
    // reply is handled.
    const QStringList selection = m_selection;
    runFlow(
        m_flow->assignTags(selection, m_boxType, m_sheet.id),
        [this, selection](const TagsSheet &sheet) {
            showInfoNotification(this, TagSheetRules::tagsAssignedText(m_boxType, selection));
            if (!TagSheetRules::hasFreeTags(sheet)) {
                leave();
                return;
            }
            // Only the tags are taken from the reply; the sheet's id stays. The selection is
            // emptied before the cells are built, because showCells ends in refresh, which colours
            // them and sets the assign button by it.
            m_sheet.tags = sheet.tags;
            m_selection.clear();
            showCells();
        },
        {}, m_flow);
}
