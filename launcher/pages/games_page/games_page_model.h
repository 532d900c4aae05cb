#pragma once
// The model of the games page: its transient state.
#include "qv_commons/quorvin_model.h"

class GamesPageModel : public QuorvinModel
{
public:
    void initState(QWidget *context) override { Q_UNUSED(context); }
    void dispose() override {}
};
