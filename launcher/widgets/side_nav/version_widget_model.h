#pragma once
// Model of the rail's version panel: nothing of its own to keep.
#include "qv_commons/quorvin_model.h"

class VersionWidgetModel : public QuorvinModel
{
};
