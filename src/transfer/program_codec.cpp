/*
 * Converts a program's stored values to its fixed-size register block and back, walking the
 * records of progsdict_Dictionaries. ProgramEncoder appends bytes record by record (text fields,
 * numbers, one word of on/off bits) and collects problems instead of stopping, appending zeros
 * wherever a value fails so the block length stays checkable. The running-torque records are
 * written last, in block order, with the mode split over three registers around them. Decoder
 * walks the bytes with a cursor, reading the same sections, rebuilding the flags and the mode, and
 * filling defaults for the window pair the mode does not use. Both directions check the byte count
 * against the records.
 */
#include "transfer/program_codec.h"

#include "gui/number.h"
#include "programs/progsdict.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <variant>

namespace {

// Mode position -> registers, in the order of the mode record's options.
constexpr std::array<transfer_RtModeRegs, 9> kRtModes{{
    {2, 0, 2},  // Off
    {0, 0, 0},  // Time - Avg - Compensate
    {0, 1, 0},  // Time - Peak - Compensate
    {1, 0, 0},  // Angle - Avg - Compensate
    {1, 1, 0},  // Angle - Peak - Compensate
    {0, 0, 1},  // Time - Avg - Monitor
    {0, 1, 1},  // Time - Peak - Monitor
    {1, 0, 1},  // Angle - Avg - Monitor
    {1, 1, 1},  // Angle - Peak - Monitor
}};

// Records without an index mean the program records were not set up, which is a program error
// rather than bad data.
std::size_t indexOf(const guiElementDictPtr& r) {
    if (!r->index) throw std::logic_error("the program records are not set up");
    return static_cast<std::size_t>(*r->index);
}

// at() throws for an index past the records.
const guiElementDict& rec(std::size_t i) { return *progsdict_Dictionaries.at(i); }

std::string content(const guiElementDict& r) { return r.wdgContent.value_or(""); }

// A record without a span takes one register.
long long spanOf(const guiElementDict& r) { return r.span.value_or(1); }

std::string labelOf(const guiElementDict& r) {
    const std::string label = r.labelTxt.value_or("");
    const auto first = label.find_first_not_of(' ');
    // Leading spaces are removed for problem texts; an all-space label is kept as it is.
    return first == std::string::npos ? label : label.substr(first);
}

bool isTorque(std::size_t i) { return progsdict_IsValATorque(static_cast<long long>(i)); }

// Integers and doubles both count as numbers; texts give nothing.
std::optional<double> numberOf(const values::Value& v) {
    if (const auto* n = std::get_if<long long>(&v)) return static_cast<double>(*n);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
}

std::string shown(const values::Value& v) {
    // Texts are quoted so that a problem reads, for example, the text "abc" is not a number.
    if (const auto* s = std::get_if<std::string>(&v)) return "the text \"" + *s + "\"";
    return values::toText(v);
}

// Builds one program block. values_ is a reference, so the value list must outlive the encoder.
class ProgramEncoder {
public:
    ProgramEncoder(const std::vector<values::Value>& values, int progNumber)
        : values_(values), where_("Program " + std::to_string(progNumber)) {}

    void problem(std::size_t i, std::string reason) {
        problems_.push_back({where_, labelOf(rec(i)), std::move(reason)});
    }

    // A list shorter than the records reports the missing entry as a problem instead of reading
    // past its end.
    const values::Value* entry(std::size_t i) {
        if (i >= values_.size()) {
            problem(i, "has no stored value");
            return nullptr;
        }
        return &values_[i];
    }

    // The register value of record i, or nothing after a problem.
    std::optional<long long> registerValue(std::size_t i) {
        const guiElementDict& r = rec(i);
        const values::Value* v = entry(i);
        if (v == nullptr) return std::nullopt;
        const std::string c = content(r);
        std::optional<long long> n;
        std::string what = shown(*v);
        if (c == "Float") {
            const auto d = numberOf(*v);
            if (!d || !std::isfinite(*d)) {
                problem(i, what + " is not a number");
                return std::nullopt;
            }
            if (isTorque(i)) {
                n = transfer_detail::scaledNearest(*d, 0);
                what = values::formatDouble(*d / 10000.0) + " cNm";
            } else {
                n = transfer_detail::scaledNearest(*d, static_cast<int>(r.decVals.value_or(1)));
            }
        } else {
            n = transfer_detail::wholeOf(*v);
            if (!n) {
                problem(i, what + " is not a whole number");
                return std::nullopt;
            }
        }
        // n is empty here only on the Float path, when scaledNearest refused the value.
        if (!n) {
            problem(i, what + " does not fit in its registers");
        } else if (*n < 0) {
            problem(i, what + " is below 0");
        } else if (*n > transfer_detail::spanMax(spanOf(r))) {
            problem(i, what + " does not fit in its registers");
        } else {
            return n;
        }
        return std::nullopt;
    }

    // Record i at its span (zeros after a problem: the block is dropped then anyway).
    void appendNumber(std::size_t i) {
        const long long width = spanOf(rec(i)) * 2;
        utility_appendValBytes(registerValue(i).value_or(0), static_cast<int>(width), bytes_);
    }

    void appendRaw(long long value, long long span) {
        utility_appendValBytes(value, static_cast<int>(span * 2), bytes_);
    }

    void appendText(std::size_t i) {
        const guiElementDict& r = rec(i);
        // The field width in bytes comes from the record's maxVal, or 0 when it is unset.
        const auto width = static_cast<std::size_t>(gui::toDouble(r.maxVal.value_or(gui::Number{0LL})));
        const values::Value* v = entry(i);
        std::optional<std::string> why;
        if (v == nullptr) {
            // An empty reason: entry already reported the missing value, so only the padding
            // follows.
            why = "";
        } else if (const auto* s = std::get_if<std::string>(v)) {
            why = transfer_AppendText(*s, width, bytes_);
        } else {
            why = shown(*v) + " is not a text";
        }
        if (why) {
            if (!why->empty()) problem(i, *why);
            // A failed text still takes width zero bytes, so the fields after it keep their
            // offsets.
            bytes_.insert(bytes_.end(), width, 0);
        }
    }

    // 1 when the on/off record i is on; 0 after a problem.
    bool flag(std::size_t i) {
        const values::Value* v = entry(i);
        if (v == nullptr) return false;
        const auto d = numberOf(*v);
        if (!d || std::isnan(*d)) {
            problem(i, shown(*v) + " is not an option position");
            return false;
        }
        // Any number other than 0 is on; NaN is refused because it is neither on nor off.
        return *d != 0.0;
    }

    std::optional<transfer_RtModeRegs> rtMode(std::size_t i) {
        const values::Value* v = entry(i);
        if (v == nullptr) return std::nullopt;
        const auto n = transfer_detail::wholeOf(*v);
        const auto regs = n ? transfer_RtModeToRegs(*n) : std::nullopt;
        // The mode must be a whole number from 0 to 8.
        if (!regs) problem(i, "mode " + shown(*v) + " is none of its options");
        return regs;
    }

    transfer_EncodedBlock finish() {
        transfer_EncodedBlock out;
        out.problems = std::move(problems_);
        // Registers are built only when there is no problem.
        if (out.problems.empty()) out.registers = transfer_BytesToRegisters(bytes_);
        return out;
    }

    std::size_t byteCount() const { return bytes_.size(); }

private:
    const std::vector<values::Value>& values_;
    std::string where_;
    transfer_EncodeProblems problems_;
    values::Bytes bytes_;
};

}  // namespace

std::optional<transfer_RtModeRegs> transfer_RtModeToRegs(long long mode) {
    // Negative values and values of 9 or more give nothing.
    if (mode < 0 || mode >= static_cast<long long>(kRtModes.size())) return std::nullopt;
    return kRtModes[static_cast<std::size_t>(mode)];
}

long long transfer_RtModeFromRegs(const transfer_RtModeRegs& regs) {
    long long mode = regs.windowKind;
    // windowKind 2 always means Off; windowKind 1, evaluation 0 and action 1 give 1 + 2 + 0 = 3,
    // then 3 + 4 = 7 (Angle - Avg - Monitor).
    if (regs.windowKind == 2) {
        mode = 0;
    } else if (regs.windowKind <= 1 && regs.evaluation <= 1) {
        mode = 1 + 2 * regs.windowKind + regs.evaluation;
    }
    if (regs.action == 1) mode += 4;
    // Action 2 forces Off whatever the other registers hold, overriding the steps above.
    if (regs.action == 2) mode = 0;
    return mode;
}

transfer_EncodedBlock transfer_EncodeProgramBlock(const std::vector<values::Value>& valuesArray, int progNumber) {
    ProgramEncoder enc(valuesArray, progNumber);
    const std::size_t rtMode = indexOf(progsdict_RunningTorqueModeDict);
    const std::size_t rtLast = indexOf(progsdict_RunningTorqueMaxDict);
    const std::size_t lastFlag = indexOf(progsdict_RotationDict);
    std::uint16_t flags = 0;
    for (std::size_t i = 0; i < progsdict_Dictionaries.size(); ++i) {
        // The records from rtMode to rtLast are left out here because the block stores them in
        // another order.
        if (i >= rtMode && i <= rtLast) continue;  // the tail, below
        const guiElementDict& r = rec(i);
        const std::string c = content(r);
        if (c == "Text") {
            enc.appendText(i);
        } else if (r.bit) {
            if (enc.flag(i)) flags = static_cast<std::uint16_t>(flags | (1u << *r.bit));
            // Each bit record sets its bit, and the whole word is written once, at the rotation
            // record, so every flag record must come at or before it.
            if (i == lastFlag) enc.appendRaw(flags, 1);
        } else {
            enc.appendNumber(i);
        }
    }
    // An invalid mode was already reported; zeros hold its place, and the block is dropped anyway.
    const auto mode = enc.rtMode(rtMode).value_or(transfer_RtModeRegs{0, 0, 0});
    const long long modeSpan = spanOf(*progsdict_RunningTorqueModeDict);
    enc.appendRaw(mode.windowKind, modeSpan);
    enc.appendRaw(mode.evaluation, modeSpan);
    for (const auto& r : {progsdict_RunningTorqueWindowAngleMinDict, progsdict_RunningTorqueWindowAngleMaxDict,
                          progsdict_RunningTorqueWindowMinTimeDict, progsdict_RunningTorqueWindowMaxTimeDict,
                          progsdict_RunningTorqueMinDict, progsdict_RunningTorqueMaxDict}) {
        enc.appendNumber(indexOf(r));
    }
    enc.appendRaw(mode.action, modeSpan);
    // A byte count other than 2 × transfer_PROG_BLOCK_REGS means the records and the block layout
    // disagree, a program error.
    if (enc.byteCount() != 2 * transfer_PROG_BLOCK_REGS) {
        throw std::logic_error("the program records give a block of " + std::to_string(enc.byteCount()) + " bytes");
    }
    return enc.finish();
}

namespace {

// A read cursor over a block's bytes: read advances it, peek does not, and at reads an absolute
// byte offset.
class Decoder {
public:
    explicit Decoder(values::Bytes bytes) : bytes_(std::move(bytes)) {}

    long long read(long long width) {
        const long long v = utility_getValFrombytes(bytes_, cursor_, static_cast<int>(width));
        cursor_ += static_cast<std::size_t>(width);
        return v;
    }
    long long peek(long long width) const { return utility_getValFrombytes(bytes_, cursor_, static_cast<int>(width)); }
    long long at(std::size_t byte, long long width) const {
        return utility_getValFrombytes(bytes_, byte, static_cast<int>(width));
    }
    void skip(long long width) { cursor_ += static_cast<std::size_t>(width); }

    // Converts width bytes into stored text, one character per byte, and moves past them.
    std::string text(std::size_t width) {
        const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(cursor_);
        std::string s = transfer_TextFromBytes(std::span<const std::uint8_t>(&*first, width));
        cursor_ += width;
        return s;
    }

    // Records first..last: options and torques as read, other numbers times their multiplier.
    void run(std::size_t first, std::size_t last, std::vector<values::Value>& out) {
        for (std::size_t i = first; i <= last; ++i) {
            const guiElementDict& r = rec(i);
            if (!r.span) continue;
            const long long v = read(*r.span * 2);
            if (content(r) == "Values" || isTorque(i)) {
                out.emplace_back(v);
            } else {
                out.push_back(scaled(r, v));
            }
        }
    }

    static values::Value scaled(const guiElementDict& r, long long v) {
        const gui::Number m = r.multiplier.value_or(gui::Number{1LL});
        // A whole multiplier on a non-Float record keeps an integer (25 × 10 gives 250); otherwise
        // the result is a double (25 × 0.1 gives 2.5).
        if (content(r) != "Float" && gui::isWhole(m)) return v * std::get<long long>(m);
        return static_cast<double>(v) * gui::toDouble(m);
    }

    std::size_t cursor() const { return cursor_; }

private:
    values::Bytes bytes_;
    std::size_t cursor_ = 0;
};

std::size_t textWidth(const guiElementDictPtr& r) {
    return static_cast<std::size_t>(gui::toDouble(r->maxVal.value_or(gui::Number{0LL})));
}

}  // namespace

std::vector<values::Value> transfer_DecodeProgramBlock(std::span<const std::uint16_t> registers) {
    // The length is checked first, because the fixed offsets below assume a full block.
    if (registers.size() != static_cast<std::size_t>(transfer_PROG_BLOCK_REGS)) {
        throw std::invalid_argument("a program block has " + std::to_string(transfer_PROG_BLOCK_REGS) +
                                    " registers, not " + std::to_string(registers.size()));
    }
    Decoder dec(transfer_RegistersToBytes(registers));
    std::vector<values::Value> out;
    out.reserve(progsdict_Dictionaries.size());

    dec.run(0, indexOf(progsdict_AngleStartModeDict), out);

    // All the bits are in one word. Each bit record from RampOnOff to Rotation takes its bit as 0
    // or 1; records there without a bit give nothing, and the word is skipped afterwards.
    const long long flags = dec.peek(2);
    for (std::size_t i = indexOf(progsdict_RampOnOffDict); i <= indexOf(progsdict_RotationDict); ++i) {
        const guiElementDict& r = rec(i);
        if (r.bit) out.emplace_back((flags & (1LL << *r.bit)) != 0 ? 1LL : 0LL);
    }
    dec.skip(2);

    dec.run(indexOf(progsdict_RampDict), indexOf(progsdict_SerialPrintValDict), out);
    // Text fields sit between the number runs at their own widths, in record order.
    out.emplace_back(dec.text(textWidth(progsdict_PrgBarCodeDict)));
    dec.run(indexOf(progsdict_PrgSocketDict), indexOf(progsdict_NrScrewsDict), out);
    out.emplace_back(dec.text(textWidth(progsdict_DescProgDict)));

    const guiElementDict& comp = *progsdict_CompensationDict;
    out.push_back(Decoder::scaled(comp, dec.read(spanOf(comp) * 2)));

    const long long modeWidth = spanOf(*progsdict_RunningTorqueModeDict) * 2;
    transfer_RtModeRegs regs{};
    // windowKind is read and the cursor moves on. Evaluation is only peeked, so the cursor can
    // skip it later. The action is taken from its fixed register, 2 × transfer_PROG_RTACTION_REG
    // bytes in.
    regs.windowKind = static_cast<std::uint16_t>(dec.read(modeWidth));
    regs.evaluation = static_cast<std::uint16_t>(dec.peek(modeWidth));
    regs.action = static_cast<std::uint16_t>(dec.at(2 * transfer_PROG_RTACTION_REG, modeWidth));
    const long long mode = transfer_RtModeFromRegs(regs);
    out.emplace_back(mode);
    dec.skip(modeWidth);

    const guiElementDict& tMin = *progsdict_RunningTorqueWindowMinTimeDict;
    const guiElementDict& tMax = *progsdict_RunningTorqueWindowMaxTimeDict;
    const long long w = spanOf(tMin) * 2;
    // Modes 0, 1, 2, 5 and 6 use the time window. The unused pair is skipped and filled with
    // defaults: 0 and 900 for the angles in time modes, 0.0 and 2.0 for the times in angle modes.
    const bool timeWindow = mode <= 2 || mode == 5 || mode == 6;
    if (timeWindow) {
        dec.skip(2 * w);
        out.push_back(Decoder::scaled(tMin, dec.read(w)));
        out.push_back(Decoder::scaled(tMax, dec.read(w)));
        out.emplace_back(0LL);
        out.emplace_back(900LL);
    } else {
        out.emplace_back(0.0);
        out.emplace_back(2.0);
        out.emplace_back(dec.read(w));
        out.emplace_back(dec.read(w));
        dec.skip(2 * w);
    }

    // The torque limits are kept unscaled, as torques are in run.
    for (const auto& r : {progsdict_RunningTorqueMinDict, progsdict_RunningTorqueMaxDict}) {
        out.emplace_back(dec.read(spanOf(*r) * 2));
    }
    // The cursor must stop exactly at the action register, and there must be one value per record;
    // anything else means the records and the block layout disagree.
    if (dec.cursor() != 2 * transfer_PROG_RTACTION_REG || out.size() != progsdict_Dictionaries.size()) {
        throw std::logic_error("the program records do not match the program block");
    }
    return out;
}
