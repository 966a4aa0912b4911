#pragma once
// The configuration as the program starts with it, installed through its owner: the 64
// programs, the 8 sequences and the settings at their defaults, the display unit from them.

#include <utility>

#include "app/configuration.h"
#include "programs/progs.h"
#include "sequences/seqs.h"
#include "settings/opts.h"

namespace apptest {

inline void freshConfiguration() {
    transfer_Snapshot defaults;
    for (int p = 1; p <= static_cast<int>(progs_Programs.size()); ++p)
        defaults.programs.push_back(progs_DefaultValues(p));
    defaults.sequences = seqs_SeqArray{};
    opts_OptsData settings = opts_Options;
    settings.ResetToDefault();
    defaults.settings = std::move(settings.arrayValue);
    app::configuration::install(std::move(defaults), {});
}

}  // namespace apptest
