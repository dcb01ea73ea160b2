#pragma once

#include "core/box_tagging/assign_tags_request.h"
#include "core/box_tagging/box_tagging_flow.h"
#include "ui/shell/base_scaffold.h"

#include <QList>

#include <memory>

class QGridLayout;
class QPushButton;

/// A tag sheet as a grid of its tags: bound ones grey, selected ones green, the others blue. The
/// selection is bound to the page's box type; the page stays on the sheet until every tag is bound.
class AssignTagsListPage : public BaseScaffold
{
    Q_OBJECT
public:
    AssignTagsListPage(const PageContext &context, std::shared_ptr<BoxTaggingFlow> flow, AssignTagsRequest request,
                       QWidget *parent = nullptr);

    const QStringList &selection() const { return m_selection; }
    const TagsSheet &sheet() const { return m_sheet; }
    /// One cell per tag, in sheet order.
    const QList<QPushButton *> &cells() const { return m_cells; }
    QPushButton *assignButton() const { return m_assignButton; }

private:
    void showCells();
    void refresh();
    void assign();

    std::shared_ptr<BoxTaggingFlow> m_flow;
    QString m_boxType;
    QStringList m_selection;
    TagsSheet m_sheet;
    QGridLayout *m_grid;
    QList<QPushButton *> m_cells;
    QPushButton *m_assignButton;
};
