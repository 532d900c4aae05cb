#pragma once
// Model of a walkthrough bubble; it holds nothing of its own.
#include "qv_commons/quorvin_model.h"

class WalkthroghWidgetModel : public QuorvinModel
{
};
