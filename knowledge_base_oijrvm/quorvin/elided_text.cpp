/*
 * Draws plain text wrapped to a few lines with the last one elided, and lays items out in rows
 * that wrap. ElidedText computes its lines once per width in linesAt, and both heightForWidth and
 * paintEvent read that cached result, so a layout pass followed by a paint lays the text out only
 * once. FlowLayout's arrange both measures the height for a given width and places the items, so
 * its height answer and its placement always agree.
 */
#include "knowledge_base_oijrvm/quorvin/elided_text.h"

#include "qv_commons/display_text.h"
#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace knowledge_base_oijrvm {

ElidedText::ElidedText(int maxLines, QWidget *parent) : QWidget(parent), m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedText::setText(const QString &text)
{
    // Shown on a few lines: a longer backend text would only be laid out for nothing.
    const QString shown = qv::displayText(text, qv::kDescriptionChars);
    if (shown == m_text)
        return;
    m_text = shown;
    // Drops the cached lines so the next linesAt lays the new text out again; updateGeometry is
    // needed because the line count, and so the height, may change.
    m_linesWidth = -1;
    updateGeometry();
    update();
}

void ElidedText::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ElidedText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ElidedText::changeEvent(QEvent *event)
{
    // Line breaks depend on the font's metrics, so a new font makes the cached lines stale.
    if (event->type() == QEvent::FontChange)
        m_linesWidth = -1;
    QWidget::changeEvent(event);
}

QStringList ElidedText::linesAt(int width) const
{
    if (width == m_linesWidth)
        return m_lines;
    QStringList lines;
    // An empty text or a non-positive width yields no lines and leaves the cache untouched.
    if (m_text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font());
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all remaining text, with whitespace collapsed, and elides it
        // to the width; with maxLines 3, lines one and two wrap normally and the third holds
        // everything left.
        if (int(lines.size()) == m_maxLines - 1) {
            const QString rest = m_text.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    m_linesWidth = width;
    m_lines = lines;
    return lines;
}

int ElidedText::heightForWidth(int width) const
{
    // Even an empty text keeps the height of one line, matching minimumSizeHint.
    const int lines = qMax(1, int(linesAt(width).size()));
    return lines * QFontMetrics(font()).lineSpacing();
}

QSize ElidedText::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Asks for the text's single-line width, but never more than 400 pixels.
    return {qMin(metrics.horizontalAdvance(m_text), 400), metrics.lineSpacing()};
}

QSize ElidedText::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).lineSpacing()};
}

void ElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color);
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    int y = 0;
    for (const QString &line : linesAt(width())) {
        painter.drawText(QRect(0, y, width(), lineHeight), int(m_alignment | Qt::AlignVCenter), line);
        y += lineHeight;
    }
}

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes each one it still holds.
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

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    int x = rect.x(), y = rect.y(), rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        const QSize hint = item->sizeHint();
        // Wraps only when the item is not first in its row. For example, with a rect 100 wide,
        // items 60 wide and spacing 10, the second item would start at 70 and end at 130, so it
        // moves to a new row.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + m_spacing;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_spacing;
        rowHeight = qMax(rowHeight, hint.height());
    }
    // Height is the bottom of the last row measured from the rect's top.
    return y + rowHeight - rect.y();
}

} // namespace knowledge_base_oijrvm
