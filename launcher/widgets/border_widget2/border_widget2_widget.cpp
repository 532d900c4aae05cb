#include "launcher/widgets/border_widget2/border_widget2_widget.h"

#include "launcher/quorvin/qv_button_widget.h"

#include <QPainter>
#include <QPainterPath>

BorderWidget2Widget::BorderWidget2Widget(double width, QColor color, double radius, QWidget *parent)
    : QWidget(parent), m_width(width), m_color(color), m_radius(radius)
{
    m_model = createModel<BorderWidget2Model>(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

BorderWidget2Widget::~BorderWidget2Widget()
{
    m_model->maybeDispose();
}

void BorderWidget2Widget::setBorderWidth(double width)
{
    m_width = width;
    update();
}

void BorderWidget2Widget::paintEvent(QPaintEvent *)
{
    if (m_width <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke lies inside the box: the outer edge follows the radius.
    const QRectF outer = QRectF(rect());
    const QRectF inner = outer.adjusted(m_width, m_width, -m_width, -m_width);
    const double innerRadius = qMax(0.0, m_radius - m_width);
    QPainterPath ring = roundedPath(outer, {m_radius, 0, m_radius, 0});
    ring.addPath(roundedPath(inner, {innerRadius, 0, innerRadius, 0}));
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, m_color);
}
