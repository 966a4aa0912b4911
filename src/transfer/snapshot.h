#pragma once
// A whole configuration as stored values, apart from the stores: what a download decodes into
// before one call installs it, and what an upload encodes.

#include <vector>

#include "sequences/seqs.h"
#include "values/stored_value.h"

struct transfer_Snapshot {
    std::vector<std::vector<values::Value>> programs;  // program p + 1 at position p (64)
    seqs_SeqArray sequences;                           // A..H
    std::vector<values::Value> settings;               // the general-settings slots (21)
};
