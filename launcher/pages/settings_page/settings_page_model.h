#pragma once
// The model of the settings page: its transient state.
#include "qv_commons/quorvin_model.h"

class SettingsPageModel : public QuorvinModel
{
public:
    void initState(QWidget *context) override { Q_UNUSED(context); }
    void dispose() override {}
};
