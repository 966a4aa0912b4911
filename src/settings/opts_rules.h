#pragma once
// The option rules of the settings editor as plain functions over the texts that the fields
// show, the released arrow and the screw mode. Each returns the changes for the editor to make,
// in order: set a field's text, enable, disable or hide a field (fields by record index). The
// editor's view applies them to its elements.
//
// The rules compare texts only; a text outside a field's options matches no test.

#include "gui/element_model.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts the rules read, as the fields show them.
struct opts_RuleTexts {
    std::string guestPwEn;   // Passcode Enable
    std::string remotePrg;   // Program Selection
    std::string remoteSeq;   // Sequence Selection
    std::string barCode;     // Barcode Mode
    std::string vnkxTarvio;  // the switch box
    std::string screwMode;   // Screw Mode
};

struct opts_Effect {
    enum class Kind { SetText, Enable, Disable, Hide };
    Kind kind;
    long long index;   // record index of the field
    std::string text;  // SetText only
    bool operator==(const opts_Effect&) const = default;
};
using opts_Effects = std::vector<opts_Effect>;

// Which arrow a released button is, from its Tk path: the piece after the first underscore of
// its last component, "btnDec" or "btnInc"; anything else is no arrow.
std::optional<gui::Arrow> opts_arrowOf(std::string_view widgetPath);

// The enable and visibility state right after loading: Screw Mode, Barcode Mode, the selections
// and Passcode Enable disable what they rule out; Time Mode and the five settings that are
// never transferred are disabled and hidden.
opts_Effects opts_enableState(const opts_RuleTexts& t);
// Passcode Enable: either arrow toggles Off/On and with it whether Passcode can be typed.
opts_Effects opts_guestPwEnClick(const opts_RuleTexts& t);
// Screw Mode: steps Program/Sequence (no wrap) and resets what the other mode allowed.
opts_Effects opts_screwModeClick(const opts_RuleTexts& t, gui::Arrow arrow);
// Program / Sequence Selection: steps between Manual and VNKX88/DLM880 (Barcode stays), Manual
// unless Screw Mode is the selection's own; VNKX88/DLM880 forces the switch box and disables it.
opts_Effects opts_remotePrgClick(const opts_RuleTexts& t, gui::Arrow arrow);
opts_Effects opts_remoteSeqClick(const opts_RuleTexts& t, gui::Arrow arrow);
// The switch box: steps Off/On PR/On SEQ, forced by a selection showing VNKX88/DLM880; On SEQ
// only with Screw Mode Sequence.
opts_Effects opts_vnkxTarvioClick(const opts_RuleTexts& t, gui::Arrow arrow);
// Barcode Mode: walks the screw mode's chain; a program or sequence option sets that selection
// to Barcode and disables it, a neutral one releases a selection that showed Barcode.
opts_Effects opts_barcodeClick(const opts_RuleTexts& t, gui::Arrow arrow);
