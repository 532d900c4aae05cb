#pragma once
// Model of the trailer dialog; it holds nothing of its own.
#include "qv_commons/quorvin_model.h"

class GameInfoDialogModel : public QuorvinModel
{
};
