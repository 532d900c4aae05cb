#pragma once
// The model of the system information dialog: its close button, the zone
// code field and the operator's answer to "Changing Game Zone".
#include "launcher/widgets/close_button_widget/close_button_widget_model.h"
#include "qv_commons/quorvin_model.h"

#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <optional>

class InformationDialogueModel : public QuorvinModel
{
public:
    std::shared_ptr<CloseButtonWidgetModel> closeButtonWidgetModel;
    // The field is the dialog's widget; the model only points at it.
    QPointer<QLineEdit> zoneCodeController;
    std::optional<bool> zoneChangeAnswer;
    // The field is outlined in red: its code cannot be submitted.
    bool isZoneCodeRefused = false;

    void initState(QWidget *context) override
    {
        Q_UNUSED(context);
        closeButtonWidgetModel = std::make_shared<CloseButtonWidgetModel>();
    }
};
