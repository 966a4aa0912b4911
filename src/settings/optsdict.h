#pragma once
// The general-setting records (module OptsDict): one description record per controller-wide
// setting, in the order that is each setting's identity. Record k carries `index` k; its value
// lives in slot k + 1 of the general-settings array (settings/opts.h). The records hold no value
// of their own: optsdict_InitModule gives each a fresh value variable per editor build.
//
// The option-text constants name the texts that the option rules compare with what a field
// shows; the record option lists are built from them, so the two never differ. The controller
// codes (_INTVAL) number the options as the consistency check compares stored values; they equal
// the list positions except for Program Selection's CN5 (position 1, code 2) and VNKX88/DLM880
// (position 2, code 1).
//
// Threads: records are built at load; only optsdict_InitModule (main thread) writes them, and
// only updateVar, labelWidth and withKeyboard. `index`, `opts` and `default` never change, so a
// transfer worker may read them.

#include "gui/guielementdict.h"

#include <functional>
#include <vector>

// Program Selection (record 5).
inline constexpr char OPTSDICT_REMOTEPRG_OFF[] = "Manual";
inline constexpr char OPTSDICT_REMOTEPRG_CN5[] = "CN5 TCP Protocol";
inline constexpr char OPTSDICT_REMOTEPRG_VNKX[] = "VNKX88/DLM880";
inline constexpr char OPTSDICT_REMOTEPRG_BC[] = "Barcode";
inline constexpr long long OPTSDICT_REMOTEPRG_OFF_INTVAL = 0;
inline constexpr long long OPTSDICT_REMOTEPRG_CN5_INTVAL = 2;
inline constexpr long long OPTSDICT_REMOTEPRG_VNKX_INTVAL = 1;
inline constexpr long long OPTSDICT_REMOTEPRG_BC_INTVAL = 3;

// Sequence Selection (record 6).
inline constexpr char OPTSDICT_REMOTESEQ_OFF[] = "Manual";
inline constexpr char OPTSDICT_REMOTESEQ_CN5[] = "CN5 TCP Protocol";
inline constexpr char OPTSDICT_REMOTESEQ_VNKX[] = "VNKX88/DLM880";
inline constexpr char OPTSDICT_REMOTESEQ_BC[] = "Barcode";
inline constexpr long long OPTSDICT_REMOTESEQ_OFF_INTVAL = 0;
inline constexpr long long OPTSDICT_REMOTESEQ_CN5_INTVAL = 1;
inline constexpr long long OPTSDICT_REMOTESEQ_VNKX_INTVAL = 2;
inline constexpr long long OPTSDICT_REMOTESEQ_BC_INTVAL = 3;

// Barcode Mode (record 8).
inline constexpr char OPTSDICT_BARCODEMODE_OFF[] = "Off";
inline constexpr char OPTSDICT_BARCODEMODE_ONSN[] = "On SN";
inline constexpr char OPTSDICT_BARCODEMODE_ONPR[] = "On PR";
inline constexpr char OPTSDICT_BARCODEMODE_ONSEQ[] = "On SEQ";
inline constexpr char OPTSDICT_BARCODEMODE_ON_SNPR[] = "On SN PR";
inline constexpr char OPTSDICT_BARCODEMODE_ON_SNSEQ[] = "On SN SEQ";
inline constexpr long long OPTSDICT_BARCODEMODE_OFF_INTVAL = 0;
inline constexpr long long OPTSDICT_BARCODEMODE_ONSN_INTVAL = 1;
inline constexpr long long OPTSDICT_BARCODEMODE_ONPR_INTVAL = 2;
inline constexpr long long OPTSDICT_BARCODEMODE_ONSEQ_INTVAL = 3;
inline constexpr long long OPTSDICT_BARCODEMODE_ON_SNPR_INTVAL = 4;
inline constexpr long long OPTSDICT_BARCODEMODE_ON_SNSEQ_INTVAL = 5;

// The switch box, "VNKX88/DLM880" (record 9).
inline constexpr char OPTSDICT_VNKXTARVIO_OFF[] = "Off";
inline constexpr char OPTSDICT_VNKXTARVIO_ONPR[] = "On PR";
inline constexpr char OPTSDICT_VNKXTARVIO_ONSEQ[] = "On SEQ";
inline constexpr long long OPTSDICT_VNKXTARVIO_OFF_INTVAL = 0;
inline constexpr long long OPTSDICT_VNKXTARVIO_ONPR_INTVAL = 1;
inline constexpr long long OPTSDICT_VNKXTARVIO_ONSEQ_INTVAL = 2;

// Results Format (record 13).
inline constexpr long long OPTSDICT_PRINTSTRINGFORMAT_TXT_INTVAL = 0;
inline constexpr long long OPTSDICT_PRINTSTRINGFORMAT_CSV_INTVAL = 1;

// Screw Mode (record 18).
inline constexpr char OPTSDICT_SCREWMODE_PRG[] = "Program";
inline constexpr char OPTSDICT_SCREWMODE_SEQ[] = "Sequence";
inline constexpr long long OPTSDICT_SCREWMODE_PRG_INTVAL = 0;
inline constexpr long long OPTSDICT_SCREWMODE_SEQ_INTVAL = 1;

// Passcode Enable (record 3).
inline constexpr char OPTSDICT_GUESTPWEN_OFF[] = "Off";
inline constexpr char OPTSDICT_GUESTPWEN_ON[] = "On";

// The passcode a new store starts with (slot 3) and the Passcode record's default. The passcode
// travels in one 16-bit register: the record keeps it within 0..65535.
inline constexpr long long OPTSDICT_GUESTPW_DEFAULT = 0;
inline constexpr long long OPTSDICT_GUESTPW_MIN = 0;
inline constexpr long long OPTSDICT_GUESTPW_MAX = 65535;

// Number of records.
inline constexpr int OPTSDICT_RECORD_COUNT = 20;

extern const guiElementDictPtr optsdict_SelectLangDict;             // 0 Language
extern const guiElementDictPtr optsdict_TimerModeDict;              // 1 Time Mode (hidden)
extern const guiElementDictPtr optsdict_GuestPwSetDict;             // 2 Passcode
extern const guiElementDictPtr optsdict_GuestPwEnDict;              // 3 Passcode Enable
extern const guiElementDictPtr optsdict_CmdSelectDict;              // 4 Cmd Ok-Esc-Reset
extern const guiElementDictPtr optsdict_RemotePrgDict;              // 5 Program Selection
extern const guiElementDictPtr optsdict_RemoteSeqDict;              // 6 Sequence Selection
extern const guiElementDictPtr optsdict_RstModeDict;                // 7 Reset Type
extern const guiElementDictPtr optsdict_BarCodeModeDict;            // 8 Barcode Mode
extern const guiElementDictPtr optsdict_VNKXTarvioDict;             // 9 switch box
extern const guiElementDictPtr optsdict_LockWithoutConnectionDict;  // 10 (hidden)
extern const guiElementDictPtr optsdict_SwiftBerth05Dict;           // 11 (hidden)
extern const guiElementDictPtr optsdict_BuzzerSoundDict;            // 12 (hidden)
extern const guiElementDictPtr optsdict_PrintStringFormatDict;      // 13 (hidden)
extern const guiElementDictPtr optsdict_StationNameDict;            // 14 (hidden)
extern const guiElementDictPtr optsdict_NrSeqDict;                  // 15 Nr Sequence
extern const guiElementDictPtr optsdict_NrPrgDict;                  // 16 Nr Program
extern const guiElementDictPtr optsdict_UnnitSelDict;               // 17 Unit
extern const guiElementDictPtr optsdict_ScrewModeDict;              // 18 Screw Mode
extern const guiElementDictPtr optsdict_ReverseModeDict;            // 19 Reverse Mode

// The 20 records in index order.
extern const std::vector<guiElementDictPtr> optsdict_Dictionaries;

// The record's `index` (every record has one).
long long optsdict_indexOf(const guiElementDict& rec);

// Completes every record for a new editor: a new value variable from newVar holding the record's
// default as text, labelWidth 20, and the keyboard kind of its content (disabled for options,
// the text keyboard for "Text", the number pad otherwise). The editor's view calls it with Tk
// variables (settings/view/opts_gui.h); tests may pass plain ones.
void optsdict_InitModule(const std::function<gui::ValueVarPtr()>& newVar);
