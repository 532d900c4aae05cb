#pragma once
// A rounded frame: an outline of one width and colour with all four corners
// rounded, transparent inside, as large as its parent lets it be. The
// walkthrough's bubbles and the download panel draw it.
#include "launcher/widgets/border_widget/border_widget_model.h"
#include "launcher/widgets/border_widget/frame_ring_widget.h"

#include <memory>

class BorderWidgetWidget : public FrameRingWidget
{
    Q_OBJECT
public:
    BorderWidgetWidget(double width, QColor color, double radius, QWidget *parent = nullptr);
    ~BorderWidgetWidget() override;

    double radius() const { return m_radius; }

private:
    std::shared_ptr<BorderWidgetModel> m_model;
    double m_radius;
};
