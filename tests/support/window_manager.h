#pragma once
// A window manager on the display of a GUI test binary, for the tests that need a real one:
// with a manager, a new toplevel is mapped only once the manager has framed and mapped it, so
// Tk's wait for the map lasts as it does on a desktop (on a bare Xvfb it ends at once).

#include <string>
#include <sys/types.h>
#include <vector>

namespace tktest {

class WindowManager {
public:
    // Runs `command` (the program, looked up on PATH, and its arguments) on $DISPLAY and returns
    // once it manages the screen. Throws std::runtime_error with a plain text when it is not
    // installed, ends, or has not taken the screen within 20 s.
    explicit WindowManager(const std::vector<std::string>& command);
    // Stops it. It also goes when the test binary dies (parent-death signal).
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether a window manager manages the screen of $DISPLAY now: some client holds the root
    // window's substructure redirection, which only one client can hold.
    static bool managing();

private:
    pid_t pid_ = -1;
};

}  // namespace tktest
