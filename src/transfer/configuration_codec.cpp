/*
 * Encodes every program, the settings and every sequence into write requests, gathering the
 * problems of all blocks instead of stopping at the first. A block with problems contributes only
 * its problems; when any problem was found, every request list is emptied, so no upload starts
 * half valid. The two public overloads differ only in where a program's value list comes from,
 * which they hand to the shared template as a lambda.
 */
#include "transfer/configuration_codec.h"

#include <stdexcept>

namespace {

// valuesOf(p): the value list of the program at position p.
template <class ValuesOf>
transfer_EncodedConfiguration encode(std::size_t count, const ValuesOf& valuesOf, const seqs_SeqArray& sequences,
                                     const std::vector<values::Value>& settings) {
    // The program count must equal progs_ProgramsNum exactly; checking it first means no block is
    // encoded for a wrong-sized list.
    if (count != static_cast<std::size_t>(progs_ProgramsNum)) {
        throw std::invalid_argument("an upload needs " + std::to_string(progs_ProgramsNum) + " programs, not " +
                                    std::to_string(count));
    }
    transfer_EncodedConfiguration out;
    // A good block becomes one request at its address; a failing one adds its problems and no
    // request, and the loop goes on so that every problem is listed.
    const auto take = [&out](transfer_EncodedBlock&& block, int address, std::vector<transfer_WriteRequest>& into) {
        if (block.ok()) {
            into.push_back({address, std::move(block.registers)});
        } else {
            out.problems.insert(out.problems.end(), block.problems.begin(), block.problems.end());
        }
    };
    for (std::size_t p = 0; p < count; ++p) {
        // Problem texts number programs from 1 and addresses from 0: p = 0 gives "Program 1" at
        // transfer_ProgBlockAddr(0).
        const int n = static_cast<int>(p) + 1;
        take(transfer_EncodeProgramBlock(valuesOf(p), n), transfer_ProgBlockAddr(n - 1), out.programs);
    }
    // The settings encoder builds its own requests and problems, which are taken over as they are.
    auto s = transfer_EncodeSettings(settings);
    out.problems.insert(out.problems.end(), s.problems.begin(), s.problems.end());
    out.settings = std::move(s.requests);
    for (std::size_t q = 0; q < sequences.size(); ++q) {
        const int i = static_cast<int>(q);
        // Sequences use their 0-based position both for the encoder and for the address.
        take(transfer_EncodeSequenceBlock(sequences[q], i), transfer_SeqBlockAddr(i), out.sequences);
    }
    // Enforces the rule that a failed configuration fills in no request.
    if (!out.ok()) {
        out.programs.clear();
        out.settings = {};
        out.sequences.clear();
    }
    return out;
}

}  // namespace

transfer_EncodedConfiguration transfer_EncodeConfiguration(const std::vector<progs_ProgData>& programs,
                                                           const seqs_SeqArray& sequences,
                                                           const std::vector<values::Value>& settings) {
    // The lambda returns a reference into programs, so no value list is copied.
    return encode(
        programs.size(), [&](std::size_t p) -> const std::vector<values::Value>& { return programs[p].valuesArray; },
        sequences, settings);
}

transfer_EncodedConfiguration transfer_EncodeConfiguration(const transfer_Snapshot& snapshot) {
    return encode(
        snapshot.programs.size(),
        [&](std::size_t p) -> const std::vector<values::Value>& { return snapshot.programs[p]; }, snapshot.sequences,
        snapshot.settings);
}
