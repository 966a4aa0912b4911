#pragma once
// The look of the read-only version field of the "CONTROLLER & SCREWDRIVER" panel.

#include <string>

namespace app {

// Red text for a firmware the tool does not support; otherwise the entry's own default disabled
// foreground (the field is a disabled entry). X11 has no colour named "SystemDisabledText", so
// the default is read from the entry itself. Main thread.
void setVersionTextAlarm(const std::string& entry, bool incompatible);

}  // namespace app
