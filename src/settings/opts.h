#pragma once
// The general-settings store (module Opts): the one array of 21 slots that the settings editor,
// the application shell and the configuration transfer share. Slot 0 holds the controller's
// leading settings word (data_16_0); slot k + 1 holds the setting of record k (settings/
// optsdict.h): an option's list position, the Passcode and Nr Program numbers, the Station Name
// text. Users find a setting's slot from its record (opts_slotOf) and fetch arrayValue from
// opts_Options at each use (ResetToDefault replaces it).
//
// Threads: main thread only, no lock: a transfer worker reaches the array through the
// configuration owner (app/configuration.h) on the main thread.

#include "gui/guielementdict.h"
#include "settings/optsdict.h"
#include "values/stored_value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Number of slots: the leading word and one per record.
inline constexpr std::size_t OPTS_SLOT_COUNT = OPTSDICT_RECORD_COUNT + 1;

// The slot of a setting: its record's index + 1.
std::size_t opts_slotOf(const guiElementDict& rec);

class opts_OptsData {
public:
    opts_OptsData();

    // Switches Program Selection, Sequence Selection, Barcode Mode and the switch box off and
    // Screw Mode to Program; touches no other slot.
    void TurnOff_RemoteSeq_RemotePrg_VNKX_BarCodeMode();
    // Whether the stored Program Selection, Sequence Selection, Barcode Mode, switch box and
    // Screw Mode obey the four rules below. Reads only; a slot that holds no whole number (or
    // is missing) matches no code.
    //   1. Sequence Selection not Manual: Screw Mode Sequence and Program Selection Manual.
    //   2. Program Selection not Manual: Screw Mode Program and Sequence Selection Manual.
    //   3. Barcode Mode On SEQ / On SN SEQ: Sequence Selection Barcode and Screw Mode Sequence;
    //      else Barcode Mode On PR / On SN PR: Program Selection Barcode and Screw Mode Program.
    //   4. Switch box On SEQ: Screw Mode Sequence.
    bool Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode() const;
    // Every slot back to its initial value, slot 0 to 10, in a new array.
    void ResetToDefault();

    // The general-settings array, always OPTS_SLOT_COUNT slots.
    std::vector<values::Value> arrayValue;

    // Initial values, one per slot; nothing reads them after construction.
    long long data_16_0;
    long long language;
    long long timerMode;
    long long guestPwSet;
    long long guestPwEn;
    long long cmdSelect;
    long long remotePrg;
    long long remoteSeq;
    long long rstMode;
    long long barCodeMode;
    long long vnkxTarvio;
    long long lockWithoutConnection;
    long long swiftBerth05;
    long long buzzerSound;
    long long printStringFormat;
    std::string stationName;
    long long nrSeq;
    long long nrPrg;
    long long unitSel;
    long long screwMode;
    long long TTM;

private:
    void build(long long leadingWord);
    std::optional<long long> slotNumber(const guiElementDict& rec) const;
};

// The one store, built when the program loads.
extern opts_OptsData opts_Options;
