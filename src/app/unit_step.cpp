#include "app/unit_step.h"

#include <array>

namespace app {

UnitStep unitStep(std::string_view shownBefore, bool rightArrow) {
    static constexpr std::array<std::string_view, 4> kUnits = {"cNm", "kgf.cm", "lbf.in", "in.oz"};
    for (int i = 0; i < 4; ++i) {
        if (kUnits[static_cast<std::size_t>(i)] != shownBefore) continue;
        const int next = rightArrow ? (i < 3 ? i + 1 : 3) : (i > 0 ? i - 1 : 0);
        return {next, next};
    }
    // A value outside the list: the arrow steps into it, as the field does.
    const int into = rightArrow ? 0 : 3;
    return {into, into};
}

}  // namespace app
