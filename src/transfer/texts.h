#pragma once
// The box titles and texts of a transfer, and those that connecting to a controller shows too:
// each defined once here, below the shell, the transfer actions and the workers.

#include <string>
#include <string_view>
#include <vector>

#include "gui/texts.h"
#include "transfer/configuration_codec.h"

namespace transfer::text {

inline constexpr std::string_view kCommError = "Communication Error";
inline constexpr std::string_view kError = gui::kErrorTitle;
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

// A transfer's own.
inline constexpr std::string_view kComError = "Comunication Error";  // the other spelling, kept
inline constexpr std::string_view kWarning = "Warning";
inline constexpr std::string_view kNoController = "No controller connected.\nClick 'Connect' to connect.";
inline constexpr std::string_view kIncorrectPasscode = "Incorrect passcode, cannot proceed with the upload.";
inline constexpr std::string_view kPasscodePrompt =
    "The connected controller is passcode protected.\nPlease enter the passcode to proceed:";
inline constexpr std::string_view kConfirmTitle = "Upload to QXR?";
inline constexpr std::string_view kConfirm =
    "All programs, sequences, and general settings on the Q-Rotan will be erased and replaced with the current "
    "Zephrin configuration. Do you want to continue?";
inline constexpr std::string_view kReconnect = "Connection interrupted, press Ok to attempt reconnecting.";
inline constexpr std::string_view kOptionsWriteFailed = "Failed To Write Options";
inline constexpr std::string_view kSequencesWriteFailed = "Failed To Write Sequences";
inline constexpr std::string_view kUploaded = "Configuration uploaded correctly to controller.";
inline constexpr std::string_view kUploadFailed = "Failed to upload controller configuration.";
inline constexpr std::string_view kSettingsReadFailed = "Failed to get General Settings data.\nExiting Now.";
inline constexpr std::string_view kDownloaded = "Configuration downloaded correctly from controller.";
inline constexpr std::string_view kDownloadFailed = "Failed to download controller configuration";
inline constexpr std::string_view kInvalidOptions =
    "Warning: Invalid REMOTE PRG - REMOTE SEQ - VNKOX - BARCODE combination downloaded.\nThose parameter will be "
    "truned off to prevent the defining of an invalid configuration.\nThe remaining parameters like Torques, "
    "Angles, Speeds, etc. will be kept as downloaded.";
std::string programWriteFailed(int number);  // "Failed To Write Program 10"
std::string programReadFailed(int number);   // "Failed to get Program Data 7.\nExiting Now"
std::string sequenceReadFailed(int index);   // "Failed to get Sequence Data C.\nExiting Now"
// Added to the box of a download that stopped when what it had read could not be kept:
// "\n\nWhat was read before the stop could not be kept: <reason>".
std::string keepReadFailed(std::string_view reason);
std::string encodeRefused(const transfer_EncodeProblems& problems);
std::string uploadSocketClash(const std::vector<int>& programs);
std::string uploadBarcodeClash(const std::vector<int>& programs);
std::string downloadSocketClash(const std::vector<int>& programs);
std::string downloadBarcodeClash(const std::vector<int>& programs);

}  // namespace transfer::text
