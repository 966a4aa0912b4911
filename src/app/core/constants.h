#pragma once
// The shell's timing, retry and version constants, and the texts of its message boxes.

#include <chrono>
#include <functional>
#include <string_view>

#include "transfer/regmap.h"
#include "transfer/worker/constants.h"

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

inline constexpr std::string_view zephrin_Version = "1.2.1";
inline constexpr std::string_view zephrin_Title = "Zephrin LX V1.2.1";
inline constexpr std::string_view ZEPHRIN_VERSIONS_STRING =
    "Zephrin LX V1.2.1 - QXR-LX v. xx.00.14-19\nZephrin LX v1.0 - QXR-LX v. xx.00.13 and prior";
static_assert(zephrin_Title.substr(12) == zephrin_Version && zephrin_Title.substr(0, 12) == "Zephrin LX V");
static_assert(ZEPHRIN_VERSIONS_STRING.substr(0, zephrin_Title.size()) == zephrin_Title);

// The controller's register map as the shell reads it.
inline constexpr int kRtuSlave = 55;
inline constexpr int kIdentityAddr = 125;
inline constexpr int kIdentityRegs = 15;
inline constexpr int kModelBytes = 8;
inline constexpr int kFirmwareAddr = 688;
inline constexpr int kFallbackFirmwareAddr = 596;
inline constexpr int kFirmwareRegs = 5;
inline constexpr int kPasscodeAddr = transfer_PASSCODE_ADDR;
inline constexpr int kPasscodeRegs = transfer_PASSCODE_REGS;
// A firmware text holding this is of a supported series.
inline constexpr std::string_view kCompatibleMarker = ".00.";

// A pause of the shell. Production sleeps; tests hand in one that records and returns at once.
using Pause = std::function<void(milliseconds)>;
Pause sleepingPause();

// Box titles and texts.
namespace text {
using transfer::text::kError;
using transfer::text::kCommError;
using transfer::text::kOk;
using transfer::text::kPasscodeLock;
inline constexpr std::string_view kCantConnect = "Cant't Establish Connection";
inline constexpr std::string_view kUsbOpenFailed = "The FTDI Serial Port could not be opened.";
using transfer::text::kLinkLost;
inline constexpr std::string_view kIdentityFailed =
    "Failed to get Screwdriver Data.\nScan again or try a different interface.";
using transfer::text::kPasscodeReadFailed;
inline constexpr std::string_view kUsbOpen = "FTDI Serial Port Open";
inline constexpr std::string_view kEthOpen = "Connection Established";
inline constexpr std::string_view kPasscodePrompt = "Enter the controller passcode:";
inline constexpr std::string_view kIncorrectPasscode = "Incorrect passcode.";
inline constexpr std::string_view kUsbModel = "Q-Rotan";
}  // namespace text

// "Failed to get QXR-LX controller version. ..." with the supported-firmware table.
std::string noVersionText();
// "QXR-LX controller version (<version>) is incompatible ..."; version as it is to be shown.
std::string incompatibleVersionText(std::string_view shownVersion);
// "Invalid value for \" <label>\", program: <n>".
std::string invalidValueText(std::string_view labelTxt, long long program);

}  // namespace app
