#pragma once
// The error dialog's model: it keeps nothing.
#include "qv_commons/quorvin_model.h"

namespace knowledge_base_oijrvm {

class KBErrorDialogModel : public QuorvinModel
{
};

} // namespace knowledge_base_oijrvm
