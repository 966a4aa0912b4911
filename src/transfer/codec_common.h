#pragma once
// What the block encoders and decoders share: why a value cannot be sent, the byte form of a
// block and the text conversions. Plain C++, no Tcl; any thread.

#include "transfer/regmap.h"
#include "values/stored_value.h"
#include "values/utility.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One value that cannot go out as it is. The upload refuses the whole configuration and shows
// the operator every problem before it writes anything.
struct transfer_EncodeProblem {
    std::string where;      // "Program 12", "Sequence C", "General Settings"
    std::string parameter;  // the field's label: "Description", "Bar Code", "Passcode"
    std::string reason;     // "has 31 characters, at most 30 fit"

    // "Program 12, Description: has 31 characters, at most 30 fit"
    std::string text() const;
    bool operator==(const transfer_EncodeProblem&) const = default;
};
using transfer_EncodeProblems = std::vector<transfer_EncodeProblem>;

// The problems one per line, for a message box.
std::string transfer_ProblemsText(const transfer_EncodeProblems& problems);

// An encoded block: its registers, or, when a value could not be encoded, no registers and the
// problems.
struct transfer_EncodedBlock {
    transfer_Registers registers;
    transfer_EncodeProblems problems;

    bool ok() const { return problems.empty(); }
};

// Registers <-> bytes, most significant byte first. An odd byte count throws
// std::invalid_argument.
values::Bytes transfer_RegistersToBytes(std::span<const std::uint16_t> registers);
transfer_Registers transfer_BytesToRegisters(const values::Bytes& bytes);

// The character codes of a stored text: valid UTF-8 (what the editors store) gives its code
// points; any other byte string (raw bytes) gives one code per byte, as the editors show it.
std::vector<std::uint32_t> transfer_TextCodes(std::string_view text);

// The stored text for bytes from the controller: one character per byte with that byte's code,
// NULs kept, as UTF-8 (a byte 0xE9 becomes "é"). transfer_TextCodes gives the bytes back.
std::string transfer_TextFromBytes(std::span<const std::uint8_t> bytes);

// Appends `text` as `width` bytes: one byte per character, then zero bytes. A text longer than
// `width` characters or holding a character whose code is above 255 appends nothing and
// returns the reason.
std::optional<std::string> transfer_AppendText(std::string_view text, std::size_t width, values::Bytes& out);

namespace transfer_detail {
// The register value for a stored number shown with `decimals` decimals: the value as the
// operator sees it ("%.*f", as the editors round), without its decimal point (1.001, 3 -> 1001;
// 5699.999999999999, 0 -> 5700). Nothing for a value that is not finite or has no whole form
// in range.
std::optional<long long> scaledNearest(double value, int decimals);
// The largest value a field of `span` registers holds.
constexpr long long spanMax(long long span) { return span >= 2 ? 0xFFFFFFFFLL : 0xFFFFLL; }
// A stored number as a whole number: an integer, or a double with no fraction in range.
std::optional<long long> wholeOf(const values::Value& v);
}  // namespace transfer_detail
