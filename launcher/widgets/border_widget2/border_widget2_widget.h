#pragma once
// The frame of a selectable card: an outline with the two left corners
// rounded and the two right ones square, transparent inside.
#include "launcher/widgets/border_widget2/border_widget2_model.h"

#include <QColor>
#include <QWidget>
#include <memory>

class BorderWidget2Widget : public QWidget
{
    Q_OBJECT
public:
    BorderWidget2Widget(double width, QColor color, double radius, QWidget *parent = nullptr);
    ~BorderWidget2Widget() override;

    void setBorderWidth(double width);
    double borderWidth() const { return m_width; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::shared_ptr<BorderWidget2Model> m_model;
    double m_width;
    QColor m_color;
    double m_radius;
};
