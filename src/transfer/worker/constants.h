#pragma once
// The attempts, reconnects and pauses of a transfer: the link's retry numbers and pauses, and the
// pause after the save of the program on screen and after the program blocks.

#include <chrono>

#include "link/transport/retry.h"
#include "programs/progs.h"

namespace transfer {

using std::chrono::milliseconds;

struct Timing : transport::Timing {
    milliseconds saveSleep = progs_SavePause;
};

}  // namespace transfer
