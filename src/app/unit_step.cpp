#include "app/unit_step.h"

#include <algorithm>
#include <optional>

#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"

namespace app {

long long unitAfterArrow(const values::Value& unit, bool rightArrow) {
    const std::optional<std::size_t> shown = opts_optionAt(*optsdict_UnnitSelDict, unit);
    const long long last = static_cast<long long>(optsdict_UnnitSelDict->opts->size()) - 1;
    if (!shown) return rightArrow ? 0 : last;
    const auto at = static_cast<long long>(*shown);
    return rightArrow ? std::min(at + 1, last) : std::max(at - 1, 0LL);
}

}  // namespace app
