/*
 * Supplies the production pause and builds the message-box texts, each appending the fixed
 * supported-firmware table ZEPHRIN_VERSIONS_STRING where a version is involved.
 */
#include "app/core/constants.h"

#include <string>
#include <thread>

namespace app {

Pause sleepingPause() {
    // Blocks the calling thread for the whole duration.
    return [](milliseconds d) { std::this_thread::sleep_for(d); };
}

std::string noVersionText() {
    return "Failed to get QXR-LX controller version.\nYou may have a controller version incompatible with this "
           "Zephrin version:\n" +
           std::string(ZEPHRIN_VERSIONS_STRING);
}

std::string incompatibleVersionText(std::string_view shownVersion) {
    // The version is inserted as given, so callers pass text already made fit to show.
    return "QXR-LX controller version (" + std::string(shownVersion) +
           ") is incompatible with this Zephrin-LX version:\n" + std::string(ZEPHRIN_VERSIONS_STRING);
}

std::string invalidValueText(std::string_view labelTxt, long long program) {
    return "Invalid value for \" " + std::string(labelTxt) + "\", program: " + std::to_string(program);
}

}  // namespace app
