#pragma once
// Model of the empty-list placeholder; it holds nothing of its own.
#include "launcher/quorvin/quorvin_model.h"

class EmptyListWidgetModel : public QuorvinModel
{
};
