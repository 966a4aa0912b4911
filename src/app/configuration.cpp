/*
 * Thin accessors over the program, sequence and settings stores and the display unit
 * (progs_TorqueLimitInd). current and uploadSnapshot copy the stores into a transfer_Snapshot.
 * install and keepRead both go through store, which checks the snapshot's sizes, takes the display
 * unit from its Unit slot, moves the settings and programs in, copies the sequences and sets the
 * unit; then the optional refresh runs with that unit. install alone then runs three consistency
 * checks, so they read what was just installed and already refreshed.
 */
#include "app/configuration.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "programs/progs_limits.h"
#include "sequences/seqs.h"
#include "settings/opts.h"
#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"

namespace app::configuration {

int displayUnit() { return progs_TorqueLimitInd.load(); }

void setDisplayUnit(int unit) { progs_TorqueLimitInd = unit; }

int unitOfSetting(const values::Value& unit) {
    // An optional with no value, such as a code outside the Unit list, falls back to
    // UTILITY_UNIT_CNM, so the answer is always a valid unit.
    return static_cast<int>(opts_optionAt(*optsdict_UnnitSelDict, unit).value_or(UTILITY_UNIT_CNM));
}

void bringAllWithinLimits() { progs_checkAllProgramsValuesWithLimits(); }

std::optional<int> saveProgramOnScreen(const progs_ParamElements& elements) {
    return progs_SaveProgramOnScreen(elements);
}

const std::vector<values::Value>& settings() { return opts_Options.arrayValue; }

// vector::at throws std::out_of_range when the record's slot lies past the settings array, rather
// than reading out of bounds.
const values::Value& setting(const guiElementDict& rec) { return opts_Options.arrayValue.at(opts_slotOf(rec)); }

void setSetting(const guiElementDict& rec, values::Value value) {
    opts_Options.arrayValue.at(opts_slotOf(rec)) = std::move(value);
}

// The callback gets the live array by reference and edits it in place. Its return value is passed
// through unchanged as the save status.
long long saveSettings(const std::function<long long(std::vector<values::Value>&)>& save) {
    return save(opts_Options.arrayValue);
}

transfer_Snapshot current() {
    transfer_Snapshot s;
    s.programs.reserve(progs_Programs.size());
    // Only each program's valuesArray is copied, one entry per stored program in store order,
    // which is the shape store expects back.
    for (const progs_ProgData& p : progs_Programs) s.programs.push_back(p.valuesArray);
    s.sequences = seqs_Sequences;
    s.settings = opts_Options.arrayValue;
    return s;
}

namespace {

// The snapshot into the stores, the display unit from its Unit setting; answers that unit.
int store(transfer_Snapshot snapshot) {
    // Both sizes are checked before anything is written, so a short snapshot throws and leaves all
    // stores untouched. For example, one program too few throws here.
    if (snapshot.programs.size() != progs_Programs.size() || snapshot.settings.size() != OPTS_SLOT_COUNT)
        throw std::invalid_argument("a configuration needs " + std::to_string(progs_Programs.size()) +
                                    " programs and " + std::to_string(OPTS_SLOT_COUNT) + " settings");
    // The unit is read while snapshot.settings still holds its values; after the move on the next
    // line that vector is moved-from.
    const int unit = unitOfSetting(snapshot.settings.at(opts_slotOf(*optsdict_UnnitSelDict)));
    opts_Options.arrayValue = std::move(snapshot.settings);
    for (std::size_t p = 0; p < progs_Programs.size(); ++p)
        progs_Programs[p].valuesArray = std::move(snapshot.programs[p]);
    seqs_Sequences = snapshot.sequences;
    // The unit is written only after all three stores hold the new data, so anything reading the
    // unit sees it together with the new configuration.
    setDisplayUnit(unit);
    return unit;
}

}  // namespace

void keepRead(transfer_Snapshot snapshot, const std::function<void(int unit)>& refresh) {
    const int unit = store(std::move(snapshot));
    // An empty refresh function is skipped; the stores and unit are still replaced.
    if (refresh) refresh(unit);
}

DownloadChecks install(transfer_Snapshot snapshot, const std::function<void(int unit)>& refresh) {
    const int unit = store(std::move(snapshot));
    if (refresh) refresh(unit);
    DownloadChecks checks;
    // These checks run after refresh, against the stores as just installed.
    checks.sockets = progs_PrgSocket_Check();
    checks.barcodes = progs_PrgBarcode_Check();
    checks.optionsOk = opts_Options.Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode();
    return checks;
}

void turnOffInvalidOptions() { opts_Options.TurnOff_RemoteSeq_RemotePrg_VNKX_BarCodeMode(); }

transfer_Snapshot uploadSnapshot() {
    transfer_Snapshot s;
    s.programs.reserve(progs_Programs.size());
    for (std::size_t p = 0; p < progs_Programs.size(); ++p) {
        // Each program is limited right before it is copied, so the snapshot carries the limited
        // values, and the stores are changed as well.
        progs_checkSinglePrgValuesWithLimits(static_cast<int>(p));
        s.programs.push_back(progs_Programs[p].valuesArray);
    }
    s.sequences = seqs_Sequences;
    s.settings = opts_Options.arrayValue;
    return s;
}

}  // namespace app::configuration
