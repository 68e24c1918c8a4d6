/*
 * Places items in rows that wrap at the available width. arrange serves both setGeometry, which
 * moves items, and heightForWidth, which only measures, so the two agree. The minimum size is the
 * largest single item, since any item can sit on a row of its own.
 */
#include "app/ui/widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(int horizontalGap, int verticalGap, QWidget *parent)
    : QLayout(parent), m_horizontalGap(horizontalGap), m_verticalGap(verticalGap)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt answers null past the end, which ends this loop; the layout owns its items and
    // deletes them.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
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

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Rows first, so the items of a row can be centred on its height.
    QList<QList<QLayoutItem *>> rows{{}};
    int x = area.x();
    for (QLayoutItem *item : m_items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const int width = item->sizeHint().width();
        // A new row starts only when the current row already holds an item and this one would pass
        // the right edge. With area x 0, width 100, gap 8 and widths 60 and 40, 68 + 40 > 100, so
        // the 40 wraps. An item wider than the area gets a row to itself.
        if (x > area.x() && x + width > area.right() + 1) {
            rows.append(QList<QLayoutItem *>());
            x = area.x();
        }
        rows.last().append(item);
        x += width + m_horizontalGap;
    }
    int y = area.y();
    for (const QList<QLayoutItem *> &row : rows) {
        int rowHeight = 0;
        for (const QLayoutItem *item : row)
            rowHeight = qMax(rowHeight, item->sizeHint().height());
        x = area.x();
        if (m_centredRows) {
            // Starting at minus one gap counts only the gaps between items: widths 60 and 40 with
            // gap 8 make 108, and in a width of 200 the row starts 46 in.
            int rowWidth = -m_horizontalGap;
            for (const QLayoutItem *item : row)
                rowWidth += item->sizeHint().width() + m_horizontalGap;
            x += qMax(0, (area.width() - rowWidth) / 2);
        }
        for (QLayoutItem *item : row) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2), hint));
            x += hint.width() + m_horizontalGap;
        }
        y += rowHeight + m_verticalGap;
    }
    // The trailing gap is taken back. With no visible items the height is just the top and bottom
    // margins.
    return y - m_verticalGap - rect.y() + contentsMargins().bottom();
}
