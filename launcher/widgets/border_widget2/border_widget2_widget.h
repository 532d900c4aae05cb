#pragma once
// The frame of a selectable card: an outline with the two left corners
// rounded and the two right ones square, transparent inside.
#include "launcher/widgets/border_widget/frame_ring_widget.h"
#include "launcher/widgets/border_widget2/border_widget2_model.h"

#include <memory>

class BorderWidget2Widget : public FrameRingWidget
{
    Q_OBJECT
public:
    BorderWidget2Widget(double width, QColor color, double radius, QWidget *parent = nullptr);
    ~BorderWidget2Widget() override;

private:
    std::shared_ptr<BorderWidget2Model> m_model;
};
