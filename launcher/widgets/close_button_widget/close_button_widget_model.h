#pragma once
// Model of the dialog close button; it holds nothing of its own.
#include "qv_commons/quorvin_model.h"

class CloseButtonWidgetModel : public QuorvinModel
{
};
