/*
 * Starts a private Xvfb server and points DISPLAY at it. Xvfb gets the write end of a pipe through
 * -displayfd and writes the display number it chose there. The constructor closes its own copy of
 * that end, so the read end sees EOF if Xvfb dies. It then reads until a newline, EOF, an error or
 * 20 s. Only an all-digit number ended by a newline is accepted, becoming ":N" in name_ and
 * DISPLAY. Otherwise the child is stopped if it is still running.
 */
#include "xdisplay.h"

#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tktest {

namespace {

constexpr int kStartTimeoutMs = 20000;

}  // namespace

OwnDisplay::OwnDisplay() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for Xvfb");
    // Xvfb writes the display number on the pipe's write end, which it inherits.
    const std::string writeFd = std::to_string(fds[1]);
    pid_t pid = -1;
    try {
        pid = startChild(
            {"Xvfb", "-displayfd", writeFd, "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"}, fds[1]);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);

    // Xvfb writes the display number and a line end once it accepts clients; EOF means it died.
    std::string number;
    bool complete = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (!complete) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
        // A poll or read interrupted by a signal is retried within the same deadline.
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) break;
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                complete = true;
                break;
            }
            number += buffer[i];
        }
    }
    ::close(fds[0]);
    // Exit status 127 from an already exited child is reported as Xvfb not being installed.
    if (!complete || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        int status = 0;
        const bool exited = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!exited) stopChild(pid);
        if (exited && WIFEXITED(status) && WEXITSTATUS(status) == 127)
            throw std::runtime_error("GUI tests need Xvfb (Debian package xvfb), which is not installed");
        throw std::runtime_error("Xvfb did not start a display");
    }
    pid_ = pid;
    name_ = ":" + number;
    ::setenv("DISPLAY", name_.c_str(), 1);
}

OwnDisplay::~OwnDisplay() {
    if (pid_ > 0) stopChild(pid_);
}

}  // namespace tktest
