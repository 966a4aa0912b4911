/*
 * Holds the sequence table and turns a step's program, link time, transition mode and bar code
 * from stored values into field texts and back. Every Store function first compares the text with
 * what the stored value shows and keeps the stored value on a match, so a value from the
 * controller outside the editor's limits survives; otherwise the FromText conversion runs, and a
 * text it cannot read keeps the stored value.
 */
#include "sequences/seqs.h"

#include "gui/element_model.h"
#include "values/parse.h"
#include "values/stored_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

seqs_SingleSequence::seqs_SingleSequence() {
    for (int k = 0; k < seqs_StepsNum; ++k) {
        enable[k] = k == 0;
        prgSeqs[k] = k == 0 ? 1 : 0;
        prgSeqsLinks[k] = seqs_TR_TIME;
        prgSeqsLinkTime[k] = seqs_TIME_MIN;
    }
}

// Eight sequences, each built by the default constructor.
seqs_SeqArray seqs_Sequences = seqs_SeqsData().seqArray;

gui::ValueVarPtr seqs_CurrSeqsUpdVar;

// ---- Program ----------------------------------------------------------------------------------

std::string seqs_ProgramText(long long stored) { return std::to_string(stored); }

std::optional<long long> seqs_ProgramFromText(std::string_view text) {
    // A blank text means no program; "70" becomes 64 and "x" gives nullopt.
    if (values::trimSpace(text).empty()) return 0;
    const auto n = values::parseInt(text);
    if (!n) return std::nullopt;
    return std::clamp(*n, seqs_PRG_MIN, seqs_PRG_MAX);
}

long long seqs_StoreProgram(std::string_view text, long long stored) {
    if (text == seqs_ProgramText(stored)) return stored;
    return seqs_ProgramFromText(text).value_or(stored);
}

// ---- Time -------------------------------------------------------------------------------------

std::string seqs_TimeText(long long stored, double multiplier) {
    char buf[64];
    // Stored 25 with the multiplier 10 shows "2.5".
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(stored) / multiplier);
    return buf;
}

std::optional<long long> seqs_TimeFromText(std::string_view text, double multiplier) {
    const auto seconds = values::parseDecimalWithExponent(text);
    if (!seconds) return std::nullopt;
    const double scaled = *seconds * multiplier;
    if (!std::isfinite(scaled)) return std::nullopt;
    // Clamped before the cut, so no out-of-range double ever becomes an integer.
    const double kept = std::clamp(scaled, static_cast<double>(seqs_TIME_MIN), static_cast<double>(seqs_TIME_MAX));
    return static_cast<long long>(std::trunc(kept));
}

long long seqs_StoreTime(std::string_view text, long long stored, double multiplier) {
    if (text == seqs_TimeText(stored, multiplier)) return stored;
    return seqs_TimeFromText(text, multiplier).value_or(stored);
}

// ---- Transition mode --------------------------------------------------------------------------

const gui::OptionList& seqs_TransitionOptions() {
    static const gui::OptionList options{"Time", "Ok", "Auto"};
    return options;
}

std::string seqs_ModeText(long long stored) {
    const auto& opts = seqs_TransitionOptions();
    // Position 5 shows as "5", which ModeFromText does not accept, so StoreMode keeps 5.
    if (stored >= 0 && stored < static_cast<long long>(opts.size())) return opts[static_cast<std::size_t>(stored)];
    return std::to_string(stored);
}

std::optional<long long> seqs_ModeFromText(std::string_view text) {
    const auto& opts = seqs_TransitionOptions();
    const auto it = std::find(opts.begin(), opts.end(), text);
    if (it == opts.end()) return std::nullopt;
    return static_cast<long long>(it - opts.begin());
}

long long seqs_StoreMode(std::string_view text, long long stored) {
    if (text == seqs_ModeText(stored)) return stored;
    return seqs_ModeFromText(text).value_or(stored);
}

// ---- Bar code ---------------------------------------------------------------------------------

std::string seqs_BarcodeText(const std::string& stored) { return values::shownStoredText(stored); }

// Longer texts are cut to their first 16 characters.
std::string seqs_BarcodeFromText(std::string_view text) { return gui::firstChars(text, seqs_BARCODE_MAX_CHARS); }

std::string seqs_StoreBarcode(std::string_view text, const std::string& stored) {
    // Compared with both the raw and the shown form, so a bar code padded on the controller is
    // kept when its field is unchanged.
    if (text == stored || text == seqs_BarcodeText(stored)) return stored;
    return seqs_BarcodeFromText(text);
}
