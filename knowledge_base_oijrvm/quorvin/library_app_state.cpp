#include "knowledge_base_oijrvm/quorvin/library_app_state.h"

namespace knowledge_base_oijrvm {

QVAppState &QVAppState::instance()
{
    static QVAppState state;
    return state;
}

} // namespace knowledge_base_oijrvm
