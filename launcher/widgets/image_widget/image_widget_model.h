#pragma once
// Model of the game picture; it holds nothing of its own.
#include "qv_commons/quorvin_model.h"

class ImageWidgetModel : public QuorvinModel
{
};
