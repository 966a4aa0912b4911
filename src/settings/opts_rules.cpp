/*
 * Works out the settings editor's reactions to arrow clicks on option fields as lists of effects:
 * set a field's text, enable, disable or hide. Each effect names a record by index, and the code
 * touches neither widgets nor the array. Each click function takes the texts the fields show
 * (opts_RuleTexts) and the arrow pressed, picks the desired option, and then adds the effects on
 * the fields that depend on it. opts_arrowOf derives the arrow from a button's widget path, and
 * opts_enableState gives the disable and hide effects for the shown texts.
 */
#include "settings/opts_rules.h"

#include "settings/optsdict.h"

#include <algorithm>
#include <stdexcept>

namespace {

using Kind = opts_Effect::Kind;
using gui::Arrow;

// Effects carry the optsdict index, which is one less than the record's array slot.
long long idx(const guiElementDictPtr& rec) { return optsdict_indexOf(*rec); }

opts_Effect set(const guiElementDictPtr& rec, std::string text) { return {Kind::SetText, idx(rec), std::move(text)}; }
opts_Effect enable(const guiElementDictPtr& rec) { return {Kind::Enable, idx(rec), {}}; }
opts_Effect disable(const guiElementDictPtr& rec) { return {Kind::Disable, idx(rec), {}}; }
opts_Effect hide(const guiElementDictPtr& rec) { return {Kind::Hide, idx(rec), {}}; }

// Barcode modes are grouped by exact text. On SN counts as neutral together with Off, and a text
// in no group triggers none of the group branches.
bool prgGroup(const std::string& b) { return b == OPTSDICT_BARCODEMODE_ONPR || b == OPTSDICT_BARCODEMODE_ON_SNPR; }
bool seqGroup(const std::string& b) { return b == OPTSDICT_BARCODEMODE_ONSEQ || b == OPTSDICT_BARCODEMODE_ON_SNSEQ; }
bool neutralGroup(const std::string& b) { return b == OPTSDICT_BARCODEMODE_OFF || b == OPTSDICT_BARCODEMODE_ONSN; }

// The twin selection rules, told apart by these.
struct Selection {
    // The members are references to the caller's arguments, so a Selection lives only as long as
    // the call that builds it.
    const guiElementDictPtr& own;
    const std::string& shown;
    const char* requiredMode;
    const char* forcedSwitchBox;
};

// Shared by Program and Sequence Selection. In both cases the shown text is compared with the
// Program Selection texts (OPTSDICT_REMOTEPRG_*), including for the Sequence field.
opts_Effects selectionClick(const Selection& s, const opts_RuleTexts& t, Arrow arrow) {
    const gui::OptionList& opts = *s.own->opts;
    std::string desired = OPTSDICT_REMOTEPRG_OFF;
    // The ends hold: left on Off or Barcode, and right on the switch box or Barcode, keep the
    // shown option without looking it up in the list. Barcode stays put under either arrow.
    const bool stays = arrow == Arrow::Dec ? (s.shown == OPTSDICT_REMOTEPRG_OFF || s.shown == OPTSDICT_REMOTEPRG_BC)
                                           : (s.shown == OPTSDICT_REMOTEPRG_VNKX || s.shown == OPTSDICT_REMOTEPRG_BC);
    if (stays) {
        desired = s.shown;
    } else {
        const auto it = std::find(opts.begin(), opts.end(), s.shown);
        // A shown text that is no option yields no effects at all, not even for the switch box.
        if (it == opts.end()) return {};  // a raw value: no position to step from
        const auto pos = it - opts.begin();
        const auto next = arrow == Arrow::Dec ? pos - 1 : pos + 1;
        // A step off either end of the list also yields no effects.
        if (next < 0 || next >= static_cast<long>(opts.size())) return {};
        desired = opts[static_cast<std::size_t>(next)];
    }
    // Whatever the arrow chose, a screw mode other than this selection's own forces Off. For
    // example, Sequence Selection under Screw Mode Program always ends at Off.
    if (t.screwMode != s.requiredMode) desired = OPTSDICT_REMOTEPRG_OFF;

    opts_Effects out;
    // Picking the switch box sets the switch box field to this selection's value (On PR for
    // Program, On SEQ for Sequence) and locks it. Any other result unlocks it and sets it to Off,
    // so leaving the switch box also clears a value that was chosen by hand.
    if (desired == OPTSDICT_REMOTEPRG_VNKX) {
        out.push_back(set(optsdict_VNKXTarvioDict, s.forcedSwitchBox));
        out.push_back(disable(optsdict_VNKXTarvioDict));
    } else {
        out.push_back(enable(optsdict_VNKXTarvioDict));
        out.push_back(set(optsdict_VNKXTarvioDict, OPTSDICT_VNKXTARVIO_OFF));
    }
    // The selection's own text is the last effect in the list.
    out.push_back(set(s.own, desired));
    return out;
}

// Off and On SN step into each other. Right from On SN goes to On PR under Screw Mode Program and
// to On SEQ otherwise. Inside a group, left steps back and right moves on to the SN variant and
// then stays there. A program entry under Screw Mode Sequence, or a sequence entry under Screw
// Mode Program, drops to On SN whichever arrow is pressed.
std::string barcodeStep(const std::string& shown, const std::string& mode, Arrow arrow) {
    const bool left = arrow == Arrow::Dec;
    const bool modePrg = mode == OPTSDICT_SCREWMODE_PRG;
    const bool modeSeq = mode == OPTSDICT_SCREWMODE_SEQ;
    if (shown == OPTSDICT_BARCODEMODE_OFF) return left ? OPTSDICT_BARCODEMODE_OFF : OPTSDICT_BARCODEMODE_ONSN;
    if (shown == OPTSDICT_BARCODEMODE_ONSN) {
        if (left) return OPTSDICT_BARCODEMODE_OFF;
        return modePrg ? OPTSDICT_BARCODEMODE_ONPR : OPTSDICT_BARCODEMODE_ONSEQ;
    }
    if (shown == OPTSDICT_BARCODEMODE_ONPR) {
        if (modeSeq || left) return OPTSDICT_BARCODEMODE_ONSN;
        return OPTSDICT_BARCODEMODE_ON_SNPR;
    }
    if (shown == OPTSDICT_BARCODEMODE_ON_SNPR) {
        if (modeSeq) return OPTSDICT_BARCODEMODE_ONSN;
        return left ? OPTSDICT_BARCODEMODE_ONPR : OPTSDICT_BARCODEMODE_ON_SNPR;
    }
    if (shown == OPTSDICT_BARCODEMODE_ONSEQ) {
        if (modePrg || left) return OPTSDICT_BARCODEMODE_ONSN;
        return OPTSDICT_BARCODEMODE_ON_SNSEQ;
    }
    if (shown == OPTSDICT_BARCODEMODE_ON_SNSEQ) {
        if (modePrg) return OPTSDICT_BARCODEMODE_ONSN;
        return left ? OPTSDICT_BARCODEMODE_ONSEQ : OPTSDICT_BARCODEMODE_ON_SNSEQ;
    }
    // A shown text that matches none of these modes resets to Off.
    return OPTSDICT_BARCODEMODE_OFF;
}

}  // namespace

// Takes the last dot-separated component and returns the piece between its first and second
// underscores. For example, ".a.b.x_btnInc_2" gives "btnInc", which is Inc. A name without an
// underscore, or any other piece, gives nullopt.
std::optional<gui::Arrow> opts_arrowOf(std::string_view widgetPath) {
    const auto dot = widgetPath.rfind('.');
    std::string_view last = dot == std::string_view::npos ? widgetPath : widgetPath.substr(dot + 1);
    const auto us = last.find('_');
    if (us == std::string_view::npos) return std::nullopt;
    std::string_view piece = last.substr(us + 1);
    piece = piece.substr(0, piece.find('_'));
    if (piece == "btnDec") return Arrow::Dec;
    if (piece == "btnInc") return Arrow::Inc;
    return std::nullopt;
}

// Only disables and hides: it never enables, so fields it does not name keep whatever state they
// had. A screw mode text that is neither Program nor Sequence disables neither selection.
opts_Effects opts_enableState(const opts_RuleTexts& t) {
    opts_Effects out;
    if (t.screwMode == OPTSDICT_SCREWMODE_PRG) {
        out.push_back(disable(optsdict_RemoteSeqDict));
        out.push_back(disable(optsdict_NrSeqDict));
    } else if (t.screwMode == OPTSDICT_SCREWMODE_SEQ) {
        out.push_back(disable(optsdict_RemotePrgDict));
        out.push_back(disable(optsdict_NrPrgDict));
    }
    if (prgGroup(t.barCode)) {
        out.push_back(disable(optsdict_RemotePrgDict));
    } else if (seqGroup(t.barCode)) {
        out.push_back(disable(optsdict_RemoteSeqDict));
    }
    // When either selection uses the switch box, the switch box field is locked, as selectionClick
    // does when that option is picked.
    if (t.remotePrg == OPTSDICT_REMOTEPRG_VNKX || t.remoteSeq == OPTSDICT_REMOTESEQ_VNKX) {
        out.push_back(disable(optsdict_VNKXTarvioDict));
    }
    if (t.guestPwEn == OPTSDICT_GUESTPWEN_OFF) out.push_back(disable(optsdict_GuestPwSetDict));
    // These six fields are disabled and hidden whatever the texts are.
    for (const guiElementDictPtr* rec :
         {&optsdict_TimerModeDict, &optsdict_LockWithoutConnectionDict, &optsdict_SwiftBerth05Dict,
          &optsdict_BuzzerSoundDict, &optsdict_PrintStringFormatDict, &optsdict_StationNameDict}) {
        out.push_back(disable(*rec));
        out.push_back(hide(*rec));
    }
    return out;
}

// Toggles between On and Off; any other shown text yields no effects.
opts_Effects opts_guestPwEnClick(const opts_RuleTexts& t) {
    if (t.guestPwEn == OPTSDICT_GUESTPWEN_OFF) {
        return {set(optsdict_GuestPwEnDict, OPTSDICT_GUESTPWEN_ON), enable(optsdict_GuestPwSetDict)};
    }
    if (t.guestPwEn == OPTSDICT_GUESTPWEN_ON) {
        return {set(optsdict_GuestPwEnDict, OPTSDICT_GUESTPWEN_OFF), disable(optsdict_GuestPwSetDict)};
    }
    return {};
}

opts_Effects opts_screwModeClick(const opts_RuleTexts& t, Arrow arrow) {
    // Left picks Program and right picks Sequence, whatever is shown. The two branches differ only
    // for an arrow that is neither, which picks Program unless Program is shown.
    const bool toProgram = t.screwMode == OPTSDICT_SCREWMODE_PRG ? arrow == Arrow::Dec : arrow != Arrow::Inc;
    opts_Effects out;
    // Program enables its own selection and number, sets Sequence Selection to Off and locks it,
    // turns a sequence barcode mode Off, and releases a switch box that was set to On SEQ.
    if (toProgram) {
        out.push_back(set(optsdict_ScrewModeDict, OPTSDICT_SCREWMODE_PRG));
        out.push_back(enable(optsdict_RemotePrgDict));
        out.push_back(disable(optsdict_NrSeqDict));
        out.push_back(enable(optsdict_NrPrgDict));
        out.push_back(set(optsdict_RemoteSeqDict, OPTSDICT_REMOTESEQ_OFF));
        out.push_back(disable(optsdict_RemoteSeqDict));
        if (seqGroup(t.barCode)) out.push_back(set(optsdict_BarCodeModeDict, OPTSDICT_BARCODEMODE_OFF));
        if (t.vnkxTarvio == OPTSDICT_VNKXTARVIO_ONSEQ) {
            out.push_back(set(optsdict_VNKXTarvioDict, OPTSDICT_VNKXTARVIO_OFF));
            out.push_back(enable(optsdict_VNKXTarvioDict));
        }
    } else {
        out.push_back(set(optsdict_ScrewModeDict, OPTSDICT_SCREWMODE_SEQ));
        out.push_back(enable(optsdict_RemoteSeqDict));
        out.push_back(enable(optsdict_NrSeqDict));
        out.push_back(disable(optsdict_NrPrgDict));
        out.push_back(set(optsdict_RemotePrgDict, OPTSDICT_REMOTEPRG_OFF));
        out.push_back(disable(optsdict_RemotePrgDict));
        if (prgGroup(t.barCode)) out.push_back(set(optsdict_BarCodeModeDict, OPTSDICT_BARCODEMODE_OFF));
        if (t.vnkxTarvio == OPTSDICT_VNKXTARVIO_ONPR) {
            out.push_back(set(optsdict_VNKXTarvioDict, OPTSDICT_VNKXTARVIO_OFF));
            out.push_back(enable(optsdict_VNKXTarvioDict));
        }
    }
    return out;
}

opts_Effects opts_remotePrgClick(const opts_RuleTexts& t, Arrow arrow) {
    return selectionClick({optsdict_RemotePrgDict, t.remotePrg, OPTSDICT_SCREWMODE_PRG, OPTSDICT_VNKXTARVIO_ONPR}, t,
                          arrow);
}

opts_Effects opts_remoteSeqClick(const opts_RuleTexts& t, Arrow arrow) {
    return selectionClick({optsdict_RemoteSeqDict, t.remoteSeq, OPTSDICT_SCREWMODE_SEQ, OPTSDICT_VNKXTARVIO_ONSEQ}, t,
                          arrow);
}

// Steps Off, On PR, On SEQ in either direction and holds at the ends; an unknown shown text
// becomes Off.
opts_Effects opts_vnkxTarvioClick(const opts_RuleTexts& t, Arrow arrow) {
    const std::string& shown = t.vnkxTarvio;
    const bool left = arrow == Arrow::Dec;
    std::string desired = OPTSDICT_VNKXTARVIO_OFF;
    if (shown == OPTSDICT_VNKXTARVIO_OFF) {
        desired = left ? OPTSDICT_VNKXTARVIO_OFF : OPTSDICT_VNKXTARVIO_ONPR;
    } else if (shown == OPTSDICT_VNKXTARVIO_ONPR) {
        desired = left ? OPTSDICT_VNKXTARVIO_OFF : OPTSDICT_VNKXTARVIO_ONSEQ;
    } else if (shown == OPTSDICT_VNKXTARVIO_ONSEQ) {
        desired = left ? OPTSDICT_VNKXTARVIO_ONPR : OPTSDICT_VNKXTARVIO_ONSEQ;
    }
    // A selection set to the switch box overrides the arrow. Program Selection forces On PR;
    // failing that, Sequence Selection forces On SEQ.
    if (t.remotePrg == OPTSDICT_REMOTEPRG_VNKX) {
        desired = OPTSDICT_VNKXTARVIO_ONPR;
    } else if (t.remoteSeq == OPTSDICT_REMOTESEQ_VNKX) {
        desired = OPTSDICT_VNKXTARVIO_ONSEQ;
    }
    // On SEQ is refused outside Screw Mode Sequence and the shown text is kept. For example, right
    // from On PR under Screw Mode Program stays at On PR.
    if (desired == OPTSDICT_VNKXTARVIO_ONSEQ && t.screwMode != OPTSDICT_SCREWMODE_SEQ) desired = shown;
    return {set(optsdict_VNKXTarvioDict, desired)};
}

opts_Effects opts_barcodeClick(const opts_RuleTexts& t, Arrow arrow) {
    std::string desired = barcodeStep(t.barCode, t.screwMode, arrow);
    // A step into a group that does not match the screw mode is undone, and the shown text is
    // kept.
    if (seqGroup(desired) && t.screwMode != OPTSDICT_SCREWMODE_SEQ) desired = t.barCode;
    if (prgGroup(desired) && t.screwMode != OPTSDICT_SCREWMODE_PRG) desired = t.barCode;

    opts_Effects out{set(optsdict_BarCodeModeDict, desired)};
    // Entering a group sets the matching selection to Barcode and locks it.
    if (seqGroup(desired)) {
        out.push_back(set(optsdict_RemoteSeqDict, OPTSDICT_REMOTESEQ_BC));
        out.push_back(disable(optsdict_RemoteSeqDict));
    } else if (prgGroup(desired)) {
        out.push_back(set(optsdict_RemotePrgDict, OPTSDICT_REMOTEPRG_BC));
        out.push_back(disable(optsdict_RemotePrgDict));
    }
    // A neutral mode sets any selection still at Barcode back to Off and unlocks it.
    if (neutralGroup(desired)) {
        if (t.remotePrg == OPTSDICT_REMOTEPRG_BC) {
            out.push_back(set(optsdict_RemotePrgDict, OPTSDICT_REMOTEPRG_OFF));
            out.push_back(enable(optsdict_RemotePrgDict));
        }
        if (t.remoteSeq == OPTSDICT_REMOTESEQ_BC) {
            out.push_back(set(optsdict_RemoteSeqDict, OPTSDICT_REMOTESEQ_OFF));
            out.push_back(enable(optsdict_RemoteSeqDict));
        }
    }
    return out;
}
