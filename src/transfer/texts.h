#pragma once
// The box titles and texts that both connecting to a controller and a transfer show, each
// defined once here, below the shell and the workers.

#include <string>
#include <string_view>

namespace transfer::text {

inline constexpr std::string_view kCommError = "Communication Error";
inline constexpr std::string_view kError = "Error";
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kPasscodeLock = "Passcode Lock";
inline constexpr std::string_view kLinkLost = "Connection interrupted, please check your connection.\nExiting now.";
inline constexpr std::string_view kPasscodeReadFailed = "Failed to get Controller Data.\nPlease check your connection.";

// "Failed to get QXR-LX controller version. ..." with the supported-firmware table.
std::string noVersionText();
// "QXR-LX controller version (<version>) is incompatible ..."; version as it is to be shown.
std::string incompatibleVersionText(std::string_view shownVersion);
// "Invalid value for \" <label>\", program: <n>".
std::string invalidValueText(std::string_view labelTxt, long long program);

}  // namespace transfer::text
