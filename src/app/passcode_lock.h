#pragma once
// The rule of the settings pop-up's passcode lock, over the tool's own general settings.

#include <optional>

#include "values/stored_value.h"

namespace app {

// The lock asks when the Passcode Enable slot holds 1 ("On"); any other value opens without
// asking.
bool passcodeLockAsks(const values::Value& enableSlot);

// The lock opens only for an answer equal to the number in the Passcode slot; no answer
// (Cancel, a closed dialog) or a slot that holds no number never opens it.
bool passcodeLockOpens(const values::Value& passcodeSlot, std::optional<long long> answer);

}  // namespace app
