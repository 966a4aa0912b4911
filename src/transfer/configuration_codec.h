#pragma once
// The whole configuration as the write requests of an upload, encoded before anything is sent:
// an upload whose stores hold a value that cannot go out refuses as a whole and names every
// problem, instead of stopping half-way with the controller half written.

#include "programs/progs.h"
#include "sequences/seqs.h"
#include "transfer/program_codec.h"
#include "transfer/sequence_codec.h"
#include "transfer/settings_codec.h"
#include "transfer/snapshot.h"

#include <vector>

struct transfer_EncodedConfiguration {
    std::vector<transfer_WriteRequest> programs;   // program p at 113 x p, 99 registers
    transfer_SettingsRequests settings;            // the three settings requests, in sending order
    std::vector<transfer_WriteRequest> sequences;  // sequence s at 7278 + 48 x s, 32 registers
    transfer_EncodeProblems problems;              // programs, then settings, then sequences

    // When false, no request is filled in.
    bool ok() const { return problems.empty(); }
};

// Reads the stores only. Throws
// std::invalid_argument unless there are 64 programs and the settings array has 21 slots.
transfer_EncodedConfiguration transfer_EncodeConfiguration(const std::vector<progs_ProgData>& programs,
                                                           const seqs_SeqArray& sequences,
                                                           const std::vector<values::Value>& settings);
// The same from a snapshot (the upload's, prepared by the configuration owner). Throws
// std::invalid_argument unless it holds 64 programs and 21 settings slots.
transfer_EncodedConfiguration transfer_EncodeConfiguration(const transfer_Snapshot& snapshot);
