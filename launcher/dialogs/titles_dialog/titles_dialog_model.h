#pragma once
// The model of the credits dialog: the model of its close button.
#include "qv_commons/quorvin_model.h"

#include <memory>

class CloseButtonWidgetModel;

class TitlesDialogModel : public QuorvinModel
{
public:
    std::shared_ptr<CloseButtonWidgetModel> closeButtonWidgetModel;

    void initState(QWidget *context) override;
    void dispose() override;
};
