#pragma once
// The one pause type of the tool: what the shell, the program editor's arrows, the link's
// requests and the transfer workers wait with. Production sleeps; tests hand in one that records
// and returns at once.

#include <chrono>
#include <functional>

namespace values {

using Pause = std::function<void(std::chrono::milliseconds)>;

// Sleeps the calling thread.
Pause sleepingPause();

}  // namespace values
