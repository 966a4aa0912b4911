// The option rules as tables: for each shown combination and arrow, what the fields show and
// whether they are enabled afterwards.

#include "settings/opts_rules.h"
#include "settings/optsdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gui::Arrow;

// A field as the rules see it: the effects applied without widgets.
struct FieldState {
    std::string text;
    bool enabled = true;
    bool hidden = false;
};
// fields is indexed by record index.
void applyEffects(std::vector<FieldState>& fields, const opts_Effects& effects) {
    using Kind = opts_Effect::Kind;
    for (const opts_Effect& e : effects) {
        // Effects are applied in list order, so when two effects touch the same field, the later
        // one decides what the field shows.
        if (e.index < 0 || e.index >= static_cast<long long>(fields.size())) {
            // An effect that names a record outside the table throws instead of writing past the
            // vector, so the test fails with the offending index in the message.
            throw std::out_of_range("settings rule: no field " + std::to_string(e.index));
        }
        FieldState& f = fields[static_cast<std::size_t>(e.index)];
        // Enable and Disable change only `enabled`, and no kind clears `hidden`: once a field is
        // hidden, it stays hidden for the rest of that table row.
        switch (e.kind) {
            case Kind::SetText: f.text = e.text; break;
            case Kind::Enable: f.enabled = true; break;
            case Kind::Disable: f.enabled = false; break;
            case Kind::Hide: f.hidden = true; break;
        }
    }
}
// Collects the six texts the rules read, in the order the `opts_RuleTexts` aggregate lists them.
// Each text is found through its record's index, which only works because `fresh()` places field k
// at dictionary position k.
opts_RuleTexts ruleTextsOf(const std::vector<FieldState>& fields) {
    auto text = [&](const guiElementDictPtr& rec) {
        return fields.at(static_cast<std::size_t>(optsdict_indexOf(*rec))).text;
    };
    return {text(optsdict_GuestPwEnDict),   text(optsdict_RemotePrgDict),  text(optsdict_RemoteSeqDict),
            text(optsdict_BarCodeModeDict), text(optsdict_VNKXTarvioDict), text(optsdict_ScrewModeDict)};
}
// The left arrow is the decrementing button and the right arrow the incrementing one. The tables
// and `arrowName` use these two names throughout.
constexpr Arrow L = Arrow::Dec;
constexpr Arrow R = Arrow::Inc;

// Positions in `optsdict_Dictionaries`, which are also the positions in the field vector. Mode is
// 18, so with the store's index + 1 slots it lands in slot 19.
constexpr std::size_t PW = 2, PWEN = 3, PRG = 5, SEQ = 6, BC = 8, SW = 9, NRSEQ = 15, NRPRG = 16, MODE = 18;

// Every field enabled and showing its record's default.
std::vector<FieldState> fresh() {
    std::vector<FieldState> f;
    // One field per record, in dictionary order. Each shows its default through `values::toText`,
    // is enabled and is not hidden, so every row starts from the same baseline before it overrides
    // its own fields.
    for (const auto& rec : optsdict_Dictionaries) f.push_back({values::toText(*rec->default_), true, false});
    return f;
}

// Used only to make the scoped traces readable.
std::string arrowName(Arrow a) { return a == L ? "left" : "right"; }

// Only the last path component counts. `_btnDec` gives left and `_btnInc` gives right. Any other
// suffix, a component with no suffix, a suffix on an inner component, or an empty path gives no
// arrow.
TEST(OptsRules, ArrowFromTheReleasedButtonsName) {
    EXPECT_EQ(opts_arrowOf(".p.f.frame3.remotePrg_btnDec"), L);
    EXPECT_EQ(opts_arrowOf(".p.f.frame3.screwMode_btnInc"), R);
    EXPECT_EQ(opts_arrowOf("_btnInc"), R);  // a field without wdgName
    EXPECT_EQ(opts_arrowOf(".p.frame3.remotePrg"), std::nullopt);
    EXPECT_EQ(opts_arrowOf(".p.frame3.remotePrg_btnUp"), std::nullopt);
    EXPECT_EQ(opts_arrowOf(".p.x_btnDec.label"), std::nullopt);
    EXPECT_EQ(opts_arrowOf(""), std::nullopt);
}

// The five texts a row loads into Screw Mode, Barcode Mode, the two selections and Passcode
// Enable, followed by the indices expected to end up disabled.
struct EnableRow {
    const char* mode;
    const char* barcode;
    const char* prg;
    const char* seq;
    const char* pwEn;
    std::vector<std::size_t> disabled;  // besides Time Mode and 10 to 14
};

TEST(OptsRules, EnableStateAfterLoading) {
    const std::vector<EnableRow> rows = {
        {"Program", "Off", "Manual", "Manual", "Off", {SEQ, NRSEQ, PW}},
        {"Sequence", "On SN SEQ", "Manual", "Barcode", "On", {PRG, NRPRG, SEQ}},
        {"Program", "On SN", "Manual", "Manual", "On", {SEQ, NRSEQ}},
        {"Program", "On PR", "Barcode", "Manual", "On", {SEQ, NRSEQ, PRG}},
        {"Program", "On SN PR", "Barcode", "Manual", "On", {SEQ, NRSEQ, PRG}},
        {"Sequence", "On SEQ", "Manual", "Barcode", "On", {PRG, NRPRG, SEQ}},
        {"Program", "Off", "VNKX88/DLM880", "Manual", "On", {SEQ, NRSEQ, SW}},
        {"Sequence", "Off", "Manual", "VNKX88/DLM880", "On", {PRG, NRPRG, SW}},
        // Raw values match no test: nothing of theirs is disabled.
        {"7", "9", "5", "5", "3", {}},
    };
    for (const EnableRow& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + "/" + r.barcode + "/" + r.prg + "/" + r.seq + "/" + r.pwEn);
        auto f = fresh();
        f[MODE].text = r.mode;
        f[BC].text = r.barcode;
        f[PRG].text = r.prg;
        f[SEQ].text = r.seq;
        f[PWEN].text = r.pwEn;
        // The snapshot lets the check below prove that `opts_enableState` only enables, disables
        // or hides, and never sets a text.
        const auto before = f;
        applyEffects(f, opts_enableState(ruleTextsOf(f)));
        for (std::size_t k = 0; k < f.size(); ++k) {
            // Time Mode (index 1) and records 10 to 14 must come out hidden and disabled in every
            // row, the all-raw row included. Every other index is enabled unless the row lists it.
            const bool hidden = k == 1 || (k >= 10 && k <= 14);
            const bool disabled = hidden || std::find(r.disabled.begin(), r.disabled.end(), k) != r.disabled.end();
            EXPECT_EQ(f[k].enabled, !disabled) << k;
            EXPECT_EQ(f[k].hidden, hidden) << k;
            EXPECT_EQ(f[k].text, before[k].text) << k;  // no value is set
        }
    }
}

// Passcode starts disabled with a number in it. The first click turns Passcode Enable On and
// enables the field, the second turns it Off and disables it again, and the number survives both.
TEST(OptsRules, PasscodeEnableTogglesOnEitherArrow) {
    auto f = fresh();
    f[PW].text = "1234";
    f[PW].enabled = false;
    applyEffects(f, opts_guestPwEnClick(ruleTextsOf(f)));
    EXPECT_EQ(f[PWEN].text, "On");
    EXPECT_TRUE(f[PW].enabled);
    applyEffects(f, opts_guestPwEnClick(ruleTextsOf(f)));
    EXPECT_EQ(f[PWEN].text, "Off");
    EXPECT_FALSE(f[PW].enabled);
    EXPECT_EQ(f[PW].text, "1234");
    f[PWEN].text = "2";  // a raw value does not react
    // Once Passcode Enable holds a raw code, the rule returns no effects at all: neither a toggle
    // nor an enable change.
    EXPECT_TRUE(opts_guestPwEnClick(ruleTextsOf(f)).empty());
}

// A Screw Mode click: the fields as loaded, then what each should show afterwards, plus whether
// the switch box ends up enabled.
struct ModeRow {
    const char* mode;
    Arrow arrow;
    const char* barcode;
    const char* sw;
    const char* prg;
    const char* seq;
    // After:
    const char* modeAfter;
    const char* barcodeAfter;
    const char* swAfter;
    const char* prgAfter;
    const char* seqAfter;
    bool swEnabledAfter;  // the switch box starts disabled
};

TEST(OptsRules, ScrewModeStepsAndResetsWhatTheOtherModeAllowed) {
    const std::vector<ModeRow> rows = {
        {"Program", R, "Off", "On PR", "VNKX88/DLM880", "Manual", "Sequence", "Off", "Off", "Manual", "Manual", true},
        {"Program", R, "On SN PR", "Off", "Barcode", "Manual", "Sequence", "Off", "Off", "Manual", "Manual", false},
        {"Program", R, "On PR", "Off", "Barcode", "Manual", "Sequence", "Off", "Off", "Manual", "Manual", false},
        {"Program", R, "On SN", "Off", "Barcode", "Manual", "Sequence", "On SN", "Off", "Manual", "Manual", false},
        {"Program", R, "On SEQ", "On SEQ", "Manual", "Manual", "Sequence", "On SEQ", "On SEQ", "Manual", "Manual",
         false},
        {"Program", L, "On SN PR", "On PR", "Barcode", "Manual", "Program", "On SN PR", "On PR", "Barcode", "Manual",
         false},
        {"Program", L, "On SEQ", "On SEQ", "Manual", "CN5 TCP Protocol", "Program", "Off", "Off", "Manual", "Manual",
         true},
        {"Sequence", R, "On SEQ", "On SEQ", "CN5 TCP Protocol", "Barcode", "Sequence", "On SEQ", "On SEQ", "Manual",
         "Barcode", false},
        {"Sequence", R, "On PR", "On PR", "Manual", "Manual", "Sequence", "Off", "Off", "Manual", "Manual", true},
        {"Sequence", L, "On SN SEQ", "On SEQ", "Manual", "Barcode", "Program", "Off", "Off", "Manual", "Manual", true},
        {"Sequence", L, "On SN", "On PR", "Manual", "VNKX88/DLM880", "Program", "On SN", "On PR", "Manual", "Manual",
         false},
        // A raw mode is replaced at the first release.
        {"5", R, "Off", "Off", "Manual", "Manual", "Sequence", "Off", "Off", "Manual", "Manual", false},
        {"5", L, "Off", "Off", "Manual", "Manual", "Program", "Off", "Off", "Manual", "Manual", false},
    };
    for (const ModeRow& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + " " + arrowName(r.arrow) + " " + r.barcode + "/" + r.sw + "/" + r.prg + "/" +
                     r.seq);
        auto f = fresh();
        f[MODE].text = r.mode;
        f[BC].text = r.barcode;
        f[SW].text = r.sw;
        // Starting disabled means a true `swEnabledAfter` can only come from the rule emitting an
        // Enable. The rows expecting true are those where the switch box is reset to Off.
        f[SW].enabled = false;
        f[PRG].text = r.prg;
        f[SEQ].text = r.seq;
        f[BC].enabled = false;  // Barcode Mode's enable state is left alone
        // Each of these starts in the state opposite to the one the new mode gives it.
        const bool prgMode = r.modeAfter == std::string("Program");
        f[PRG].enabled = f[NRPRG].enabled = !prgMode;
        f[SEQ].enabled = f[NRSEQ].enabled = prgMode;
        // The arrow is passed in because the step direction depends on it. A raw mode such as "5"
        // becomes Sequence on the right arrow and Program on the left.
        applyEffects(f, opts_screwModeClick(ruleTextsOf(f), r.arrow));
        EXPECT_EQ(f[MODE].text, r.modeAfter);
        EXPECT_EQ(f[BC].text, r.barcodeAfter);
        EXPECT_EQ(f[SW].text, r.swAfter);
        EXPECT_EQ(f[PRG].text, r.prgAfter);
        EXPECT_EQ(f[SEQ].text, r.seqAfter);
        EXPECT_EQ(f[SW].enabled, r.swEnabledAfter);
        EXPECT_FALSE(f[BC].enabled);
        EXPECT_EQ(f[PRG].enabled, prgMode);
        EXPECT_EQ(f[NRPRG].enabled, prgMode);
        EXPECT_EQ(f[SEQ].enabled, !prgMode);
        EXPECT_EQ(f[NRSEQ].enabled, !prgMode);
    }
}

// A selection click: the text shown, the arrow, and whether Screw Mode matches this selection.
// Then the expected text, and whether the switch box is forced to this selection's value.
struct SelectionRow {
    const char* shown;
    Arrow arrow;
    bool ownMode;  // Screw Mode shows the selection's own mode
    const char* after;
    bool forced;  // switch box forced (and disabled); else "Off" and enabled
};

// Shared driver for the Program and Sequence selection rules. `own` is the selection under test,
// `forcedText` is the switch value that VNKX88/DLM880 forces, and `rule` is the handler to call.
void selectionTable(std::size_t own, const char* ownMode, const char* otherMode, const char* forcedText,
                    opts_Effects (*rule)(const opts_RuleTexts&, Arrow)) {
    const std::vector<SelectionRow> rows = {
        {"Manual", L, true, "Manual", false},
        {"Manual", R, true, "CN5 TCP Protocol", false},
        {"CN5 TCP Protocol", L, true, "Manual", false},
        {"CN5 TCP Protocol", R, true, "VNKX88/DLM880", true},
        {"VNKX88/DLM880", L, true, "CN5 TCP Protocol", false},
        {"VNKX88/DLM880", R, true, "VNKX88/DLM880", true},
        {"Barcode", L, true, "Barcode", false},
        {"Barcode", R, true, "Barcode", false},
        {"Manual", L, false, "Manual", false},
        {"Manual", R, false, "Manual", false},
        {"CN5 TCP Protocol", R, false, "Manual", false},
        {"VNKX88/DLM880", R, false, "Manual", false},
        {"Barcode", L, false, "Manual", false},
    };
    // Rows marked ownMode run only when Screw Mode is this selection's mode. The other mode and
    // the raw "9" both get the remaining rows. For example, Program Selection on CN5 TCP Protocol
    // with the right arrow in Sequence mode ends as Manual.
    for (const char* mode : {ownMode, otherMode, "9"}) {
        for (const SelectionRow& r : rows) {
            if (r.ownMode != (std::string(mode) == ownMode)) continue;
            SCOPED_TRACE(std::string(r.shown) + " " + arrowName(r.arrow) + " mode " + mode);
            auto f = fresh();
            f[own == PRG ? SEQ : PRG].text = "VNKX88/DLM880";  // the other selection is not looked at
            f[own].text = r.shown;
            f[own].enabled = false;  // the rule never changes its own field's enable state
            f[MODE].text = mode;
            // The switch box starts at "On PR" with the enable state opposite to the expected
            // result. Both its text and its enable state must therefore be set by the rule, either
            // to the forced value and disabled, or to Off and enabled.
            f[SW].text = "On PR";
            f[SW].enabled = !r.forced;
            applyEffects(f, rule(ruleTextsOf(f), r.arrow));
            EXPECT_EQ(f[own].text, r.after);
            EXPECT_FALSE(f[own].enabled);
            EXPECT_EQ(f[SW].text, r.forced ? forcedText : "Off");
            EXPECT_EQ(f[SW].enabled, !r.forced);
        }
    }
    // A raw value shown by Load: no position to step from, nothing changes on either arrow.
    for (Arrow a : {L, R}) {
        // Each arrow is tried on its own fresh table, with Screw Mode set to the selection's own
        // mode, so only the raw code "7" can explain the empty result.
        auto f = fresh();
        f[own].text = "7";
        f[MODE].text = ownMode;
        EXPECT_TRUE(rule(ruleTextsOf(f), a).empty());
    }
}

// Program Selection at VNKX88/DLM880 forces the switch box to "On PR".
TEST(OptsRules, ProgramSelectionSteps) { selectionTable(PRG, "Program", "Sequence", "On PR", opts_remotePrgClick); }

// Sequence Selection at VNKX88/DLM880 forces the switch box to "On SEQ".
TEST(OptsRules, SequenceSelectionSteps) { selectionTable(SEQ, "Sequence", "Program", "On SEQ", opts_remoteSeqClick); }

// A switch box click: the text shown, the arrow, both selections and the mode, then the single
// text expected in the switch box.
struct SwitchRow {
    const char* shown;
    Arrow arrow;
    const char* prg;
    const char* seq;
    const char* mode;
    const char* after;
};

// A selection at VNKX88/DLM880 overrides the arrow. With Program Selection at that value in
// Program mode, left from Off still gives "On PR". When both selections hold it, Program Selection
// wins even in Sequence mode. A raw switch value falls back to Off on either arrow.
TEST(OptsRules, SwitchBoxStepsAndIsForcedBySelections) {
    const char* V = "VNKX88/DLM880";
    const std::vector<SwitchRow> rows = {
        {"Off", L, "Manual", "Manual", "Sequence", "Off"},
        {"Off", R, "Manual", "Manual", "Sequence", "On PR"},
        {"Off", R, "Manual", "Manual", "Program", "On PR"},
        {"On PR", L, "Manual", "Manual", "Sequence", "Off"},
        {"On PR", R, "Manual", "Manual", "Sequence", "On SEQ"},
        {"On PR", R, "Manual", "Manual", "Program", "On PR"},  // On SEQ only in Sequence mode
        {"On SEQ", L, "Manual", "Manual", "Sequence", "On PR"},
        {"On SEQ", R, "Manual", "Manual", "Sequence", "On SEQ"},
        {"On SEQ", R, "Manual", "Manual", "Program", "On SEQ"},  // stays as it was
        {"9", L, "Manual", "Manual", "Sequence", "Off"},
        {"9", R, "Manual", "Manual", "Program", "Off"},
        {"Off", L, V, "Manual", "Program", "On PR"},
        {"On SEQ", R, V, "Manual", "Sequence", "On PR"},
        {"Off", L, V, V, "Sequence", "On PR"},  // Program Selection first
        {"Off", L, "Manual", V, "Sequence", "On SEQ"},
        {"Off", R, "Manual", V, "Program", "Off"},
        {"On PR", L, "Manual", V, "Program", "On PR"},
    };
    for (const SwitchRow& r : rows) {
        SCOPED_TRACE(std::string(r.shown) + " " + arrowName(r.arrow) + " " + r.prg + "/" + r.seq + "/" + r.mode);
        auto f = fresh();
        f[SW].text = r.shown;
        f[PRG].text = r.prg;
        f[SEQ].text = r.seq;
        f[MODE].text = r.mode;
        // Every field except the switch box text must come out identical, enable states included.
        // The rule touches one text and nothing else.
        auto before = f;
        applyEffects(f, opts_vnkxTarvioClick(ruleTextsOf(f), r.arrow));
        // The expected table is the snapshot with only the switch box text replaced.
        before[SW].text = r.after;
        for (std::size_t k = 0; k < f.size(); ++k) {
            EXPECT_EQ(f[k].text, before[k].text) << k;
            EXPECT_EQ(f[k].enabled, before[k].enabled) << k;
        }
    }
}

// A Barcode Mode state under a given Screw Mode, and the result of each arrow from it.
struct BarcodeRow {
    const char* shown;
    const char* mode;
    const char* left;
    const char* right;
};

// In Program mode the chain runs Off, On SN, On PR, On SN PR; in Sequence mode it runs Off, On SN,
// On SEQ, On SN SEQ. The ends stay put, and a value from the other mode's chain drops to On SN.
// Under a raw mode only the left arrow moves. A raw Barcode Mode becomes Off.
TEST(OptsRules, BarcodeModeWalksTheScrewModesChain) {
    const std::vector<BarcodeRow> rows = {
        {"Off", "Program", "Off", "On SN"},
        {"Off", "Sequence", "Off", "On SN"},
        {"On SN", "Program", "Off", "On PR"},
        {"On SN", "Sequence", "Off", "On SEQ"},
        {"On SN", "7", "Off", "On SN"},  // On SEQ only in Sequence mode: stays
        {"On PR", "Sequence", "On SN", "On SN"},
        {"On PR", "Program", "On SN", "On SN PR"},
        {"On PR", "7", "On SN", "On PR"},
        {"On SN PR", "Sequence", "On SN", "On SN"},
        {"On SN PR", "Program", "On PR", "On SN PR"},
        {"On SEQ", "Program", "On SN", "On SN"},
        {"On SEQ", "Sequence", "On SN", "On SN SEQ"},
        {"On SN SEQ", "Program", "On SN", "On SN"},
        {"On SN SEQ", "Sequence", "On SEQ", "On SN SEQ"},
        {"On SN SEQ", "7", "On SN SEQ", "On SN SEQ"},
        {"9", "Program", "Off", "Off"},
        {"9", "Sequence", "Off", "Off"},
    };
    for (const BarcodeRow& r : rows) {
        for (Arrow a : {L, R}) {
            const std::string after = a == L ? r.left : r.right;
            SCOPED_TRACE(std::string(r.shown) + " " + r.mode + " " + arrowName(a));
            // Running each case with both selections at Manual and then both at Barcode separates
            // a release from leaving a selection alone.
            for (const char* selections : {"Manual", "Barcode"}) {
                auto f = fresh();
                f[BC].text = r.shown;
                f[MODE].text = r.mode;
                f[PRG].text = selections;
                f[SEQ].text = selections;
                // Both selections start disabled, so an enabled selection afterwards can only come
                // from a release.
                f[PRG].enabled = f[SEQ].enabled = false;
                f[SW].text = "On PR";
                f[SW].enabled = false;
                applyEffects(f, opts_barcodeClick(ruleTextsOf(f), a));
                EXPECT_EQ(f[BC].text, after);
                // "On PR" and "On SN PR" claim Program Selection, "On SEQ" and "On SN SEQ" claim
                // Sequence Selection. "Off" and "On SN" claim neither.
                const bool prgGroup = after == "On PR" || after == "On SN PR";
                const bool seqGroup = after == "On SEQ" || after == "On SN SEQ";
                const bool neutral = after == "Off" || after == "On SN";
                const bool wasBarcode = selections == std::string("Barcode");
                // The group's selection takes Barcode, disabled; a neutral result releases a
                // selection that showed Barcode; the other selection is left alone.
                if (prgGroup) {
                    EXPECT_EQ(f[PRG].text, "Barcode");
                    EXPECT_FALSE(f[PRG].enabled);
                    EXPECT_EQ(f[SEQ].text, selections);
                    EXPECT_FALSE(f[SEQ].enabled);
                } else if (seqGroup) {
                    EXPECT_EQ(f[SEQ].text, "Barcode");
                    EXPECT_FALSE(f[SEQ].enabled);
                    EXPECT_EQ(f[PRG].text, selections);
                    EXPECT_FALSE(f[PRG].enabled);
                } else if (neutral) {
                    EXPECT_EQ(f[PRG].text, "Manual");
                    EXPECT_EQ(f[SEQ].text, "Manual");
                    // A neutral result re-enables a selection only if it had shown Barcode. A
                    // selection already at Manual gets no effect and stays disabled.
                    EXPECT_EQ(f[PRG].enabled, wasBarcode);
                    EXPECT_EQ(f[SEQ].enabled, wasBarcode);
                }
                // Never the switch box or Screw Mode.
                EXPECT_EQ(f[SW].text, "On PR");
                // Barcode clicks leave the disabled switch box disabled and never change Screw
                // Mode's text.
                EXPECT_FALSE(f[SW].enabled);
                EXPECT_EQ(f[MODE].text, r.mode);
            }
        }
    }
}

}  // namespace
