#pragma once
// The sequence block: one sequence as the 32 registers written at transfer_SeqBlockAddr(s), and
// back. 64 one-byte items, two to a register (the lower-numbered item in the high byte): bar
// code (16 bytes, zero-filled), the program of each of the 16 steps (0 when the step is off),
// the transition mode of each step, the transition time of each step in tenths of a second.

#include "sequences/seqs.h"
#include "transfer/codec_common.h"

#include <span>

// "A".."H" for positions 0..7.
std::string transfer_SequenceName(int seqIndex);

// The 32 registers of sequence `seqIndex` (0..7, for the problem texts). A time below 3 goes
// out as 3 (the controller's shortest); every other value as stored. A bar code longer than 16
// characters or holding a character above code 255, and a program, mode or time that does not
// fit in a byte (0..255) give no registers and one problem each.
transfer_EncodedBlock transfer_EncodeSequenceBlock(const seqs_SingleSequence& seq, int seqIndex);

// Writes a block read from the controller into `seq`, in place: the bar code as 16 characters
// with their NUL fill, programs, modes and times as read (0..255, no range check). A step whose
// program is not 0 is enabled; the flags of the other steps stay as they were.
// Throws std::invalid_argument (and changes nothing) unless there are exactly 32 registers.
void transfer_DecodeSequenceBlock(std::span<const std::uint16_t> registers, seqs_SingleSequence& seq);
