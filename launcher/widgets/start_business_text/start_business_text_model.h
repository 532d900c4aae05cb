#pragma once
// Model of the starting page's advertising line; it holds nothing of its own.
#include "qv_commons/quorvin_model.h"

class StartBusinessTextModel : public QuorvinModel
{
};
