#pragma once
// The Unit setting after an arrow of the settings pop-up's Unit field, as the field steps.

#include "values/stored_value.h"

namespace app {

// Right arrow: the next unit, staying at "in.oz"; left: the previous, staying at "cNm". A setting
// that names no unit (a value from the controller outside the list) steps into the list as the
// field itself does: right to "cNm", left to "in.oz".
long long unitAfterArrow(const values::Value& unit, bool rightArrow);

}  // namespace app
