#pragma once
// Model of a walkthrough bubble's frame and arrow: it owns the frame's model.
#include "launcher/widgets/border_widget/border_widget_model.h"
#include "qv_commons/quorvin_model.h"

#include <memory>

class FrameArrowWidgetModel : public QuorvinModel
{
public:
    std::shared_ptr<BorderWidgetModel> borderWidgetModel;

    void initState(QWidget *) override { borderWidgetModel = std::make_shared<BorderWidgetModel>(); }
    void dispose() override
    {
        if (borderWidgetModel)
            borderWidgetModel->dispose();
    }
};
