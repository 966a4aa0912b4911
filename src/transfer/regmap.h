#pragma once
// The controller's register map: its identity and firmware version (input registers), the
// passcode, and where the 64 programs, the general settings and the 8 sequences live (holding
// registers). Raw 0-based addresses, as carried in the request. The one map of the tool: the
// shell's connect and the transfer both read it from here.

#include <cstdint>
#include <vector>

// Registers of one block, in register order.
using transfer_Registers = std::vector<std::uint16_t>;

// Identity (input registers): the screwdriver's model (bytes 0-7) and serial number (8-29).
inline constexpr int transfer_IDENTITY_ADDR = 125;
inline constexpr int transfer_IDENTITY_REGS = 15;
inline constexpr int transfer_MODEL_BYTES = 8;
// Firmware version text (input registers), 10 bytes; read at the fallback when the first read
// gets no valid reply.
inline constexpr int transfer_FIRMWARE_ADDR = 688;
inline constexpr int transfer_FIRMWARE_FALLBACK_ADDR = 596;
inline constexpr int transfer_FIRMWARE_REGS = 5;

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
// The controller's passcode, then its enable (inside the settings block).
inline constexpr int transfer_PASSCODE_ADDR = 7235;
inline constexpr int transfer_PASSCODE_REGS = 2;

// Sequence block s (A..H): 32 registers written, 48 apart.
inline constexpr int transfer_SEQ_BLOCK_ADDR = 7278;
inline constexpr int transfer_SEQ_BLOCK_STRIDE = 48;
inline constexpr int transfer_SEQ_BLOCK_REGS = 32;

// Start address of program block p (0..63) and sequence block s (0..7).
constexpr int transfer_ProgBlockAddr(int p) { return transfer_PROG_BLOCK_STRIDE * p; }
constexpr int transfer_SeqBlockAddr(int s) { return transfer_SEQ_BLOCK_ADDR + transfer_SEQ_BLOCK_STRIDE * s; }

static_assert(transfer_ProgBlockAddr(64) == transfer_OPTS_BLOCK_ADDR, "programs end where the settings begin");
static_assert(transfer_SeqBlockAddr(7) == 7614);
