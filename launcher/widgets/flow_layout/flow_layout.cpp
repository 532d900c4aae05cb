/*
 * Arranges items in rows that wrap at the available width. Items are appended by addItem and
 * removed through takeAt, which clear and the destructor both drain from index 0. doLayout is the
 * single placement routine: setGeometry runs it to move the items, and heightForWidth runs it only
 * to measure, so the height reported for a width always matches the placement at that width.
 */
#include "launcher/widgets/flow_layout/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : FlowLayout(spacing, spacing, parent) {}

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QLayout(parent), m_hSpacing(horizontalSpacing), m_vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // Deleting a layout item leaves its widget alive; only clear deletes the widgets.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::clear()
{
    while (QLayoutItem *item = takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // The widget is hidden at once so it vanishes before the deferred deletion runs.
            w->deleteLater();
        }
        delete item;
    }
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
    // QList::value gives nullptr past the end, which is how QLayout callers find the last item.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // No expanding direction, so the layout asks for no more than its hint.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: anything wider wraps.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    bool rowEmpty = true;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue; // hidden widgets take no place
        const QSize size = item->sizeHint();
        // A new row when the item does not fit, unless it is the row's first.
        if (!rowEmpty && x + size.width() > area.right() + 1) {
            x = area.x();
            // Example: the area is 100 wide (right() is 99), items are 60 wide and the gap is 24.
            // The first item sits at x 0 and moves x to 84; 84 + 60 exceeds 100, so the second
            // starts a new row below.
            y += rowHeight + m_vSpacing;
            rowHeight = 0;
            rowEmpty = true;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_hSpacing;
        rowHeight = qMax(rowHeight, size.height());
        rowEmpty = false;
    }
    // rowEmpty is still true after the loop only when no visible item was placed, so an empty
    // layout measures 0 plus its margins.
    const int used = rowEmpty && y == area.y() ? 0 : y + rowHeight - area.y();
    return used + m.top() + m.bottom();
}
