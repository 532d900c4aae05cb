#pragma once
// State of the System ID panel: the identifier once it has been read.
#include "qv_commons/quorvin_model.h"
#include "launcher/widgets/close_button_widget/close_button_widget_model.h"

#include <QString>
#include <memory>
#include <optional>

class SystemIDWidgetModel : public QuorvinModel
{
public:
    std::optional<QString> deviceId;
    bool isLoading = true;
    std::optional<QString> stableDeviceIdResult;
    std::shared_ptr<CloseButtonWidgetModel> closeButtonWidgetModel;

    void initState(QWidget *context) override;
    void dispose() override;
};
