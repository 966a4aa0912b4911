#pragma once
// The Unit setting after an arrow of the settings pop-up's Unit field, as the field steps.

#include "values/stored_value.h"

namespace app {

// The position of the unit the Unit field's arrow rule steps to from `unit`: right to the next
// unit, staying at "in.oz"; left to the previous, staying at "cNm"; a setting that names no
// unit (a value from the controller outside the list) steps into the list as the field does.
long long unitAfterArrow(const values::Value& unit, bool rightArrow);

}  // namespace app
