#pragma once
// The texts of the shell's boxes, each defined once here; those a transfer shows too are
// defined below (transfer/texts.h) and only named here.

#include <string>
#include <string_view>

#include "transfer/texts.h"

namespace app {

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

// The box an error in a Tk callback shows (app/view/callback_errors.h), for the message it left
// (values::kUnknownErrorText for one without text).
inline constexpr std::string_view kCallbackErrorTitle = transfer::text::kError;
std::string callbackErrorText(const std::string& message);

}  // namespace app
