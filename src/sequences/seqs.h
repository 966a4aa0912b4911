// The sequence table: the one in-memory store of the controller's 8 sequences (A to H) of 16
// steps, shared by the sequence editor and the configuration transfer, and the conversions
// between a stored step value and the text its editor field shows.
//
// Plain C++ (no Tcl), main thread only: a transfer worker reaches the table through the
// configuration owner (app/configuration.h) on the main thread; no lock is taken.
#pragma once

#include "gui/guielementdict.h"
#include "gui/value_var.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int seqs_SeqsNum = 8;    // sequences A..H
inline constexpr int seqs_StepsNum = 16;  // steps per sequence

// Limits the editor keeps when it converts a field's text into the table.
inline constexpr long long seqs_PRG_MIN = 0;  // 0 = no program
inline constexpr long long seqs_PRG_MAX = 64;
inline constexpr long long seqs_TIME_MIN = 3;    // tenths of a second (0.3 s)
inline constexpr long long seqs_TIME_MAX = 100;  // 10.0 s
inline constexpr double seqs_TIME_MULTIPLIER = 10.0;
// Characters of a sequence bar code the controller takes.
inline constexpr std::size_t seqs_BARCODE_MAX_CHARS = 16;

// Transition modes as stored: the position in the transition option list.
inline constexpr long long seqs_TR_TIME = 0;
inline constexpr long long seqs_TR_OK = 1;
inline constexpr long long seqs_TR_AUTO = 2;

// One sequence. Step index 0..15 = step 1..16 in every list.
struct seqs_SingleSequence {
    std::string seqBarCode;                                  // "" = none
    std::array<long long, seqs_StepsNum> prgSeqs{};          // program 1..64, 0 = none
    std::array<long long, seqs_StepsNum> prgSeqsLinks{};     // 0 Time, 1 Ok, 2 Auto
    std::array<long long, seqs_StepsNum> prgSeqsLinkTime{};  // tenths of a second
    std::array<bool, seqs_StepsNum> enable{};                // step in use

    // Step 1 in use with program 1; the others off with program 0; mode Time, 0.3 s.
    seqs_SingleSequence();
    bool operator==(const seqs_SingleSequence&) const = default;
};

using seqs_SeqArray = std::array<seqs_SingleSequence, seqs_SeqsNum>;

struct seqs_SeqsData {
    seqs_SeqArray seqArray;  // position 0..7 = sequence A..H
};

// The table: made once at start-up, never replaced; users change its fields in place.
extern seqs_SeqArray seqs_Sequences;

// The chooser's value variable of the editor built last (null before the first build).
extern gui::ValueVarPtr seqs_CurrSeqsUpdVar;
// The sequence the editor's first load stores its steps into; never changes.
inline constexpr int seqs_CurrSeqInd = 0;

// ---- Conversions between stored values and field texts ---------------------------------------
//
// Showing writes a stored value as text. Storing reads a field's text back: a text equal to what
// the stored value shows keeps the stored value as it is (a value from the controller outside
// the editor's limits survives a look at it); any other text is converted and kept within the
// editor's limits; a text that does not convert keeps the stored value.

std::string seqs_ProgramText(long long stored);
// The program number the text holds, within 0..64; nullopt when it is not a whole number.
// The empty text is 0.
std::optional<long long> seqs_ProgramFromText(std::string_view text);
long long seqs_StoreProgram(std::string_view text, long long stored);

// "%.1f" of stored / multiplier.
std::string seqs_TimeText(long long stored, double multiplier = seqs_TIME_MULTIPLIER);
// Seconds times multiplier, cut toward zero, within 3..100; nullopt when the text is no number.
std::optional<long long> seqs_TimeFromText(std::string_view text, double multiplier = seqs_TIME_MULTIPLIER);
long long seqs_StoreTime(std::string_view text, long long stored, double multiplier = seqs_TIME_MULTIPLIER);

// The transition option list: "Time", "Ok", "Auto".
const gui::OptionList& seqs_TransitionOptions();
// The option at the stored position; a position with no option shows as its number.
std::string seqs_ModeText(long long stored);
// The position of an option text; nullopt for any other text.
std::optional<long long> seqs_ModeFromText(std::string_view text);
long long seqs_StoreMode(std::string_view text, long long stored);

// The bar code field's text for a stored bar code: without the NULs (and blanks) that pad it
// to 16 characters on the controller, as the program editor shows its bar codes.
std::string seqs_BarcodeText(const std::string& stored);
// The bar code as stored: at most 16 characters (UTF-8 code points) of the text.
std::string seqs_BarcodeFromText(std::string_view text);
// A text equal to seqs_BarcodeText(stored) keeps the stored bar code, padding and all.
std::string seqs_StoreBarcode(std::string_view text, const std::string& stored);
