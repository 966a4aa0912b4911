/*
 * Wraps Tk photo images under generated unique names and deletes each one when its C++ object
 * goes. shared hands out one Image per interpreter and resolved file path through a cache of weak
 * pointers.
 */
#include "tk/images.h"

#include "tk/data_files.h"
#include "tk/interp.h"
#include "tk/main_thread.h"

#include <atomic>
#include <map>

namespace tk {

namespace {
std::atomic<unsigned long> g_imageCounter{0};
}

Image::Image(std::string_view file, std::string_view imageFolder)
    : name_("zephrinImg" + std::to_string(++g_imageCounter)), file_(file) {
    call({"image", "create", "photo", name_, "-file", dataFile(file_, imageFolder)});
}

Image::~Image() {
    Interp* interp = Interp::currentOrNull();
    // With no interpreter, or one being deleted, there is no image left to delete.
    if (!interp || Tcl_InterpDeleted(interp->raw())) return;
    try {
        call({"image", "delete", name_});
    } catch (const std::exception&) {
        // Deleted already, or from the wrong thread: nothing to free here.
    }
}

int Image::width() const { return static_cast<int>(callInt({"image", "width", name_})); }
int Image::height() const { return static_cast<int>(callInt({"image", "height", name_})); }

std::shared_ptr<Image> Image::shared(std::string_view file, std::string_view imageFolder) {
    MainThread::assertMainThread();
    // Keyed by interpreter as well, so a path loaded in one interpreter gets a separate entry for
    // another.
    static std::map<std::pair<Tcl_Interp*, std::string>, std::weak_ptr<Image>> cache;
    auto key = std::make_pair(Interp::current().raw(), dataFile(file, imageFolder));
    // operator[] inserts an empty entry on a miss; an expired entry is refilled below and entries
    // are never erased.
    if (auto existing = cache[key].lock()) return existing;
    auto image = std::make_shared<Image>(file, imageFolder);
    cache[key] = image;
    return image;
}

}  // namespace tk
