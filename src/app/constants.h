#pragma once
// The shell's timing and retry constants and the texts of its message boxes. The version, the
// register map and the texts a transfer shows too are defined below (values/version.h,
// transfer/regmap.h, transfer/texts.h) and only named here.

#include <chrono>
#include <string_view>

#include "transfer/regmap.h"
#include "transfer/texts.h"
#include "transfer/worker/constants.h"
#include "values/pause.h"
#include "values/version.h"

namespace app {

using std::chrono::milliseconds;

// Pause after each Modbus exchange (one set of values: the transfer's defaults).
inline constexpr milliseconds zephrin_RtuSleep = transfer::Timing{}.rtuSleep;
inline constexpr milliseconds zephrin_TcpSleep = transfer::Timing{}.tcpSleep;
// Failed exchanges allowed for one read or write block.
inline constexpr int zephrin_ERRMAX = transfer::Timing{}.errMax;
// Reconnects after a lost link during a transfer, and the pause before each.
inline constexpr int zephrin_TRYMAX = transfer::Timing{}.tryMax;
inline constexpr milliseconds zephrin_TRYSLEEP = transfer::Timing{}.trySleep;
// Pause around saving and reloading the program on display.
inline constexpr milliseconds zephrin_SaveSleep = transfer::Timing{}.saveSleep;
inline constexpr bool ZEPHRIN_LOG_ACTIVE = false;

// A pause of the shell. Production sleeps; tests hand in one that records and returns at once.
using values::Pause;
using values::sleepingPause;

// Box titles and texts.
namespace text {
using transfer::text::kCommError;
using transfer::text::kError;
using transfer::text::kLinkLost;
using transfer::text::kOk;
using transfer::text::kPasscodeLock;
using transfer::text::kPasscodeReadFailed;
inline constexpr std::string_view kCantConnect = "Cant't Establish Connection";
inline constexpr std::string_view kUsbOpenFailed = "The FTDI Serial Port could not be opened.";
inline constexpr std::string_view kIdentityFailed =
    "Failed to get Screwdriver Data.\nScan again or try a different interface.";
inline constexpr std::string_view kUsbOpen = "FTDI Serial Port Open";
inline constexpr std::string_view kEthOpen = "Connection Established";
inline constexpr std::string_view kPasscodePrompt = "Enter the controller passcode:";
inline constexpr std::string_view kIncorrectPasscode = "Incorrect passcode.";
inline constexpr std::string_view kUsbModel = "Q-Rotan";
}  // namespace text

using transfer::text::incompatibleVersionText;
using transfer::text::invalidValueText;
using transfer::text::noVersionText;

}  // namespace app
