#pragma once
// The one owner of the configuration. The three stores keep their names and their modules
// (progs_Programs, seqs_Sequences, opts_Options), but outside those modules they are written only
// here: a download installs its decoded snapshot in one call that refreshes the views in one
// place, an upload encodes one prepared snapshot, the settings editor saves into the store here,
// and the display unit (progs_TorqueLimitInd) has this one writer. Plain C++, no Tcl; main thread
// (a worker comes through the main-thread invoker).

#include <functional>
#include <optional>
#include <vector>

#include "gui/guielementdict.h"
#include "programs/progs.h"
#include "transfer/configuration_codec.h"
#include "transfer/snapshot.h"
#include "values/stored_value.h"

namespace app::configuration {

// ---- The display unit -------------------------------------------------------------------------
// 0 cNm, 1 kgf.cm, 2 lbf.in, 3 in.oz.
int displayUnit();
void setDisplayUnit(int unit);
// The display unit a Unit setting selects: the unit its field shows (a position in its list);
// cNm when it shows none (a code outside the list, which a download can bring, or no whole
// number). Connecting, a download and the Unit arrows all take it from here.
int unitOfSetting(const values::Value& unit);

// ---- Programs ---------------------------------------------------------------------------------
// Every stored program brought within the limits of the display unit.
void bringAllWithinLimits();
// The fields saved into the program on screen (progs_SaveProgramOnScreen).
std::optional<int> saveProgramOnScreen(const progs_ParamElements& elements = {});

// ---- Settings ---------------------------------------------------------------------------------
const std::vector<values::Value>& settings();
const values::Value& setting(const guiElementDict& rec);
void setSetting(const guiElementDict& rec, values::Value value);
// The settings editor's Save into the store: `save` writes the array or leaves it as it was and
// answers its status (opts_SaveValueOk or the refused field).
long long saveSettings(const std::function<long long(std::vector<values::Value>&)>& save);

// ---- The whole configuration ------------------------------------------------------------------
// The stores as a snapshot (what a download decodes over).
transfer_Snapshot current();

// What the checks after a download found.
struct DownloadChecks {
    std::vector<int> sockets;   // programs with clashing sockets
    std::vector<int> barcodes;  // programs sharing a bar code
    bool optionsOk = true;      // remote selection, switch box and bar-code mode consistent
};
// A download: the snapshot replaces the three stores at once, the display unit follows its Unit
// setting, then `refresh` (the views) runs once with that unit; the checks read what is now
// stored. Throws std::invalid_argument, installing nothing, when the snapshot is not whole.
DownloadChecks install(transfer_Snapshot snapshot, const std::function<void(int unit)>& refresh);
// A download that stopped after its settings block: what it read is kept as install keeps it
// (the snapshot holds the stores' own values where nothing was read) and `refresh` runs as
// there, so the program on screen, its unit and its limits agree with the stores again (a save
// would otherwise read the texts shown in the old unit as the new one); nothing is checked.
void keepRead(transfer_Snapshot snapshot, const std::function<void(int unit)>& refresh);
// Remote selection, switch box and bar-code mode switched off (an invalid download).
void turnOffInvalidOptions();

// The upload's snapshot: each program brought within its limits right before it is taken into
// the snapshot; the stores as they are otherwise. The upload encodes exactly this.
transfer_Snapshot uploadSnapshot();

}  // namespace app::configuration
