// Helpers that drive Tk as a person would, and the screenshot of the virtual screen.
#include "tktest.h"

#include "tk/obj.h"

#include <tk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace tktest {

void update() { tk::update(); }

namespace {

// "update idletasks" lets a freshly created widget get its geometry before it is measured. Integer
// halves: a 101-pixel-wide widget gives x 50.
std::pair<long long, long long> middle(std::string_view path) {
    tk::call({"update", "idletasks"});
    return {tk::callInt({"winfo", "width", path}) / 2, tk::callInt({"winfo", "height", path}) / 2};
}

// Pointer events carry screen coordinates as well (%X, %Y), as a real pointer's would.
void pointerEvent(std::string_view path, std::string_view type, long long x, long long y,
                  std::initializer_list<tk::Word> extra = {}) {
    // The root coordinate is the widget's screen position plus the local offset: a widget at rootx
    // 200 clicked at x 10 sends -rootx 210.
    const long long rootX = tk::callInt({"winfo", "rootx", path}) + x;
    const long long rootY = tk::callInt({"winfo", "rooty", path}) + y;
    std::vector<tk::Word> words{"event", "generate", path, type, "-x", x, "-y", y, "-rootx", rootX, "-rooty", rootY};
    for (const tk::Word& w : extra) words.push_back(w);
    tk::call(words);
}

// The keysym of a printable ASCII character.
std::string keysymOf(char c) {
    // Letters and digits are their own keysym names.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string(1, c);
    switch (c) {
        case ' ': return "space";
        case '!': return "exclam";
        case '"': return "quotedbl";
        case '#': return "numbersign";
        case '$': return "dollar";
        case '%': return "percent";
        case '&': return "ampersand";
        case '\'': return "apostrophe";
        case '(': return "parenleft";
        case ')': return "parenright";
        case '*': return "asterisk";
        case '+': return "plus";
        case ',': return "comma";
        case '-': return "minus";
        case '.': return "period";
        case '/': return "slash";
        case ':': return "colon";
        case ';': return "semicolon";
        case '<': return "less";
        case '=': return "equal";
        case '>': return "greater";
        case '?': return "question";
        case '@': return "at";
        case '[': return "bracketleft";
        case '\\': return "backslash";
        case ']': return "bracketright";
        case '^': return "asciicircum";
        case '_': return "underscore";
        case '`': return "grave";
        case '{': return "braceleft";
        case '|': return "bar";
        case '}': return "braceright";
        case '~': return "asciitilde";
        case '\n': return "Return";
        case '\t': return "Tab";
        // An empty keysym means there is no key to press, so typeText inserts the text instead.
        default: return {};
    }
}

// Press and release are both generated, so bindings on either event fire.
void key(std::string_view path, std::string_view keysym) {
    tk::call({"event", "generate", path, "<KeyPress>", "-keysym", keysym});
    tk::call({"event", "generate", path, "<KeyRelease>", "-keysym", keysym});
}

}  // namespace

void click(std::string_view path) {
    auto [x, y] = middle(path);
    pointerEvent(path, "<Enter>", x, y);
    pointerEvent(path, "<ButtonPress-1>", x, y);
    // 256 is X's Button1Mask: the release reports button 1 as still down, as a real release does.
    pointerEvent(path, "<ButtonRelease-1>", x, y, {"-state", 256});
    // Processing the events runs the bindings, so a button's command has already run when click
    // returns.
    update();
}

void focus(std::string_view path) {
    tk::call({"focus", "-force", path});
    update();
}

void pressKey(std::string_view path, std::string_view keysym) {
    tk::call({"focus", "-force", path});
    key(path, keysym);
    update();
}

void typeText(std::string_view path, std::string_view text) {
    tk::call({"focus", "-force", path});
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        // The leading byte of a UTF-8 sequence sets its length. For "é" (C3 A9), C3 is at least
        // 0xC0, giving length 2. ASCII and stray continuation bytes count as one.
        if (c >= 0xF0)
            length = 4;
        else if (c >= 0xE0)
            length = 3;
        else if (c >= 0xC0)
            length = 2;
        // A sequence cut short at the end of text is clamped so substr stays in range.
        length = std::min(length, text.size() - i);
        // Only single bytes are looked up. Multi-byte characters, and bytes keysymOf has no name
        // for, are inserted directly.
        const std::string sym = length == 1 ? keysymOf(text[i]) : std::string();
        if (!sym.empty()) {
            key(path, sym);
        } else {
            // Inserts at the widget's "insert" index, which needs a widget with an insert
            // subcommand, such as an entry.
            tk::call({path, "insert", "insert", text.substr(i, length)});
        }
        i += length;
    }
    update();
}

void enter(std::string_view path, int x, int y) {
    pointerEvent(path, "<Enter>", x, y);
    update();
}

void motion(std::string_view path, int x, int y) {
    pointerEvent(path, "<Motion>", x, y);
    update();
}

void leave(std::string_view path) {
    tk::call({"event", "generate", path, "<Leave>"});
    update();
}

void requestClose(std::string_view window) {
    // With no WM_DELETE_WINDOW handler the script is empty, so nothing runs.
    const std::string script = tk::callText({"wm", "protocol", window, "WM_DELETE_WINDOW"});
    tk::call({"uplevel", "#0", script});
    update();
}

std::string grabHolder() {
    // "grab current" may list several grab windows. Only the first is returned.
    auto holders = tk::call({"grab", "current"}).elements();
    return holders.empty() ? std::string() : holders.front().text();
}

std::map<std::string, std::string> gridInfo(std::string_view path) {
    std::map<std::string, std::string> info;
    const auto words = tk::call({"grid", "info", path}).elements();
    // The words alternate option and value. An ungridded widget gives an empty list and so an
    // empty map.
    for (size_t i = 0; i + 1 < words.size(); i += 2) info[words[i].text()] = words[i + 1].text();
    return info;
}

std::string cget(std::string_view path, std::string_view option) { return tk::callText({path, "cget", option}); }

std::string textClipped(std::string_view path) {
    const std::string cls = tk::callText({"winfo", "class", path});
    std::string text;
    long long pad = 0;
    if (cls == "Entry") {
        text = tk::callText({path, "get"});
        const std::string show = cget(path, "-show");
        if (!show.empty()) {
            // Tcl counts characters, not bytes, so a UTF-8 entry text gets one -show character per
            // character, where text.size() would give one per byte.
            const long long n = tk::callInt({"string", "length", text});
            text.clear();
            for (long long i = 0; i < n; ++i) text += show;
        }
        pad = 1;  // the entry's own gap between border and text
    } else if (cls == "Label") {
        const std::string var = cget(path, "-textvariable");
        text = var.empty() ? cget(path, "-text") : tk::callText({"set", var});
        // A label's horizontal padding comes from its own -padx.
        pad = tk::callInt({path, "cget", "-padx"});
    } else {
        return std::string(path) + ": no entry or label";
    }
    // The inset applies on each side. With borderwidth 2, highlight 1 and pad 1 the inset is 4, so
    // a reqwidth of 120 leaves 112 pixels of room.
    const long long inset =
        tk::callInt({path, "cget", "-borderwidth"}) + tk::callInt({path, "cget", "-highlightthickness"}) + pad;
    const long long room = tk::callInt({"winfo", "reqwidth", path}) - 2 * inset;
    // The extra "0" is the one digit of slack that the text must also fit.
    const long long need = tk::callInt({"font", "measure", cget(path, "-font"), text + "0"});
    if (need <= room) return {};
    return std::string(path) + ": \"" + text + "\" and a digit need " + std::to_string(need) + " pixels, has " +
           std::to_string(room);
}

// Updates and tests pred before looking at the clock, so pred is checked at least once even with a
// timeout of 0. Between checks it sleeps 2 ms.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        update();
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {
// Scales a pixel's channel given by mask to 0..255.
unsigned char channel(unsigned long pixel, unsigned long mask) {
    // A zero mask means the image has no such channel, so that channel becomes 0.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1UL)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255UL / max);
}
}  // namespace

void screenshot(const std::string& pngPath) {
    update();
    Tcl_Interp* interp = tktest::interp().raw();
    Tk_Window main = Tk_MainWindow(interp);
    if (!main) throw tk::Error("no Tk main window");
    Display* display = Tk_Display(main);
    // Waits until the server has handled every request, so the grab includes the latest drawing.
    XSync(display, False);
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes)) throw tk::Error("cannot read the root window");
    const int width = attributes.width;
    const int height = attributes.height;
    XImage* image =
        XGetImage(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) throw tk::Error("cannot grab the screen");
    // Four bytes per pixel (red, green, blue, alpha), filled row by row. Alpha is always 255.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    size_t at = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels[at++] = channel(p, image->red_mask);
            pixels[at++] = channel(p, image->green_mask);
            pixels[at++] = channel(p, image->blue_mask);
            pixels[at++] = 255;
        }
    }
    XDestroyImage(image);

    const std::string photo = "zephrinScreenshot";
    tk::call({"image", "create", "photo", photo, "-width", width, "-height", height});
    try {
        Tk_PhotoHandle handle = Tk_FindPhoto(interp, photo.c_str());
        Tk_PhotoImageBlock block;
        block.pixelPtr = pixels.data();
        block.width = width;
        block.height = height;
        // The pitch is one row in bytes. The offsets pick red, green, blue and alpha out of each
        // 4-byte pixel, matching the order filled above.
        block.pitch = width * 4;
        block.pixelSize = 4;
        block.offset[0] = 0;
        block.offset[1] = 1;
        block.offset[2] = 2;
        block.offset[3] = 3;
        if (Tk_PhotoPutBlock(interp, handle, &block, 0, 0, width, height, TK_PHOTO_COMPOSITE_SET) != TCL_OK)
            throw tk::Error("cannot fill the screenshot image");
        tk::call({photo, "write", pngPath, "-format", "png"});
    } catch (...) {
        tk::call({"image", "delete", photo});
        throw;
    }
    tk::call({"image", "delete", photo});
}

std::pair<long, long> iconSize(std::string_view toplevel) {
    update();
    Tcl_Interp* interp = tktest::interp().raw();
    Tk_Window main = Tk_MainWindow(interp);
    if (!main) throw tk::Error("no Tk main window");
    Tk_Window window = Tk_NameToWindow(interp, std::string(toplevel).c_str(), main);
    // A window ID of 0 means Tk has not yet made the X window.
    if (!window || !Tk_IsTopLevel(window) || Tk_WindowId(window) == 0)
        throw tk::Error(std::string(toplevel) + " is no mapped toplevel");
    Display* display = Tk_Display(window);
    // Tk keeps the window manager's properties on the wrapper, the toplevel's parent.
    Window root = 0;
    Window wrapper = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns the toplevel's parent, which is the wrapper, in the fourth argument. The
    // list of children is unused and freed.
    if (!XQueryTree(display, Tk_WindowId(window), &root, &wrapper, &children, &count))
        throw tk::Error("cannot find the wrapper of " + std::string(toplevel));
    if (children) XFree(children);
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Asks for two 32-bit items from offset 0: _NET_WM_ICON begins with the first icon's width and
    // height.
    const int status =
        XGetWindowProperty(display, wrapper, icon, 0, 2, False, XA_CARDINAL, &type, &format, &items, &left, &data);
    std::pair<long, long> size{0, 0};
    // Format 32 comes as an array of long.
    if (status == Success && data && format == 32 && items == 2) {
        const auto* values = reinterpret_cast<const long*>(data);
        size = {values[0], values[1]};
    }
    if (data) XFree(data);
    // Stays 0 x 0 when the property is missing, has another format, or is shorter than two items.
    return size;
}

}  // namespace tktest
