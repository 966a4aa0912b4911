#pragma once
// The tool's own files (its images), found wherever the program is started from.

#include <string>
#include <string_view>

namespace tk {

// The folder that holds imgs/: the installed data folder beside the running program when it has
// one (<prefix>/bin/zephrin with <prefix>/share/zephrin), else the source tree it was built from.
// Found once; the reference stays valid for the life of the program.
const std::string& dataFolder();

// file itself when absolute, else file inside imageFolder.
std::string dataFile(std::string_view file, std::string_view imageFolder);

}  // namespace tk
