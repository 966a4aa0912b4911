#include "transfer/texts.h"

#include "gui/element_model.h"
#include "values/version.h"

namespace transfer::text {

std::string noVersionText() {
    return "Failed to get QXR-LX controller version.\nYou may have a controller version incompatible with this "
           "Zephrin version:\n" +
           std::string(ZEPHRIN_VERSIONS_STRING);
}

std::string incompatibleVersionText(std::string_view shownVersion) {
    return "QXR-LX controller version (" + std::string(shownVersion) +
           ") is incompatible with this Zephrin-LX version:\n" + std::string(ZEPHRIN_VERSIONS_STRING);
}

std::string invalidValueText(std::string_view labelTxt, long long program) {
    return std::string(gui::kInvalidValueFor) + "\" " + std::string(labelTxt) +
           "\", program: " + std::to_string(program);
}

}  // namespace transfer::text
