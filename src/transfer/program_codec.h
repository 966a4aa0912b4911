#pragma once
// The program block: one program value list (progs_ProgData::valuesArray, record order) as the
// 99 registers written at transfer_ProgBlockAddr(p), and back.
//
// Layout, by register offset: 0..24 records 0..13 at their spans (torques as cNm x 10000, times
// x 10, options as positions); 25 the flags register of the eleven on/off records (bit = the
// record's `bit`); 26..87 records 25..47 (texts one byte per character, zero-filled to their
// width); 88..98 the running-torque tail: window kind, evaluation, window start and end angle,
// start and end time (x 10), minimum and maximum torque, action.
//
// The records must be set up (progsdict_InitModule) before any call.

#include "transfer/codec_common.h"
#include "values/stored_value.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

// The three registers that carry a running-torque mode (0..8).
struct transfer_RtModeRegs {
    std::uint16_t windowKind;  // offset 88: 0 time, 1 angle, 2 off
    std::uint16_t evaluation;  // offset 89: 0 average, 1 peak
    std::uint16_t action;      // offset 98: 0 compensate, 1 monitor, 2 off
    bool operator==(const transfer_RtModeRegs&) const = default;
};
// The registers of a mode; nothing for a mode outside 0..8.
std::optional<transfer_RtModeRegs> transfer_RtModeToRegs(long long mode);
// The mode the registers give back: 0 when the kind or the action is 2; else from the kind and
// evaluation (a pair outside the table keeps the kind), plus 4 when the action is 1.
long long transfer_RtModeFromRegs(const transfer_RtModeRegs& regs);

// Register offset of the running-torque action, the last register of a program block.
inline constexpr int transfer_PROG_RTACTION_REG = 98;

// The 99 registers of program `progNumber` (1..64, for the problem texts). Scaled values and
// torques are rounded to the nearest whole register value. A value that cannot go out as it
// stands (text too long or with a character above code 255, a number below 0 or too large for
// its registers, not a number, a running-torque mode outside 0..8, a missing entry) gives no
// registers and one problem per parameter.
transfer_EncodedBlock transfer_EncodeProgramBlock(const std::vector<values::Value>& valuesArray, int progNumber);

// The 55 values of a program block read from the controller, stored as read: torques as whole
// cNm x 10000, options as the position read (no check against the list), flags 0 or 1, other
// numbers register x the record's multiplier (Int records whole, Float records doubles), texts
// of exactly 16 and 30 characters with their NUL fill. Only the running-torque window pair that
// the mode uses is read; the other pair gets 0 and 900 (angles) or 0.0 and 2.0 (times).
// Throws std::invalid_argument unless there are exactly 99 registers.
std::vector<values::Value> transfer_DecodeProgramBlock(std::span<const std::uint16_t> registers);
