#include "tk/popup.h"

#include "tk/data_files.h"
#include "tk/images.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"

#include <map>

namespace tk {

namespace {

// Who held the grab when each modal window took it. Kept per interpreter.
struct GrabChain {
    Tcl_Interp* interp = nullptr;
    std::map<std::string, std::string> previous;  // window -> holder before it ("" = none)
    Command onDestroy;
};

GrabChain& grabChain() {
    static GrabChain chain;
    Interp& interp = Interp::current();
    if (chain.interp != interp.raw()) {
        chain.previous.clear();
        chain.interp = interp.raw();
        chain.onDestroy = Command(
            [](const Args& args) {
                if (args.empty()) return;
                GrabChain& c = grabChain();
                auto it = c.previous.find(args[0]);
                if (it == c.previous.end()) return;
                const std::string dying = it->first;
                std::string back = it->second;
                c.previous.erase(it);
                // Windows that opened on top of the dying one now hand back to its holder.
                for (auto& [window, holder] : c.previous)
                    if (holder == dying) holder = back;
                // Leave a grab that another window holds now alone.
                for (const Obj& g : call({"grab", "current"}).elements()) {
                    const std::string holder = g.text();
                    if (holder != dying && windowExists(holder)) return;
                }
                while (!back.empty() && !windowExists(back)) {
                    auto prev = c.previous.find(back);
                    back = prev == c.previous.end() ? std::string() : prev->second;
                }
                if (!back.empty()) {
                    try {
                        call({"grab", "set", back});
                    } catch (const Error&) {
                        // A window that cannot take the grab (e.g. being destroyed) keeps none.
                    }
                }
            },
            "grabHandBack");
    }
    return chain;
}

// The PNG that stands in for a Windows icon file.
std::string iconPath(std::string_view file) {
    std::string path(file);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".ico") == 0) path.replace(path.size() - 4, 4, ".png");
    return path;
}

// The icon images, kept for the life of the interpreter: trySetIcon reads each file once.
std::shared_ptr<Image>& cachedIcon(const std::string& path) {
    static std::map<std::pair<Tcl_Interp*, std::string>, std::shared_ptr<Image>> icons;
    return icons[std::make_pair(Interp::current().raw(), path)];
}

}  // namespace

void setIcon(std::string_view window, std::string_view file, std::string_view imageFolder) {
    const std::string path = iconPath(file);
    // Read from the file every time: start-up must find it there, not in what an earlier
    // window left behind.
    auto image = std::make_shared<Image>(path, imageFolder);
    call({"wm", "iconphoto", window, "-default", image->name()});
    cachedIcon(dataFile(path, imageFolder)) = std::move(image);
}

void trySetIcon(std::string_view window, std::string_view file, std::string_view imageFolder) {
    try {
        const std::string path = iconPath(file);
        std::shared_ptr<Image>& icon = cachedIcon(dataFile(path, imageFolder));
        if (!icon) icon = Image::shared(path, imageFolder);
        call({"wm", "iconphoto", window, "-default", icon->name()});
    } catch (const std::exception&) {
        // A missing or unreadable icon leaves the default one.
    }
}

void grabModal(std::string_view window) {
    MainThread::assertMainThread();
    GrabChain& chain = grabChain();
    const std::string path(window);
    std::string holder;
    for (const Obj& g : call({"grab", "current"}).elements()) {
        std::string h = g.text();
        if (h != path && windowExists(h)) {
            holder = h;
            break;
        }
    }
    if (!chain.previous.count(path)) bindAdd(path, "<Destroy>", chain.onDestroy, {"%W"});
    chain.previous[path] = holder;
    call({"grab", "set", path});
}

Popup::Popup(std::string_view parent, std::string_view stem) {
    MainThread::assertMainThread();
    path_ = childPath(parent, uniqueName(stem));
    call({"toplevel", path_});
    try {
        setUp();
    } catch (...) {
        // No destructor runs for a half-built pop-up: its window must not stay behind.
        try {
            close();
        } catch (const std::exception&) {}
        throw;
    }
}

void Popup::setUp() {
    call({"wm", "resizable", path_, 0, 0});
    closeCommand_ = Command(
        [this] {
            if (closeHandler_) {
                auto handler = closeHandler_;  // the handler may destroy this object
                handler();
            } else {
                close();
            }
        },
        "popupClose");
    call({"wm", "protocol", path_, "WM_DELETE_WINDOW", Word(closeCommand_.callback())});
    grabModal(path_);
}

Popup::~Popup() {
    try {
        close();
    } catch (const std::exception&) {
        // Nothing sensible to do in a destructor; the window is gone or the interpreter is.
    }
}

bool Popup::exists() const { return windowExists(path_); }

void Popup::setTitle(std::string_view title) { call({"wm", "title", path_, title}); }

void Popup::setPosition(int x, int y) { call({"wm", "geometry", path_, screenPosition(x, y)}); }

void Popup::placeRelativeTo(std::string_view owner, int dx, int dy) {
    const long long x = callInt({"winfo", "x", owner});
    const long long y = callInt({"winfo", "y", owner});
    setPosition(static_cast<int>(x + dx), static_cast<int>(y + dy));
}

void Popup::onClose(std::function<void()> handler) { closeHandler_ = std::move(handler); }

void Popup::close() {
    Interp* interp = Interp::currentOrNull();
    if (!interp || Tcl_InterpDeleted(interp->raw())) return;
    if (exists()) call({"destroy", path_});
}

}  // namespace tk
