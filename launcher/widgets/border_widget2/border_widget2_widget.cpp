/*
 * A FrameRingWidget with the two left corners at the radius and the two right ones square, and a
 * model tied to its life.
 */
#include "launcher/widgets/border_widget2/border_widget2_widget.h"

BorderWidget2Widget::BorderWidget2Widget(double width, QColor color, double radius, QWidget *parent)
    : FrameRingWidget(width, color, {radius, 0, radius, 0}, parent)
{
    m_model = createModel<BorderWidget2Model>(this);
}

BorderWidget2Widget::~BorderWidget2Widget()
{
    m_model->maybeDispose();
}
