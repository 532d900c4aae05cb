/*
 * Holds the news viewer's close-button model, created in initState and disposed with the viewer's
 * model.
 */
#pragma once
// The model of the news viewer: its close button's.
#include "launcher/widgets/close_button_widget/close_button_widget_model.h"
#include "qv_commons/quorvin_model.h"

#include <memory>

class NewsWidgetViewModel : public QuorvinModel
{
public:
    std::shared_ptr<CloseButtonWidgetModel> closeButtonWidgetModel;

    void initState(QWidget *context) override
    {
        Q_UNUSED(context);
        closeButtonWidgetModel = std::make_shared<CloseButtonWidgetModel>();
    }
    void dispose() override
    {
        // Checked because dispose can run before initState has created the model.
        if (closeButtonWidgetModel)
            closeButtonWidgetModel->dispose();
    }
};
