#pragma once
// Model of the empty-list placeholder; it holds nothing of its own.
#include "qv_commons/quorvin_model.h"

class EmptyListWidgetModel : public QuorvinModel
{
};
