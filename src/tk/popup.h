#pragma once
// Modal pop-up windows: a toplevel with a local grab, not resizable, placed by position only.
// A pop-up reads no icon of its own: it shows the one setIcon gave the main window.
//
// Grab hand-back: when a pop-up that took the grab is destroyed (by close(), by its owner
// object, or by `destroy` from Tcl), the grab goes back to the window that held it when the
// pop-up opened, if that window still exists (else to the one before it, and so on). A pop-up
// destroyed while another window holds the grab leaves that grab alone.

#include "tk/command.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tk {

// The icon of the main window and of every pop-up.
inline constexpr const char* kIconFile = "imgs/favicon.ico";

// Sets the icon of window and of every toplevel made after it (wm iconphoto -default) from an
// image file, a relative name taken inside imageFolder. Tk on Linux cannot read .ico files: for
// "x.ico" the PNG beside it ("x.png") is used. Throws tk::Error when the image cannot be read,
// as loading any other image does (start-up ends there).
void setIcon(std::string_view window, std::string_view file, std::string_view imageFolder);
// The same, ignoring any failure.
void trySetIcon(std::string_view window, std::string_view file, std::string_view imageFolder);

// Takes a local grab on window, remembering who held it before (for the hand-back above).
// Popup does this itself; for other modal windows (e.g. a dialog of our own).
void grabModal(std::string_view window);

class Popup {
public:
    // A new toplevel, child of parent (default the main window), named from stem. It is not
    // resizable and takes the grab (grabModal).
    explicit Popup(std::string_view parent = ".", std::string_view stem = "popup");
    ~Popup();  // destroys the window if it still exists
    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;

    const std::string& path() const { return path_; }
    bool exists() const;

    void setTitle(std::string_view title);
    // Position-only geometry "+x+y".
    void setPosition(int x, int y);
    // dx, dy right of and below owner's position (winfo x / winfo y of owner).
    void placeRelativeTo(std::string_view owner, int dx, int dy);
    // The window manager's close request (WM_DELETE_WINDOW). Without a handler the request
    // closes the pop-up.
    void onClose(std::function<void()> handler);
    // Destroys the window (the grab goes back as described above).
    void close();

private:
    void setUp();

    std::string path_;
    Command closeCommand_;
    std::function<void()> closeHandler_;
};

}  // namespace tk
