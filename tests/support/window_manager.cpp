#include "window_manager.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tktest {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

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
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    if (managing()) throw std::runtime_error("the display has a window manager already");
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork for " + program);
    if (pid == 0) {
        // The manager must not outlive a test binary that crashed or was killed by a time-out.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull < 0) ::_exit(126);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!managing()) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                throw std::runtime_error("these tests need the window manager " + program + " (Debian package " +
                                         program + "), which is not installed");
            throw std::runtime_error("the window manager " + program + " ended before it took the screen");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            stop(pid);
            throw std::runtime_error("the window manager " + program + " did not take the screen");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = pid;
}

WindowManager::~WindowManager() {
    if (pid_ > 0) stop(pid_);
}

}  // namespace tktest
