#pragma once
// The model of the versions page: its transient state.
#include "qv_commons/quorvin_model.h"

class VersionsPageModel : public QuorvinModel
{
public:
    void initState(QWidget *context) override { Q_UNUSED(context); }
    void dispose() override {}
};
