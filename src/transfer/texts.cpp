/*
 * Builds the user-facing messages of a transfer. These cover version failures, failed program or
 * sequence reads and writes, values refused by encoding, and duplicate socket or bar code reports
 * in separate upload and download wordings. Each function only joins its arguments into fixed
 * wording. The two local helpers differ in one way: bracketed wraps the number list in square
 * brackets and joined does not.
 */
#include "transfer/texts.h"

#include "gui/element_model.h"
#include "transfer/codec_common.h"
#include "transfer/sequence_codec.h"
#include "values/version.h"

namespace transfer::text {

// The message ends with the supported-version list from values/version.h.
std::string noVersionText() {
    return "Failed to get QXR-LX controller version.\nYou may have a controller version incompatible with this "
           "Zephrin version:\n" +
           std::string(ZEPHRIN_VERSIONS_STRING);
}

std::string incompatibleVersionText(std::string_view shownVersion) {
    return "QXR-LX controller version (" + std::string(shownVersion) +
           ") is incompatible with this Zephrin-LX version:\n" + std::string(ZEPHRIN_VERSIONS_STRING);
}

// The label follows the gui::kInvalidValueFor prefix after a quote and a space; the program number
// is printed as given.
std::string invalidValueText(std::string_view labelTxt, long long program) {
    return std::string(gui::kInvalidValueFor) + "\" " + std::string(labelTxt) +
           "\", program: " + std::to_string(program);
}

namespace {
std::string bracketed(const std::vector<int>& numbers) {
    std::string out = "[";
    // The separator goes only before later items: {3, 7} gives "[3, 7]" and an empty list gives
    // "[]".
    for (std::size_t i = 0; i < numbers.size(); ++i) out += (i ? ", " : "") + std::to_string(numbers[i]);
    return out + "]";
}
std::string joined(const std::vector<int>& numbers) {
    std::string out;
    // {3, 7} gives "3, 7"; an empty list gives an empty string.
    for (std::size_t i = 0; i < numbers.size(); ++i) out += (i ? ", " : "") + std::to_string(numbers[i]);
    return out;
}
}  // namespace

std::string programWriteFailed(int number) { return "Failed To Write Program " + std::to_string(number); }
std::string programReadFailed(int number) {
    return "Failed to get Program Data " + std::to_string(number) + ".\nExiting Now";
}
std::string sequenceReadFailed(int index) {
    // The index is named through transfer_SequenceName, so 2 gives "C".
    return "Failed to get Sequence Data " + transfer_SequenceName(index) + ".\nExiting Now";
}
std::string keepReadFailed(std::string_view reason) {
    // The two leading newlines let this text be appended to another message.
    return "\n\nWhat was read before the stop could not be kept: " + std::string(reason);
}
std::string encodeRefused(const transfer_EncodeProblems& problems) {
    return "These values cannot be sent to the controller:\n" + transfer_ProblemsText(problems) +
           "\nUpload procedure aborted.";
}
std::string uploadSocketClash(const std::vector<int>& programs) {
    return "Error: Programs " + bracketed(programs) +
           " have duplicate VNKX/DLM sockets selected.\nUpload procedure aborted.";
}
std::string uploadBarcodeClash(const std::vector<int>& programs) {
    return "Error: Programs " + joined(programs) + " have the same barcode set.\nUpload procedure aborted.";
}
std::string downloadSocketClash(const std::vector<int>& programs) {
    // The download forms report that the configuration was downloaded instead of aborting. A
    // socket clash is labelled an error and a bar code clash only a warning.
    return "Error: Programs " + bracketed(programs) +
           " have duplicate VNKX/DLM sockets selected.\nAn invalid configuration has been downloaded.";
}
std::string downloadBarcodeClash(const std::vector<int>& programs) {
    return "Warning: Programs " + joined(programs) +
           " have the same barcode set.\nAn invalid configuration has been downloaded.";
}

}  // namespace transfer::text
