#pragma once
// State of the headset content update dialog: the face it shows and what
// the install script has said.
#include "launcher/widgets/close_button_widget/close_button_widget_model.h"
#include "qv_commons/quorvin_model.h"

#include <QString>
#include <memory>
#include <optional>

class UpdateSoftwareDialogModel : public QuorvinModel
{
public:
    bool isRunning = false;
    std::optional<QString> lastOutputLine;
    std::optional<bool> isSucceeded;
    QString outputLog;
    std::shared_ptr<CloseButtonWidgetModel> closeButtonWidgetModel;
    int exitCode = 0;

    void initState(QWidget *) override { closeButtonWidgetModel = std::make_shared<CloseButtonWidgetModel>(); }
    void dispose() override
    {
        if (closeButtonWidgetModel)
            closeButtonWidgetModel->dispose();
    }
};
