#pragma once
// A tree cell's state, kept by the browser per item id so that it survives
// the tree being built anew.
#include "qv_commons/quorvin_model.h"

namespace knowledge_base_oijrvm {

class KBCellWidgetModel : public QuorvinModel
{
public:
    bool isExpanded = true;
    bool isHovered = false;
};

} // namespace knowledge_base_oijrvm
