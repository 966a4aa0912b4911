#include "xdisplay.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tktest {

namespace {

constexpr int kStartTimeoutMs = 20000;

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

}  // namespace

OwnDisplay::OwnDisplay() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for Xvfb");
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error("cannot fork for Xvfb");
    }
    if (pid == 0) {
        // The server must not outlive a test binary that crashed or was killed by a time-out.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
        ::close(fds[0]);
        const int writeFd = ::dup(fds[1]);  // without close-on-exec: Xvfb writes the number here
        const int devNull = ::open("/dev/null", O_RDWR);
        if (writeFd < 0 || devNull < 0) ::_exit(126);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        const std::string fd = std::to_string(writeFd);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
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
    if (!complete || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        int status = 0;
        const bool exited = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!exited) stop(pid);
        if (exited && WIFEXITED(status) && WEXITSTATUS(status) == 127)
            throw std::runtime_error("GUI tests need Xvfb (Debian package xvfb), which is not installed");
        throw std::runtime_error("Xvfb did not start a display");
    }
    pid_ = pid;
    name_ = ":" + number;
    ::setenv("DISPLAY", name_.c_str(), 1);
}

OwnDisplay::~OwnDisplay() {
    if (pid_ > 0) stop(pid_);
}

}  // namespace tktest
