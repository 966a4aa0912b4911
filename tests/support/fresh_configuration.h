#pragma once
// The configuration as the program starts with it: the 64 programs, the 8 sequences and the
// settings at their defaults, the display unit cNm. It needs no module set up (a test may call
// it before the shell exists), so it writes the stores as their modules made them.

#include "app/configuration.h"
#include "programs/progs.h"
#include "sequences/seqs.h"
#include "settings/opts.h"

namespace apptest {

inline void freshConfiguration() {
    for (std::size_t p = 0; p < progs_Programs.size(); ++p)
        progs_Programs[p].valuesArray = progs_DefaultValues(static_cast<int>(p) + 1);
    seqs_Sequences = seqs_SeqArray{};
    opts_Options.ResetToDefault();
    app::configuration::setDisplayUnit(0);
}

}  // namespace apptest
