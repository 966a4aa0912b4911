#pragma once
// The timing and retry defaults of a transfer (the shell's pauses and retries take them too).

#include <chrono>

namespace transfer {

using std::chrono::milliseconds;

// Attempts, reconnects and pauses of a transfer.
struct Timing {
    int errMax = 4;              // failed attempts allowed for a block
    int tryMax = 3;              // reconnects within one attempt
    milliseconds trySleep{20};   // before each reconnect
    milliseconds rtuSleep{12};   // after an RTU exchange
    milliseconds tcpSleep{10};   // after a TCP exchange
    milliseconds saveSleep{50};  // after the save and after the program blocks
};

}  // namespace transfer
