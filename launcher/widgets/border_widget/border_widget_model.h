#pragma once
// Model of the rounded frame; it holds nothing of its own.
#include "qv_commons/quorvin_model.h"

class BorderWidgetModel : public QuorvinModel
{
};
