#pragma once
// State of the download panel; the rail owns it, so it outlives every panel
// that shows the same download.
#include "launcher/backend/schema/structs/version_struct.h"
#include "qv_commons/quorvin_model.h"
#include "launcher/widgets/close_button_widget/close_button_widget_model.h"

#include <memory>
#include <optional>

class DowloadingDialogModel : public QuorvinModel
{
public:
    // The version whose download finished last.
    std::optional<VersionStruct> finishedVersion;
    std::shared_ptr<CloseButtonWidgetModel> closeButtonWidgetModel;

    void initState(QWidget *context) override;
    void dispose() override;
};
