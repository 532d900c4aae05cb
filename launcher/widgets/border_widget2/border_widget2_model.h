#pragma once
// Model of the card frame; it holds nothing of its own.
#include "qv_commons/quorvin_model.h"

class BorderWidget2Model : public QuorvinModel
{
};
