/*
 * Paints an outline shaped like a ring: a rounded outer path with a smaller rounded inner path cut
 * out by odd-even filling, so the inside stays transparent.
 */
#include "launcher/widgets/border_widget/frame_ring_widget.h"

#include <QPainter>
#include <QPainterPath>

FrameRingWidget::FrameRingWidget(double width, QColor color, QVCornerRadii radii, QWidget *parent)
    : QWidget(parent), m_width(width), m_color(color), m_radii(radii)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The frame is only a drawing laid over other controls, so clicks pass through to what lies
    // under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameRingWidget::setBorderWidth(double width)
{
    m_width = width;
    update();
}

void FrameRingWidget::paintEvent(QPaintEvent *)
{
    if (m_width <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke lies inside the box: the outer edge follows the radii, the
    // inner one the radii less the width.
    const QRectF outer = QRectF(rect());
    const QRectF inner = outer.adjusted(m_width, m_width, -m_width, -m_width);
    const auto less = [this](double r) { return qMax(0.0, r - m_width); };
    QPainterPath ring = roundedPath(outer, m_radii);
    // With width 2 in a 100 x 40 box and radius 12, the inner edge is 96 x 36 at (2, 2) with
    // radius 10; a width over half the box makes inner invalid, and the whole shape is filled
    // solid.
    if (inner.isValid())
        ring.addPath(roundedPath(inner, {less(m_radii.topLeft), less(m_radii.topRight), less(m_radii.bottomLeft),
                                         less(m_radii.bottomRight)}));
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, m_color);
}
