#pragma once
// The general settings on the wire: registers 7232..7247, one setting each, holding its slot of
// the general-settings array (opts_OptsData::arrayValue): option positions, the Passcode and Nr
// Program numbers; the selected sequence as slot + 1 (A = 1 .. H = 8). Slots 11..15 (Connection
// Error Msg .. Station Name) have no register.

#include "transfer/codec_common.h"
#include "values/stored_value.h"

#include <span>
#include <vector>

// One write request: its start address and registers.
struct transfer_WriteRequest {
    int address;
    transfer_Registers registers;
    bool operator==(const transfer_WriteRequest&) const = default;
};

// The three requests of an upload, in the order they are sent.
struct transfer_SettingsRequests {
    transfer_WriteRequest unitModes;  // 7245..7247: Unit, Screw Mode, Reverse Mode
    transfer_WriteRequest selected;   // 7243 selected sequence (Screw Mode Sequence), else 7244 selected program
    transfer_WriteRequest main;       // 7233..7242: Language .. switch box
};

struct transfer_EncodedSettings {
    transfer_SettingsRequests requests;  // meaningful only when ok()
    transfer_EncodeProblems problems;
    bool ok() const { return problems.empty(); }
};

// The requests for `arrayValue`. A slot sent that holds no whole number, or one outside
// 0..65535 (the selected sequence: -1..65534), gives no requests and one problem per setting.
// Throws std::invalid_argument when the array has fewer than 21 slots.
transfer_EncodedSettings transfer_EncodeSettings(const std::vector<values::Value>& arrayValue);

// Stores the 16 registers read from 7232 into `arrayValue`, as read: 7232 into slot 0, each
// setting into its slot (7243 less one, so 0 gives -1), slots 11..15 untouched; then Time Mode
// (slot 2) is set to 0, whatever the controller holds. Throws std::invalid_argument (changing
// nothing) unless there are exactly 16 registers and the array has 21 slots.
void transfer_DecodeSettingsBlock(std::span<const std::uint16_t> registers, std::vector<values::Value>& arrayValue);
