/*
 * A FrameRingWidget with the same radius on all four corners, and a model made with the widget and
 * disposed with it.
 */
#include "launcher/widgets/border_widget/border_widget_widget.h"

BorderWidgetWidget::BorderWidgetWidget(double width, QColor color, double radius, QWidget *parent)
    : FrameRingWidget(width, color, QVCornerRadii::all(radius), parent), m_radius(radius)
{
    m_model = createModel<BorderWidgetModel>(this);
}

BorderWidgetWidget::~BorderWidgetWidget()
{
    m_model->maybeDispose();
}
