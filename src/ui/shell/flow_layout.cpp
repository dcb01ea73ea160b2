/*
 * Breaks a row of items into lines that fit the width. One routine both measures and places, so
 * the height promised for a width is the height the placed lines take.
 */
#include "ui/shell/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items only; the widgets belong to their parent widget. `takeAt` returns null
// once the list is empty, which ends the loop.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The widest and the tallest single item: lines can break between items, but not inside one.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    // Items of one line, placed once the line is full, centred on the line's height.
    QList<QPair<QLayoutItem *, QSize>> line;
    int lineWidth = 0;
    int lineHeight = 0;
    const auto endLine = [&] {
        int x = area.x();
        for (const auto &[item, size] : std::as_const(line)) {
            if (place)
                item->setGeometry(QRect(QPoint(x, y + (lineHeight - size.height()) / 2), size));
            x += size.width() + m_gap;
        }
        y += lineHeight;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // In a width of 300 with a gap of 12, items of 100 and 120 make 232; a third of 90 would
        // need 334 and starts the next line.
        if (!line.isEmpty() && lineWidth + m_gap + size.width() > area.width()) {
            endLine();
            y += m_gap;
        }
        lineWidth += (line.isEmpty() ? 0 : m_gap) + size.width();
        lineHeight = std::max(lineHeight, size.height());
        line.append({item, size});
    }
    // The loop closes a line only when another item follows, so the last one is closed here.
    endLine();
    // `y` started below the top margin, so only the bottom one is still to be added.
    return y - rect.y() + contentsMargins().bottom();
}
