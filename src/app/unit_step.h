#pragma once
// The torque unit that an arrow of the settings pop-up's Unit field switches the program editor
// to, from the unit the field showed before the press.

#include <optional>
#include <string_view>

namespace app {

struct UnitStep {
    int displayUnit;          // the new display unit, 0..3
    std::optional<int> slot;  // what the Unit setting becomes; nullopt: it stays as it is
};

// Right arrow: the next unit, staying at "in.oz"; left: the previous, staying at "cNm". A text
// that is none of "cNm", "kgf.cm", "lbf.in", "in.oz" (a value from the controller outside the
// list) steps into the list as the field itself does: right to "cNm", left to "in.oz".
UnitStep unitStep(std::string_view shownBefore, bool rightArrow);

}  // namespace app
