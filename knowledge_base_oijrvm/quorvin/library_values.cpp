/*
 * Returns the one process-wide settings object, created on first call.
 */
#include "knowledge_base_oijrvm/quorvin/library_values.h"

QVLibraryValues &QVLibraryValues::instance()
{
    static QVLibraryValues values;
    return values;
}
