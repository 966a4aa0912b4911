/*
 * Finds the tool's data folder once, preferring one derived from the running program's path when
 * it holds imgs, else the build-time source folder, and resolves file names against a given
 * folder.
 */
#include "tk/data_files.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace tk {

namespace {

namespace fs = std::filesystem;

// The installed data folder when the running program sits in an installed tree.
std::optional<std::string> installedFolder() {
    std::error_code error;
    // When /proc/self/exe cannot be read, the source folder is used.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const fs::path folder = (program.parent_path() / ZEPHRIN_DATA_FROM_BIN).lexically_normal();
    // The imgs check rejects a derived folder that exists but holds no data.
    if (!fs::is_directory(folder / "imgs", error)) return std::nullopt;
    return folder.string();
}

}  // namespace

const std::string& dataFolder() {
    static const std::string folder = installedFolder().value_or(ZEPHRIN_SOURCE_DATA_DIR);
    return folder;
}

// With file "a.png" and folder "/d" the result is "/d/a.png"; "/x/a.png" is returned unchanged.
std::string dataFile(std::string_view file, std::string_view imageFolder) {
    const fs::path path(file);
    if (path.is_absolute()) return path.string();
    return (fs::path(imageFolder) / path).string();
}

}  // namespace tk
