#pragma once
// Model of the studio credit line; it holds nothing of its own.
#include "qv_commons/quorvin_model.h"

class CalventModel : public QuorvinModel
{
};
