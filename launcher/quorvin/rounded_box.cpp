#include "launcher/quorvin/rounded_box.h"

#include <QPainter>
#include <QPainterPath>

QVRoundedBox::QVRoundedBox(Look look, QWidget *parent) : QWidget(parent), m_look(std::move(look)) {}

void QVRoundedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_look.outline) {
        p.fillPath(roundedPath(QRectF(rect()), m_look.radii), m_look.fill);
        return;
    }
    // The line's middle half a pixel in, so that all of it lies inside the box.
    const QPainterPath path = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_look.radii);
    p.fillPath(path, m_look.fill);
    p.setPen(QPen(*m_look.outline, 1));
    p.drawPath(path);
}
