#pragma once
// The shell's timing, retry and version constants, and the texts of its message boxes.

#include <chrono>
#include <functional>
#include <string_view>

namespace app {

using std::chrono::milliseconds;

// Pause after each Modbus exchange.
inline constexpr milliseconds zephrin_RtuSleep{12};
inline constexpr milliseconds zephrin_TcpSleep{10};
// Failed exchanges allowed for one read or write block.
inline constexpr int zephrin_ERRMAX = 4;
// Reconnects after a lost link during a transfer, and the pause before each.
inline constexpr int zephrin_TRYMAX = 3;
inline constexpr milliseconds zephrin_TRYSLEEP{20};
// Pause around saving and reloading the program on display.
inline constexpr milliseconds zephrin_SaveSleep{50};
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
inline constexpr int kPasscodeAddr = 7235;
inline constexpr int kPasscodeRegs = 2;
// A firmware text holding this is of a supported series.
inline constexpr std::string_view kCompatibleMarker = ".00.";

// A pause of the shell. Production sleeps; tests hand in one that records and returns at once.
using Pause = std::function<void(milliseconds)>;
Pause sleepingPause();

// Box titles and texts.
namespace text {
inline constexpr std::string_view kError = "Error";
inline constexpr std::string_view kCommError = "Communication Error";
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kPasscodeLock = "Passcode Lock";
inline constexpr std::string_view kCantConnect = "Cant't Establish Connection";
inline constexpr std::string_view kUsbOpenFailed = "The FTDI Serial Port could not be opened.";
inline constexpr std::string_view kLinkLost = "Connection interrupted, please check your connection.\nExiting now.";
inline constexpr std::string_view kIdentityFailed =
    "Failed to get Screwdriver Data.\nScan again or try a different interface.";
inline constexpr std::string_view kPasscodeReadFailed = "Failed to get Controller Data.\nPlease check your connection.";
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
