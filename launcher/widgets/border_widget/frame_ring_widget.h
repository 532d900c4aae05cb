#pragma once
// What BorderWidgetWidget and BorderWidget2Widget draw: an outline of one
// width and colour lying inside the box, its outer edge on the corner radii,
// transparent inside and to the mouse, as large as its parent lets it be.
#include "launcher/quorvin/qv_button_widget.h"

#include <QColor>
#include <QWidget>

class FrameRingWidget : public QWidget
{
    Q_OBJECT
public:
    FrameRingWidget(double width, QColor color, QVCornerRadii radii, QWidget *parent = nullptr);

    void setBorderWidth(double width);
    double borderWidth() const { return m_width; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_width;
    QColor m_color;
    QVCornerRadii m_radii;
};
