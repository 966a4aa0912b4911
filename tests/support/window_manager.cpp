/*
 * Starts a window manager as a child process and waits until it holds the root window's
 * substructure redirection. managing opens a fresh display connection on each poll, reads the
 * combined event masks of the root window and closes the connection again. The constructor refuses
 * a display that already has a manager, then polls every 10 ms for up to 20 s and reports a child
 * that exited. Only a child that has taken the screen is kept in pid_ for the destructor to stop.
 */
#include "window_manager.h"

#include "child_process.h"

#include <X11/Xlib.h>

#include <chrono>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

namespace tktest {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);

}  // namespace

bool WindowManager::managing() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) throw std::runtime_error("cannot open the display to look for a window manager");
    // Read, never taken: the event masks of every client on the root window together.
    XWindowAttributes root{};
    const bool read = XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0;
    XCloseDisplay(display);
    return read && (root.all_event_masks & SubstructureRedirectMask) != 0;
}

WindowManager::WindowManager(const std::vector<std::string>& command) {
    if (command.empty()) throw std::invalid_argument("no window manager to start");
    const std::string& program = command.front();
    if (managing()) throw std::runtime_error("the display has a window manager already");
    const pid_t pid = startChild(command);
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!managing()) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // An exit status of 127 is read as the program not being installed.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                throw std::runtime_error("these tests need the window manager " + program + " (Debian package " +
                                         program + "), which is not installed");
            throw std::runtime_error("the window manager " + program + " ended before it took the screen");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            stopChild(pid);
            throw std::runtime_error("the window manager " + program + " did not take the screen");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = pid;
}

WindowManager::~WindowManager() {
    if (pid_ > 0) stopChild(pid_);
}

}  // namespace tktest
