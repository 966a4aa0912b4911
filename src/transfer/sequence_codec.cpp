/*
 * Converts one sequence to and from the 64 bytes of its register block. Encoding appends the bar
 * code, then each step's program, then each step's transition mode, then each step's transition
 * time. Every value that cannot go out adds a problem, and bytes are packed into registers only
 * when there are no problems. Decoding unpacks the registers and reads the same items back from
 * offsets 0, 16, 32 and 48 of the byte buffer.
 */
#include "transfer/sequence_codec.h"

#include <stdexcept>

namespace {

constexpr std::size_t kBarcodeBytes = seqs_BARCODE_MAX_CHARS;

}  // namespace

std::string transfer_SequenceName(int seqIndex) {
    // Outside 0..seqs_SeqsNum-1 the name falls back to the 1-based number, so index 9 gives "10"
    // and -1 gives "0".
    if (seqIndex >= 0 && seqIndex < seqs_SeqsNum) return std::string(1, static_cast<char>('A' + seqIndex));
    return std::to_string(seqIndex + 1);
}

transfer_EncodedBlock transfer_EncodeSequenceBlock(const seqs_SingleSequence& seq, int seqIndex) {
    const std::string where = "Sequence " + transfer_SequenceName(seqIndex);
    transfer_EncodeProblems problems;
    values::Bytes bytes;
    bytes.reserve(2 * transfer_SEQ_BLOCK_REGS);

    // A refused bar code is replaced by zeros of the full width, so the step bytes that follow are
    // still appended and checked.
    if (auto why = transfer_AppendText(seq.seqBarCode, kBarcodeBytes, bytes)) {
        problems.push_back({where, "Barcode", *why});
        bytes.insert(bytes.end(), kBarcodeBytes, 0);
    }
    // Each rejected value is recorded with a 1-based step number and written as 0, so every step
    // adds exactly one byte. For example, a time of 300 at k = 2 gives "Step 3 time" with "300
    // does not fit in a byte".
    const auto appendByte = [&](long long v, int step, const char* what) {
        if (v < 0 || v > 0xFF) {
            problems.push_back({where, "Step " + std::to_string(step + 1) + " " + what,
                                std::to_string(v) + " does not fit in a byte"});
            v = 0;
        }
        bytes.push_back(static_cast<std::uint8_t>(v));
    };
    // A disabled step sends program 0, whatever program is stored for it.
    for (int k = 0; k < seqs_StepsNum; ++k) appendByte(seq.enable[k] ? seq.prgSeqs[k] : 0, k, "program");
    for (int k = 0; k < seqs_StepsNum; ++k) appendByte(seq.prgSeqsLinks[k], k, "transition");
    for (int k = 0; k < seqs_StepsNum; ++k) {
        // Times below seqs_TIME_MIN are raised to it; times above 255 are still refused by
        // appendByte.
        appendByte(seq.prgSeqsLinkTime[k] < seqs_TIME_MIN ? seqs_TIME_MIN : seq.prgSeqsLinkTime[k], k, "time");
    }

    transfer_EncodedBlock out;
    out.problems = std::move(problems);
    if (out.problems.empty()) out.registers = transfer_BytesToRegisters(bytes);
    return out;
}

void transfer_DecodeSequenceBlock(std::span<const std::uint16_t> registers, seqs_SingleSequence& seq) {
    // The size check runs before any field is written, so a throw leaves `seq` as it was.
    if (registers.size() != static_cast<std::size_t>(transfer_SEQ_BLOCK_REGS)) {
        throw std::invalid_argument("a sequence block has " + std::to_string(transfer_SEQ_BLOCK_REGS) +
                                    " registers, not " + std::to_string(registers.size()));
    }
    const values::Bytes b = transfer_RegistersToBytes(registers);
    seq.seqBarCode = transfer_TextFromBytes(std::span<const std::uint8_t>(b.data(), kBarcodeBytes));
    for (std::size_t k = 0; k < static_cast<std::size_t>(seqs_StepsNum); ++k) {
        seq.prgSeqs[k] = b[16 + k];
        // The enable flag is only ever set here and never cleared, so a step read with program 0
        // keeps its earlier flag.
        if (seq.prgSeqs[k] != 0) seq.enable[k] = true;
        seq.prgSeqsLinks[k] = b[32 + k];
        seq.prgSeqsLinkTime[k] = b[48 + k];
    }
}
