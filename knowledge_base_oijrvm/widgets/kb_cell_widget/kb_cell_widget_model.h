#pragma once
// A tree cell's state, kept by the browser per item id so that it survives
// the tree being built anew.
#include "qv_commons/quorvin_model.h"

namespace knowledge_base_oijrvm {

class KBCellWidgetModel : public QuorvinModel
{
public:
    // Closed until the operator opens it: a tree of 200 open cells would ask
    // for 200 lists at once and build their rows together.
    bool isExpanded = false;
    bool isHovered = false;
};

} // namespace knowledge_base_oijrvm
