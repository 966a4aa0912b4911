#pragma once
// The helper programs a GUI test binary starts (the X server, a window manager): children that
// go with the binary, whatever way it ends.

#include <string>
#include <sys/types.h>
#include <vector>

namespace tktest {

// Starts `command` (the program, looked up on PATH, and its arguments) with its standard streams
// on /dev/null; `keepOpen` (or -1) is a descriptor the program inherits. The child is killed when
// this process dies (parent-death signal). A program that cannot be run ends at once with status
// 127. Throws std::runtime_error when it cannot fork.
pid_t startChild(const std::vector<std::string>& command, int keepOpen = -1);

// Stops the child and waits for it.
void stopChild(pid_t pid);

}  // namespace tktest
