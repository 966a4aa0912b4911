#pragma once
// Photo images loaded from files (main thread only).

#include <memory>
#include <string>
#include <string_view>

namespace tk {

class Image {
public:
    // Loads the file (a relative name is taken inside imageFolder) into a new photo image; throws
    // tk::Error with the toolkit's message when the file cannot be read.
    explicit Image(std::string_view file, std::string_view imageFolder);
    ~Image();  // deletes the image (widgets that show it go blank)
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    const std::string& name() const { return name_; }  // pass as -image
    const std::string& file() const { return file_; }
    int width() const;
    int height() const;

    // One image per file while anybody holds it (elements share their button images).
    static std::shared_ptr<Image> shared(std::string_view file, std::string_view imageFolder);

private:
    std::string name_;
    std::string file_;
};

}  // namespace tk
