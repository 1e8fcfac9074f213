/*
 * Wraps layout items into rows, with one static placement routine behind both the height query and
 * the real layout. heightForWidth() and setGeometry() each take off the margins, measure the items
 * by their size hints and run positions(), so the height reported for a width matches the rows
 * laid out at that width. The layout owns its items and deletes them when it is destroyed.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt(0) gives null once the list is empty, which ends the loop.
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

QList<QPoint> FlowLayout::positions(const QList<QSize> &sizes, int width, int spacing, int *height)
{
    QList<QPoint> result;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const QSize &size : sizes) {
        // With spacing 10 and width 120, items 50, 60 and 40 wide land at x 0, 60 and, one row
        // down, 0: the second ends exactly on 120 and stays, the third would reach 170.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        result.append(QPoint(x, y));
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    if (height)
        *height = y + rowHeight;
    return result;
}

namespace {

QList<QSize> idealSizes(const QList<QLayoutItem *> &items)
{
    QList<QSize> sizes;
    for (QLayoutItem *item : items)
        sizes.append(item->sizeHint());
    return sizes;
}

} // namespace

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    int height = 0;
    positions(idealSizes(m_items), width - margins.left() - margins.right(), m_spacing, &height);
    return height + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->sizeHint());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<QSize> sizes = idealSizes(m_items);
    const QList<QPoint> placed = positions(sizes, area.width(), m_spacing, nullptr);
    for (qsizetype index = 0; index < m_items.size(); ++index)
        m_items[index]->setGeometry(QRect(area.topLeft() + placed[index], sizes[index]));
}
