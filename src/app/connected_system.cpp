#include "app/connected_system.h"

namespace app {

bool ConnectedSystemData::empty() const { return *this == ConnectedSystemData{}; }

int unitIndexFromSetting(long long slot) { return slot >= 0 && slot <= 3 ? static_cast<int>(slot) : 0; }

}  // namespace app
