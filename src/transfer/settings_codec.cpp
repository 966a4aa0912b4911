/*
 * Moves the general-settings array slots to and from registers 7232..7247. The record lists
 * mainRecords and tailRecords fix the register order, and opts_slotOf gives each record's slot.
 * Encoding builds three write requests through SettingsEncoder, which writes 0 for each bad slot
 * and records a problem; if any problem arose, all requests are dropped. Decoding checks both
 * sizes before copying registers into slots, then shifts the selected sequence down by one and
 * resets Time Mode.
 */
#include "transfer/settings_codec.h"

#include "settings/opts.h"
#include "settings/optsdict.h"

#include <cmath>
#include <stdexcept>

namespace {

// Registers 7233..7242, in order.
const std::vector<guiElementDictPtr>& mainRecords() {
    // Decoding walks this list with a running register index, so the order must match 7233..7242;
    // reordering it shifts every setting.
    static const std::vector<guiElementDictPtr> records = {
        optsdict_SelectLangDict,  optsdict_TimerModeDict,  optsdict_GuestPwSetDict, optsdict_GuestPwEnDict,
        optsdict_CmdSelectDict,   optsdict_RemotePrgDict,  optsdict_RemoteSeqDict,  optsdict_RstModeDict,
        optsdict_BarCodeModeDict, optsdict_VNKXTarvioDict,
    };
    return records;
}

// Registers 7243..7247, in order.
const std::vector<guiElementDictPtr>& tailRecords() {
    // The running index continues here from 7243, after mainRecords.
    static const std::vector<guiElementDictPtr> records = {
        optsdict_NrSeqDict, optsdict_NrPrgDict, optsdict_UnnitSelDict, optsdict_ScrewModeDict, optsdict_ReverseModeDict,
    };
    return records;
}

void requireSlots(const std::vector<values::Value>& arrayValue) {
    // Only a lower bound is checked, so arrays with extra slots are accepted.
    if (arrayValue.size() < OPTS_SLOT_COUNT) {
        throw std::invalid_argument("the general-settings array has " + std::to_string(arrayValue.size()) +
                                    " slots, not " + std::to_string(OPTS_SLOT_COUNT));
    }
}

class SettingsEncoder {
public:
    explicit SettingsEncoder(const std::vector<values::Value>& a) : a_(a) {}

    // The register of `rec`: its slot plus `offset`.
    std::uint16_t reg(const guiElementDict& rec, long long offset = 0) {
        // The offset is added before the range check. A selected sequence of -1 with offset 1
        // therefore goes out as register 0, while 65535 with offset 1 is refused.
        const values::Value& v = a_[opts_slotOf(rec)];
        const auto n = transfer_detail::wholeOf(v);
        std::string why;
        if (!n) {
            why = (std::holds_alternative<std::string>(v) ? "the text \"" + std::get<std::string>(v) + "\""
                                                          : values::toText(v)) +
                  " is not a whole number";
        } else if (*n + offset < 0 || *n + offset > 0xFFFF) {
            why = values::toText(v) + " does not fit in its register";
        } else {
            return static_cast<std::uint16_t>(*n + offset);
        }
        problems_.push_back({"General Settings", rec.labelTxt.value_or(""), why});
        // The 0 only keeps the register count fixed; the requests are discarded once any problem
        // exists.
        return 0;
    }

    // Public so that transfer_EncodeSettings can move the problems out after encoding.
    transfer_EncodeProblems problems_;

private:
    const std::vector<values::Value>& a_;
};

}  // namespace

transfer_EncodedSettings transfer_EncodeSettings(const std::vector<values::Value>& arrayValue) {
    requireSlots(arrayValue);
    SettingsEncoder enc(arrayValue);
    transfer_EncodedSettings out;
    auto& rq = out.requests;

    rq.unitModes.address = transfer_OPTS_UNIT_ADDR;
    for (const auto& r : {optsdict_UnnitSelDict, optsdict_ScrewModeDict, optsdict_ReverseModeDict}) {
        rq.unitModes.registers.push_back(enc.reg(*r));
    }

    // If the Screw Mode slot is not a whole number, the comparison is false and the selected
    // program is sent. Its own problem is already recorded by the unitModes loop.
    const bool seqMode =
        transfer_detail::wholeOf(arrayValue[opts_slotOf(*optsdict_ScrewModeDict)]) == OPTSDICT_SCREWMODE_SEQ_INTVAL;
    if (seqMode) {
        // Sequence slots are 0-based, so slot 0 (A) goes out as register value 1.
        rq.selected = {transfer_OPTS_NRSEQ_ADDR, {enc.reg(*optsdict_NrSeqDict, 1)}};
    } else {
        rq.selected = {transfer_OPTS_NRPRG_ADDR, {enc.reg(*optsdict_NrPrgDict)}};
    }

    rq.main.address = transfer_OPTS_MAIN_ADDR;
    for (const auto& r : mainRecords()) rq.main.registers.push_back(enc.reg(*r));

    out.problems = std::move(enc.problems_);
    if (!out.ok()) out.requests = {};
    return out;
}

void transfer_DecodeSettingsBlock(std::span<const std::uint16_t> registers, std::vector<values::Value>& arrayValue) {
    // Both size checks happen before the first write, so a throw leaves `arrayValue` unchanged.
    if (registers.size() != static_cast<std::size_t>(transfer_OPTS_BLOCK_REGS)) {
        throw std::invalid_argument("the general-settings block has " + std::to_string(transfer_OPTS_BLOCK_REGS) +
                                    " registers, not " + std::to_string(registers.size()));
    }
    requireSlots(arrayValue);
    arrayValue[0] = static_cast<long long>(registers[0]);
    std::size_t r = 1;
    for (const auto& rec : mainRecords()) arrayValue[opts_slotOf(*rec)] = static_cast<long long>(registers[r++]);
    for (const auto& rec : tailRecords()) {
        const long long less = rec == optsdict_NrSeqDict ? 1 : 0;
        // For example, register value 3 gives slot value 2 (C), and 0 gives -1.
        arrayValue[opts_slotOf(*rec)] = static_cast<long long>(registers[r++]) - less;
    }
    // This runs after the copy, so it overrides the value just read for Time Mode, which is second
    // in mainRecords.
    arrayValue[opts_slotOf(*optsdict_TimerModeDict)] = 0LL;
}
