#pragma once
// A copy of the tool's images in a folder of its own, for tests that hand a view, the shell or an
// icon another image folder than the tool's.

#include "tk/data_files.h"

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace tktest {

// The images of tk::dataFolder(), without the files named in leftOut, in <temp>/zephrin-imgs-<pid>/imgs;
// the folder goes with the object. One at a time per process.
class ImageCopy {
public:
    explicit ImageCopy(const std::set<std::string>& leftOut = {})
        : dir_(std::filesystem::temp_directory_path() / ("zephrin-imgs-" + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "imgs");
        for (const auto& entry : fs::directory_iterator(fs::path(tk::dataFolder()) / "imgs"))
            if (!leftOut.count(entry.path().filename().string()))
                fs::copy_file(entry.path(), dir_ / "imgs" / entry.path().filename());
    }
    ~ImageCopy() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ImageCopy(const ImageCopy&) = delete;
    ImageCopy& operator=(const ImageCopy&) = delete;

    // What to pass as the image folder.
    std::string folder() const { return dir_.string(); }
    // The copy of imgs/<name>.
    std::string file(const std::string& name) const { return (dir_ / "imgs" / name).string(); }

private:
    std::filesystem::path dir_;
};

}  // namespace tktest
