/*
 * Builds the twenty general-setting records as namespace-scope constants during this file's
 * dynamic initialization, in the order they are defined. Each record goes through record(), which
 * takes its index from g_nextIndex and sets the shared layout. options() adds a SelectH option
 * list and a default, ruled() marks a record, and the small builders adjust single fields.
 * optsdict_Dictionaries then lists the same constants, and optsdict_InitModule later gives each
 * one its value variable and keyboard kind.
 */
#include "settings/optsdict.h"

#include "gui/keyboard_kinds.h"
#include "gui/palette.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Constant-initialized to zero before any record below is built. Because each definition takes the
// next value, moving a definition changes the index of it and of every record after it, and
// optsdict_Dictionaries must follow the same order.
long long g_nextIndex = 0;  // the running counter while the records are built

// What every general-setting record carries; grey labels mark the settings the editor hides.
guiElementDictPtr record(const char* label, const char* name, const char* type, const char* content,
                         bool grey = false) {
    auto rec = std::make_shared<guiElementDict>();
    rec->index = g_nextIndex++;
    rec->labelTxt = label;
    if (name != nullptr) rec->wdgName = name;
    rec->wdgType = type;
    rec->wdgContent = content;
    rec->bgLabel = grey ? gui::tarvioGrey : gui::tarvioBlue;
    rec->fgLabel = gui::tarvioWhite;
    rec->withLabel = true;
    rec->borderWidthWdg = 2;
    // "CN5 TCP Protocol", the longest option, with room to spare; one width keeps the columns
    // aligned.
    rec->widthWdg = 18;
    rec->padYWdg = 2;
    rec->padYLabel = 2;
    rec->span = 1;
    // One byte unless a builder widens it: Language and Passcode set 2.
    rec->eepByteSpan = 1;
    return rec;
}

guiElementDictPtr options(const char* label, const char* name, gui::OptionList opts, const char* def,
                          bool grey = false) {
    auto rec = record(label, name, "SelectH", "Values", grey);
    rec->opts = std::make_shared<gui::OptionList>(std::move(opts));
    rec->default_ = std::string(def);
    return rec;
}

guiElementDictPtr ruled(guiElementDictPtr rec) {
    // Set on exactly the six records whose arrows opts_OptsGui binds to the option rules: Passcode
    // Enable, both selections, Barcode Mode, the switch box and Screw Mode.
    rec->NoDefaultCB = 1;
    return rec;
}

guiElementDictPtr selectLang() {
    auto rec = options("Language", "selectLang", {"English", "Italian", "German", "Spanish", "French", "Portouguese"},
                       "English");
    rec->eepByteSpan = 2;
    return rec;
}

guiElementDictPtr guestPwSet() {
    auto rec = record("Passcode", "guestPwSet", "Entry", "Int");
    rec->default_ = OPTSDICT_GUESTPW_DEFAULT;
    // One 16-bit register on the wire: the tool never holds a passcode the controller cannot.
    rec->minVal = gui::Number{OPTSDICT_GUESTPW_MIN};
    rec->maxVal = gui::Number{OPTSDICT_GUESTPW_MAX};
    rec->eepByteSpan = 2;
    return rec;
}

guiElementDictPtr guestPwEn() {
    auto rec = ruled(options("Passcode Enable", "guestPwEn", {OPTSDICT_GUESTPWEN_OFF, OPTSDICT_GUESTPWEN_ON},
                             OPTSDICT_GUESTPWEN_OFF));
    // Passcode Enable is the only record that sets eepSpan.
    rec->eepSpan = 1;
    return rec;
}

guiElementDictPtr selection(const char* label, const char* name, gui::OptionList opts) {
    auto rec = ruled(options(label, name, std::move(opts), "Manual"));
    // optsdict_InitModule later sets withKeyboard again from the content, and for these "Values"
    // records that is keyboard_DISABLED too.
    rec->withKeyboard = keyboard_DISABLED;
    return rec;
}

guiElementDictPtr barCodeMode() {
    auto rec = ruled(options("Barcode Mode", "barCodeMode",
                             {OPTSDICT_BARCODEMODE_OFF, OPTSDICT_BARCODEMODE_ONSN, OPTSDICT_BARCODEMODE_ONPR,
                              OPTSDICT_BARCODEMODE_ONSEQ, OPTSDICT_BARCODEMODE_ON_SNPR, OPTSDICT_BARCODEMODE_ON_SNSEQ},
                             OPTSDICT_BARCODEMODE_OFF));
    rec->withKeyboard = keyboard_DISABLED;
    return rec;
}

guiElementDictPtr vnkxTarvio() {
    auto rec = ruled(options("VNKX88/DLM880", "vnkxTarvio",
                             {OPTSDICT_VNKXTARVIO_OFF, OPTSDICT_VNKXTARVIO_ONPR, OPTSDICT_VNKXTARVIO_ONSEQ},
                             OPTSDICT_VNKXTARVIO_OFF));
    rec->withKeyboard = keyboard_DISABLED;
    return rec;
}

guiElementDictPtr stationName() {
    auto rec = record("Station Name", "stationName", "Entry", "Text", true);
    rec->default_ = std::string("TORQUE WORKSTATION");
    rec->maxVal = gui::Number{25LL};
    rec->widthWdg = 20;
    rec->withKeyboard = keyboard_QWERTY;
    // Clears the span of 1 that record() set, leaving it empty.
    rec->span.reset();
    return rec;
}

guiElementDictPtr nrPrg() {
    // A stepped field with integer content: its default is the number 1, not text, within 1..64,
    // and after optsdict_InitModule it gets the number pad.
    auto rec = record("Nr Program", "nrPrg", "SelectH", "Int");
    rec->default_ = 1LL;
    rec->minVal = gui::Number{1LL};
    rec->maxVal = gui::Number{64LL};
    return rec;
}

}  // namespace

// Built in index order: each record takes the running counter as its index.
const guiElementDictPtr optsdict_SelectLangDict = selectLang();
// Grey like records 10 to 14; the editor also disables this field as soon as it is built.
const guiElementDictPtr optsdict_TimerModeDict = options("Time Mode", "timerMode", {"24 H", "12 H"}, "24 H", true);
const guiElementDictPtr optsdict_GuestPwSetDict = guestPwSet();
const guiElementDictPtr optsdict_GuestPwEnDict = guestPwEn();
const guiElementDictPtr optsdict_CmdSelectDict =
    options("Cmd Ok-Esc-Reset", "cmdSelect", {"Ext", "Int", "Ext+Int"}, "Ext");
const guiElementDictPtr optsdict_RemotePrgDict =
    selection("Program Selection", "remotePrg",
              {OPTSDICT_REMOTEPRG_OFF, OPTSDICT_REMOTEPRG_CN5, OPTSDICT_REMOTEPRG_VNKX, OPTSDICT_REMOTEPRG_BC});
const guiElementDictPtr optsdict_RemoteSeqDict =
    selection("Sequence Selection", "remoteSeq",
              {OPTSDICT_REMOTESEQ_OFF, OPTSDICT_REMOTESEQ_CN5, OPTSDICT_REMOTESEQ_VNKX, OPTSDICT_REMOTESEQ_BC});
const guiElementDictPtr optsdict_RstModeDict = options("Reset Type", "rstMode", {"Off", "Prg", "Screw", "Seq"}, "Off");
const guiElementDictPtr optsdict_BarCodeModeDict = barCodeMode();
const guiElementDictPtr optsdict_VNKXTarvioDict = vnkxTarvio();
const guiElementDictPtr optsdict_LockWithoutConnectionDict =
    options("Connection Error Msg", "lockWithoutConnection", {"Off", "On"}, "Off", true);
const guiElementDictPtr optsdict_SwiftBerth05Dict =
    options("SwiftBerth 06", "swiftBerth05", {"Off", "On"}, "Off", true);
const guiElementDictPtr optsdict_BuzzerSoundDict = options("Buzzer Sounds", "buzzerSound", {"Off", "On"}, "On", true);
const guiElementDictPtr optsdict_PrintStringFormatDict =
    options("Results Format", "printStringFormat", {"TXT", "CSV"}, "CSV", true);
const guiElementDictPtr optsdict_StationNameDict = stationName();
const guiElementDictPtr optsdict_NrSeqDict =
    options("Nr Sequence", "nrSeq", {"A", "B", "C", "D", "E", "F", "G", "H"}, "A");
const guiElementDictPtr optsdict_NrPrgDict = nrPrg();
const guiElementDictPtr optsdict_UnnitSelDict = options("Unit", "unitSel", {"cNm", "kgf.cm", "lbf.in", "in.oz"}, "cNm");
const guiElementDictPtr optsdict_ScrewModeDict =
    ruled(options("Screw Mode", "screwMode", {OPTSDICT_SCREWMODE_PRG, OPTSDICT_SCREWMODE_SEQ}, OPTSDICT_SCREWMODE_PRG));
// No widget name, so nameOf gives an empty string and the editor binds no rule to this field.
const guiElementDictPtr optsdict_ReverseModeDict = options("Reverse Mode", nullptr, {"Button", "Switch"}, "Button");

// Position k holds the record whose index is k only because this list follows the definition order
// above. The editor builds field k from element k and addresses fields by record index.
const std::vector<guiElementDictPtr> optsdict_Dictionaries = {
    optsdict_SelectLangDict,
    optsdict_TimerModeDict,
    optsdict_GuestPwSetDict,
    optsdict_GuestPwEnDict,
    optsdict_CmdSelectDict,
    optsdict_RemotePrgDict,
    optsdict_RemoteSeqDict,
    optsdict_RstModeDict,
    optsdict_BarCodeModeDict,
    optsdict_VNKXTarvioDict,
    optsdict_LockWithoutConnectionDict,
    optsdict_SwiftBerth05Dict,
    optsdict_BuzzerSoundDict,
    optsdict_PrintStringFormatDict,
    optsdict_StationNameDict,
    optsdict_NrSeqDict,
    optsdict_NrPrgDict,
    optsdict_UnnitSelDict,
    optsdict_ScrewModeDict,
    optsdict_ReverseModeDict,
};

// Reads the index through gui::requireKey; every record built by record() has one.
long long optsdict_indexOf(const guiElementDict& rec) { return gui::requireKey(rec.index, "index"); }

void optsdict_InitModule(const std::function<gui::ValueVarPtr()>& newVar) {
    for (const guiElementDictPtr& rec : optsdict_Dictionaries) {
        gui::ValueVarPtr var = newVar();
        // Thrown before this record is touched; records earlier in the list keep the variables
        // they already received.
        if (!var) throw std::invalid_argument("optsdict_InitModule: no value variable");
        // A record without a default keeps the variable as newVar returned it.
        if (rec->default_) var->setValue(*rec->default_);
        // Replaces the variable of any earlier call.
        rec->updateVar = std::move(var);
        rec->labelWidth = 20;
        const std::string content = rec->wdgContent.value_or("");
        // Overrides whatever the builders set: "Values" gives no keyboard, "Text" the text
        // keyboard, and every other content, including none, the number pad. Passcode ("Int") and
        // Nr Program therefore get the number pad.
        rec->withKeyboard = content == "Values" ? keyboard_DISABLED
                            : content == "Text" ? keyboard_QWERTY
                                                : keyboard_NUMPAD;
    }
}
