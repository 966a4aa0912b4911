/*
 * Builds and maintains the general-settings array. build sets the named initial values and packs
 * them in slot order into arrayValue, and ResetToDefault rebuilds it with a different leading
 * word. The rule check and the turn-off never read the named fields: they find each setting's slot
 * with opts_slotOf and work on arrayValue directly.
 */
#include "settings/opts.h"

#include "settings/optsdict.h"

#include <stdexcept>

std::size_t opts_slotOf(const guiElementDict& rec) {
    const long long index = optsdict_indexOf(rec);
    // Record index k maps to slot k + 1, so the highest accepted index is OPTS_SLOT_COUNT - 2,
    // which lands on the array's last slot; a negative index or any higher one throws instead of
    // returning a slot past the end.
    if (index < 0 || index + 1 >= static_cast<long long>(OPTS_SLOT_COUNT)) {
        throw std::out_of_range("setting record index " + std::to_string(index) + " has no slot");
    }
    return static_cast<std::size_t>(index + 1);
}

// The constructor and ResetToDefault differ only in the leading word: 8 here, 10 after a reset.
opts_OptsData::opts_OptsData() { build(8); }

void opts_OptsData::ResetToDefault() {
    arrayValue = {};
    build(10);
}

void opts_OptsData::build(long long leadingWord) {
    data_16_0 = leadingWord;
    language = 0;
    timerMode = 0;
    guestPwSet = OPTSDICT_GUESTPW_DEFAULT;
    guestPwEn = 0;
    cmdSelect = 0;
    remotePrg = OPTSDICT_REMOTEPRG_OFF_INTVAL;
    remoteSeq = OPTSDICT_REMOTESEQ_OFF_INTVAL;
    rstMode = 0;
    barCodeMode = OPTSDICT_BARCODEMODE_OFF_INTVAL;
    vnkxTarvio = OPTSDICT_VNKXTARVIO_OFF_INTVAL;
    lockWithoutConnection = 0;
    swiftBerth05 = 0;
    buzzerSound = 1;
    printStringFormat = OPTSDICT_PRINTSTRINGFORMAT_CSV_INTVAL;
    stationName = "QROTAN WORKSTATION";
    nrSeq = 0;
    nrPrg = 1;
    unitSel = 0;
    screwMode = OPTSDICT_SCREWMODE_PRG_INTVAL;
    TTM = 0;
    // The push order fixes the slot layout and must match the record indices: fifteen numbers fill
    // slots 0..14, stationName fills slot 15, and five numbers fill slots 16..20, which makes 21
    // values.
    std::vector<values::Value> a;
    a.reserve(OPTS_SLOT_COUNT);
    for (long long v : {data_16_0, language, timerMode, guestPwSet, guestPwEn, cmdSelect, remotePrg, remoteSeq, rstMode,
                        barCodeMode, vnkxTarvio, lockWithoutConnection, swiftBerth05, buzzerSound, printStringFormat}) {
        a.emplace_back(v);
    }
    a.emplace_back(stationName);
    for (long long v : {nrSeq, nrPrg, unitSel, screwMode, TTM}) a.emplace_back(v);
    arrayValue = std::move(a);
}

// Yields a number only when the slot exists and holds a long long; a text or a short array gives
// nullopt. opts_slotOf still throws for a record that has no slot at all.
std::optional<long long> opts_OptsData::slotNumber(const guiElementDict& rec) const {
    const std::size_t slot = opts_slotOf(rec);
    if (slot >= arrayValue.size()) return std::nullopt;
    if (const auto* n = std::get_if<long long>(&arrayValue[slot])) return *n;
    return std::nullopt;
}

bool opts_OptsData::Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode() const {
    const auto P = slotNumber(*optsdict_RemotePrgDict);
    const auto S = slotNumber(*optsdict_RemoteSeqDict);
    const auto B = slotNumber(*optsdict_BarCodeModeDict);
    const auto W = slotNumber(*optsdict_VNKXTarvioDict);
    const auto M = slotNumber(*optsdict_ScrewModeDict);

    // An empty optional compares unequal to every code, so a slot without a number counts as not
    // Manual and as neither screw mode; with such a Screw Mode, any selection other than Manual
    // fails.
    const bool prgManual = P == OPTSDICT_REMOTEPRG_OFF_INTVAL;
    const bool seqManual = S == OPTSDICT_REMOTESEQ_OFF_INTVAL;
    const bool modeSeq = M == OPTSDICT_SCREWMODE_SEQ_INTVAL;
    const bool modePrg = M == OPTSDICT_SCREWMODE_PRG_INTVAL;

    // Rules 1 and 2. For example, Sequence Selection at any non-Manual value with Screw Mode
    // Program fails here.
    if (!seqManual && !(modeSeq && prgManual)) return false;
    if (!prgManual && !(modePrg && seqManual)) return false;
    // Barcode modes outside these four, such as Off, add no requirement.
    if (B == OPTSDICT_BARCODEMODE_ONSEQ_INTVAL || B == OPTSDICT_BARCODEMODE_ON_SNSEQ_INTVAL) {
        if (!(S == OPTSDICT_REMOTESEQ_BC_INTVAL && modeSeq)) return false;
    } else if (B == OPTSDICT_BARCODEMODE_ONPR_INTVAL || B == OPTSDICT_BARCODEMODE_ON_SNPR_INTVAL) {
        if (!(P == OPTSDICT_REMOTEPRG_BC_INTVAL && modePrg)) return false;
    }
    if (W == OPTSDICT_VNKXTARVIO_ONSEQ_INTVAL && !modeSeq) return false;
    return true;
}

// Each write goes through opts_slotOf and at(), which throw for a record without a slot or an
// array too short to hold it.
void opts_OptsData::TurnOff_RemoteSeq_RemotePrg_VNKX_BarCodeMode() {
    arrayValue.at(opts_slotOf(*optsdict_RemotePrgDict)) = OPTSDICT_REMOTEPRG_OFF_INTVAL;
    arrayValue.at(opts_slotOf(*optsdict_RemoteSeqDict)) = OPTSDICT_REMOTESEQ_OFF_INTVAL;
    arrayValue.at(opts_slotOf(*optsdict_BarCodeModeDict)) = OPTSDICT_BARCODEMODE_OFF_INTVAL;
    arrayValue.at(opts_slotOf(*optsdict_VNKXTarvioDict)) = OPTSDICT_VNKXTARVIO_OFF_INTVAL;
    arrayValue.at(opts_slotOf(*optsdict_ScrewModeDict)) = OPTSDICT_SCREWMODE_PRG_INTVAL;
}

// Constructed during static initialization, so its leading word starts at 8.
opts_OptsData opts_Options;
