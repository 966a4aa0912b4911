#pragma once
// A virtual X display of a GUI test binary's own, so binaries run side by side: each one has
// its own keyboard focus, grabs and screen.

#include <string>
#include <sys/types.h>

namespace tktest {

class OwnDisplay {
public:
    // Starts Xvfb on a display number the server picks itself (-displayfd) with one
    // 1600x1200x24 screen, waits until it accepts clients and points DISPLAY at it. Throws
    // std::runtime_error with a plain text when Xvfb is missing or does not start.
    OwnDisplay();
    // Stops the server. It also goes when the test binary dies (parent-death signal).
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    const std::string& name() const { return name_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace tktest
