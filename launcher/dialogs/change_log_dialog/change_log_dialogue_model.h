#pragma once
// Model of the text dialog; it holds nothing of its own.
#include "qv_commons/quorvin_model.h"

class ChangeLogDialogueModel : public QuorvinModel
{
};
