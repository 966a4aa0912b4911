#pragma once
// The timing and retry defaults of a transfer, and the box texts that connecting to a controller
// shows too (the shell takes them from here).

#include <chrono>
#include <string_view>

namespace transfer {

using std::chrono::milliseconds;

// Attempts, reconnects and pauses of a transfer.
struct Timing {
    int errMax = 4;                // failed attempts allowed for a block
    int tryMax = 3;                // reconnects within one attempt
    milliseconds trySleep{20};     // before each reconnect
    milliseconds rtuSleep{12};     // after an RTU exchange
    milliseconds tcpSleep{10};     // after a TCP exchange
    milliseconds saveSleep{50};    // after the save and after the program blocks
};

namespace text {
inline constexpr std::string_view kCommError = "Communication Error";
inline constexpr std::string_view kError = "Error";
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kPasscodeLock = "Passcode Lock";
inline constexpr std::string_view kLinkLost = "Connection interrupted, please check your connection.\nExiting now.";
inline constexpr std::string_view kPasscodeReadFailed = "Failed to get Controller Data.\nPlease check your connection.";
}  // namespace text

}  // namespace transfer
