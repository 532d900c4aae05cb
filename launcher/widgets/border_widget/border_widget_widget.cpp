#include "launcher/widgets/border_widget/border_widget_widget.h"

#include <QPainter>
#include <QPainterPath>

BorderWidgetWidget::BorderWidgetWidget(double width, QColor color, double radius, QWidget *parent)
    : QWidget(parent), m_width(width), m_color(color), m_radius(radius)
{
    m_model = createModel<BorderWidgetModel>(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

BorderWidgetWidget::~BorderWidgetWidget()
{
    m_model->maybeDispose();
}

void BorderWidgetWidget::paintEvent(QPaintEvent *)
{
    if (m_width <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke lies inside the box, its outer edge on the radius.
    const QRectF outer = QRectF(rect());
    const QRectF inner = outer.adjusted(m_width, m_width, -m_width, -m_width);
    const double innerRadius = qMax(0.0, m_radius - m_width);
    QPainterPath ring;
    ring.addRoundedRect(outer, m_radius, m_radius);
    if (inner.isValid())
        ring.addRoundedRect(inner, innerRadius, innerRadius);
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, m_color);
}
