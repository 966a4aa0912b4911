#include "app/unit_step.h"

#include <optional>

#include "gui/element_model.h"
#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"

namespace app {

long long unitAfterArrow(const values::Value& unit, bool rightArrow) {
    // The Unit field's own arrow rule, on the text the field shows for this setting.
    const guiElementDict& rec = *optsdict_UnnitSelDict;
    gui::ElementModel field(rec);
    field.readContent(rec);
    const gui::Outcome step = field.arrowStep(opts_loadText(rec, unit), rightArrow ? gui::Arrow::Inc : gui::Arrow::Dec);
    const std::optional<std::size_t> at = opts_optionAt(rec, step.write.value_or(unit));
    return at ? static_cast<long long>(*at) : 0;
}

}  // namespace app
