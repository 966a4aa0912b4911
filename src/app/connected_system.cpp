/*
 * Compares against a default-built record, so empty() holds only when every optional field is
 * unset.
 */
#include "app/connected_system.h"

namespace app {

bool ConnectedSystemData::empty() const { return *this == ConnectedSystemData{}; }

}  // namespace app
