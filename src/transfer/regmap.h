#pragma once
// The controller's register map: where the 64 programs, the general settings and the 8
// sequences live. Raw 0-based holding-register addresses, as carried in the request.

#include <cstdint>
#include <vector>

// Registers of one block, in register order.
using transfer_Registers = std::vector<std::uint16_t>;

// Program block p (program p + 1): 99 registers written, 113 apart.
inline constexpr int transfer_PROG_BLOCK_STRIDE = 113;
inline constexpr int transfer_PROG_BLOCK_REGS = 99;
// General settings: 7232..7247. 7232 is only read; the upload writes 7233..7247 in three requests.
inline constexpr int transfer_OPTS_BLOCK_ADDR = 7232;
inline constexpr int transfer_OPTS_BLOCK_REGS = 16;
inline constexpr int transfer_OPTS_UNIT_ADDR = 7245;  // Unit, Screw Mode, Reverse Mode
inline constexpr int transfer_OPTS_UNIT_REGS = 3;
inline constexpr int transfer_OPTS_NRSEQ_ADDR = 7243;  // selected sequence, A = 1 .. H = 8
inline constexpr int transfer_OPTS_NRPRG_ADDR = 7244;  // selected program, 1..64
inline constexpr int transfer_OPTS_MAIN_ADDR = 7233;   // Language .. switch box
inline constexpr int transfer_OPTS_MAIN_REGS = 10;
// Sequence block s (A..H): 32 registers written, 48 apart.
inline constexpr int transfer_PASSCODE_ADDR = 7235;  // passcode, then its enable
inline constexpr int transfer_PASSCODE_REGS = 2;

inline constexpr int transfer_SEQ_BLOCK_ADDR = 7278;
inline constexpr int transfer_SEQ_BLOCK_STRIDE = 48;
inline constexpr int transfer_SEQ_BLOCK_REGS = 32;

// Start address of program block p (0..63) and sequence block s (0..7).
constexpr int transfer_ProgBlockAddr(int p) { return transfer_PROG_BLOCK_STRIDE * p; }
constexpr int transfer_SeqBlockAddr(int s) { return transfer_SEQ_BLOCK_ADDR + transfer_SEQ_BLOCK_STRIDE * s; }

static_assert(transfer_ProgBlockAddr(64) == transfer_OPTS_BLOCK_ADDR, "programs end where the settings begin");
static_assert(transfer_SeqBlockAddr(7) == 7614);
