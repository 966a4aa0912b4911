/*
 * Builds the settings editor's widgets over the general-setting records and connects them to the
 * option rules. The constructor gives the records fresh Tk variables and builds one field per
 * record, so that field k belongs to record k. It then finds the six ruled fields by widget name
 * and binds one command to both arrows of each. Each rule handler reads the six texts, runs the
 * matching function from settings/opts_rules.h and applies its effects in order. loadedTexts_
 * holds the texts after construction, after LoadAll and after each successful SaveAll, so SaveAll
 * can tell which typed fields changed.
 */
#include "settings/view/opts_gui.h"

#include "gui/palette.h"
#include "gui/view/tk_value_var.h"
#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"

#include <stdexcept>
#include <thread>

// The editor's variant of optsdict_InitModule: every record gets a new Tk variable from
// gui::makeTkVar.
void optsdict_InitModule() {
    optsdict_InitModule([] { return gui::makeTkVar(); });
}

namespace {

constexpr const char* kMaskChar = "*";

// Empty for a record without a widget name, such as Reverse Mode.
std::string nameOf(const guiElementDictPtr& rec) { return rec->wdgName.value_or(""); }

}  // namespace

opts_OptsGui::opts_OptsGui(std::string parentFrame, std::optional<std::string> toplevelWdg,
                           std::string_view imageFolder)
    : topLevel(std::move(toplevelWdg)) {
    tk::MainThread::assertMainThread();
    // Runs before any field is built, so the fields below are made from records that already hold
    // this editor's variables.
    optsdict_InitModule();

    optsFrame = tk::childPath(parentFrame, tk::uniqueName("optsFrame"));
    tk::call({"ttk::labelframe", optsFrame, "-text", "GENERAL SETTINGS", "-borderwidth", 2, "-relief", "solid",
              "-padding", "10"});
    tk::call({"grid", optsFrame, "-column", 0, "-row", 0, "-padx", 10, "-pady", 5});
    leftSubFrame = tk::childPath(optsFrame, tk::uniqueName("leftSubFrame"));
    tk::call({"frame", leftSubFrame, "-background", gui::tarvioCommonBg});
    tk::call({"grid", leftSubFrame, "-column", 0, "-row", 0, "-columnspan", 1, "-padx", 5, "-pady", 10});
    rightSubFrame = tk::childPath(optsFrame, tk::uniqueName("rightSubFrame"));
    tk::call({"frame", rightSubFrame, "-background", gui::tarvioCommonBg});
    tk::call({"grid", rightSubFrame, "-column", 1, "-row", 0, "-columnspan", 1, "-padx", 5, "-pady", 10});

    // Records 0 to 7 (up to Reset Type) go in the left column and 8 to 19 in the right. i runs on
    // through both loops, so optsWdgs[k] is the field of record k.
    const long long lastLeft = optsdict_indexOf(*optsdict_RstModeDict);
    const long long lastRight = optsdict_indexOf(*optsdict_ReverseModeDict);
    long long i = 0;
    long long row = 0;
    for (; i <= lastLeft; ++i, ++row) {
        optsWdgs.push_back(std::make_unique<wgui_GuiElement>(
            leftSubFrame, row, 0, *optsdict_Dictionaries.at(static_cast<std::size_t>(i)), topLevel, imageFolder));
    }
    row = 0;
    for (; i <= lastRight; ++i, ++row) {
        optsWdgs.push_back(std::make_unique<wgui_GuiElement>(
            rightSubFrame, row, 2, *optsdict_Dictionaries.at(static_cast<std::size_t>(i)), topLevel, imageFolder));
    }

    btnsFrame = tk::childPath(optsFrame, tk::uniqueName("btnsFrame"));
    tk::call({"frame", btnsFrame, "-background", gui::tarvioCommonBg});
    tk::call({"grid", btnsFrame, "-column", 1, "-row", 1, "-sticky", "se"});
    btnSave = tk::childPath(btnsFrame, tk::uniqueName("btnSave"));
    btnClose = tk::childPath(btnsFrame, tk::uniqueName("btnClose"));
    for (const auto& [path, label, column, sticky] :
         {std::tuple{&btnSave, "Save", 0, "sw"}, std::tuple{&btnClose, "Close", 1, "se"}}) {
        tk::call({"button", *path, "-background", gui::tarvioBlue, "-foreground", gui::tarvioWhite, "-font",
                  "Calibri 12", "-width", 9, "-text", label});
        // row still holds the right column's count, 12, so both buttons share that row of the
        // buttons frame.
        tk::call({"grid", *path, "-column", column, "-row", row, "-padx", 5, "-pady", 10, "-sticky", sticky});
    }

    remPrgName = nameOf(optsdict_RemotePrgDict);
    remSeqName = nameOf(optsdict_RemoteSeqDict);
    barCodeName = nameOf(optsdict_BarCodeModeDict);
    vnkxTarvioName = nameOf(optsdict_VNKXTarvioDict);
    screwModeName = nameOf(optsdict_ScrewModeDict);
    guestPwEnName = nameOf(optsdict_GuestPwEnDict);
    guestPwSetName = nameOf(optsdict_GuestPwSetDict);

    // Time Mode is disabled as soon as it exists, before any load or rule runs.
    field(optsdict_indexOf(*optsdict_TimerModeDict)).disableElementWidgets();

    // Exactly six bindRule calls follow, so the commands are added without the vector
    // reallocating.
    ruleCommands_.reserve(6);
    for (std::size_t k = 0; k < optsWdgs.size(); ++k) {
        const wgui_GuiElement& elem = *optsWdgs[k];
        const long long pos = static_cast<long long>(k);
        // Skips the unnamed Reverse Mode field.
        if (elem.wdgName.empty()) continue;
        if (elem.wdgName == remPrgName) {
            remPrgInd = pos;
            bindRule(elem, &opts_OptsGui::Check_RemotePrg_OnClcik);
        } else if (elem.wdgName == remSeqName) {
            remSeqInd = pos;
            bindRule(elem, &opts_OptsGui::Check_RemoteSeq_OnClick);
        } else if (elem.wdgName == barCodeName) {
            barCodeInd = pos;
            bindRule(elem, &opts_OptsGui::Check_BarcodeOnClick);
        } else if (elem.wdgName == vnkxTarvioName) {
            vnkxTarvioInd = pos;
            bindRule(elem, &opts_OptsGui::Check_VnkxTarvioOnClick);
        } else if (elem.wdgName == screwModeName) {
            screwModeInd = pos;
            bindRule(elem, &opts_OptsGui::Check_ScrewMode_OnClick);
        } else if (elem.wdgName == guestPwEnName) {
            guestPwEnInd = pos;
            bindRule(elem, &opts_OptsGui::Check_GuestPwEn_OnClick);
        } else if (elem.wdgName == guestPwSetName) {
            // Passcode gets no rule; its index is kept for the masking below.
            guestPwSetInd = pos;
        }
    }

    // The passcode is a secret: the field and its keyboard show stars, the store keeps the number.
    field(guestPwSetInd).maskInput(kMaskChar);
    // The baseline SaveAll compares against if no LoadAll runs first.
    loadedTexts_ = texts();
}

opts_OptsGui::~opts_OptsGui() {
    try {
        const tk::Interp* in = tk::Interp::currentOrNull();
        // Unbinding needs a live interpreter on this thread; otherwise nothing is removed. Arrows
        // whose windows are already gone are skipped.
        if (in != nullptr && in->ownerThread() == std::this_thread::get_id()) {
            for (const auto& [path, cmd] : ruleBindings_) {
                if (tk::windowExists(path)) tk::bindRemove(path, "<ButtonRelease-1>", ruleCommands_[cmd]);
            }
        }
    } catch (...) {
        // A dying editor must not throw; at worst an arrow keeps a binding to a deleted command.
    }
}

void opts_OptsGui::bindRule(const wgui_GuiElement& elem, void (opts_OptsGui::*handler)(std::string_view)) {
    // The command passes its first argument, the %W path bound below, to the handler, or an empty
    // string when there is none.
    ruleCommands_.emplace_back(
        [this, handler](const tk::Args& args) { (this->*handler)(args.empty() ? std::string() : args[0]); },
        "optsRule");
    const std::size_t cmd = ruleCommands_.size() - 1;
    for (const std::string* arrow : {&elem.btnDec, &elem.btnInc}) {
        // Both arrows share one command, and each arrow-command pair is recorded so the destructor
        // can remove it.
        tk::bindAdd(*arrow, "<ButtonRelease-1>", ruleCommands_[cmd], {"%W"});
        ruleBindings_.emplace_back(*arrow, cmd);
    }
}

wgui_GuiElement& opts_OptsGui::field(long long index) const {
    // An index that was never found stays -1 and ends here, as does any index past the 20 fields.
    if (index < 0 || index >= static_cast<long long>(optsWdgs.size())) {
        throw std::out_of_range("settings editor: no field " + std::to_string(index));
    }
    return *optsWdgs[static_cast<std::size_t>(index)];
}

std::string opts_OptsGui::text(long long index) const { return field(index).updateVar->get(); }

std::vector<std::string> opts_OptsGui::texts() const {
    std::vector<std::string> out;
    out.reserve(optsWdgs.size());
    for (const auto& elem : optsWdgs) out.push_back(elem->updateVar->get());
    return out;
}

opts_RuleTexts opts_OptsGui::ruleTexts() const {
    // The order follows the members of opts_RuleTexts: Passcode Enable, Program and Sequence
    // Selection, Barcode Mode, the switch box, Screw Mode.
    return {text(guestPwEnInd), text(remPrgInd),     text(remSeqInd),
            text(barCodeInd),   text(vnkxTarvioInd), text(screwModeInd)};
}

void opts_OptsGui::apply(const opts_Effects& effects) {
    // Effects run in list order, so a later one on the same field wins. A bad index throws after
    // the earlier effects have already been applied.
    for (const opts_Effect& e : effects) {
        wgui_GuiElement& elem = field(e.index);
        switch (e.kind) {
            case opts_Effect::Kind::SetText: elem.updateVar->set(e.text); break;
            case opts_Effect::Kind::Enable: elem.enableElementWidgets(); break;
            case opts_Effect::Kind::Disable: elem.disableElementWidgets(); break;
            case opts_Effect::Kind::Hide: elem.hideElementWidgets(); break;
        }
    }
}

void opts_OptsGui::LoadAll(const std::vector<values::Value>& valuesArray) {
    tk::MainThread::assertMainThread();
    const std::vector<std::string> shown = opts_loadTexts(optsdict_Dictionaries, valuesArray);
    // Stops at the shorter of the fields and the texts, leaving any further field as it was.
    for (std::size_t k = 0; k < optsWdgs.size() && k < shown.size(); ++k) optsWdgs[k]->updateVar->set(shown[k]);
    // The new baseline: SaveAll evaluates a typed field only if its text differs from this.
    loadedTexts_ = texts();
}

long long opts_OptsGui::SaveAll(std::vector<values::Value>& valuesArray) {
    tk::MainThread::assertMainThread();
    // A number or text still being typed (the focus never left it) is evaluated first, as
    // leaving the field would; option fields are not, so a raw value shown by LoadAll stays.
    for (std::size_t k = 0; k < optsWdgs.size(); ++k) {
        wgui_GuiElement& elem = *optsWdgs[k];
        const bool typed = elem.widgetContent == gui::ContentKind::Int || elem.widgetContent == gui::ContentKind::Text;
        // An unchanged typed field is not evaluated, so a loaded value stays as it was shown.
        if (typed && elem.updateVar->get() != loadedTexts_.at(k)) {
            elem.entryEval();
        }
    }
    const long long status = opts_saveTexts(optsdict_Dictionaries, texts(), loadedTexts_, valuesArray);
    if (status != opts_SaveValueOk) {
        // status is a record index and so also the index of the refused field, whose label the box
        // names; loadedTexts_ is left as it was.
        tk::dialogs().error(OPTS_SAVE_ERROR_TITLE, opts_SaveErrorText(field(status).labelTxt));
        return status;
    }
    // Only a successful save moves the baseline.
    loadedTexts_ = texts();
    return status;
}

void opts_OptsGui::UpdateWidgetsEnableState() {
    tk::MainThread::assertMainThread();
    // Computes the state from the six ruled texts as they are now shown.
    apply(opts_enableState(ruleTexts()));
}

void opts_OptsGui::Check_GuestPwEn_OnClick(std::string_view) { apply(opts_guestPwEnClick(ruleTexts())); }

void opts_OptsGui::Check_ScrewMode_OnClick(std::string_view eventWidget) {
    // A path that opts_arrowOf does not recognise as btnDec or btnInc changes nothing, and the
    // same holds for the handlers below.
    if (const auto arrow = opts_arrowOf(eventWidget)) apply(opts_screwModeClick(ruleTexts(), *arrow));
}

void opts_OptsGui::Check_RemotePrg_OnClcik(std::string_view eventWidget) {
    if (const auto arrow = opts_arrowOf(eventWidget)) apply(opts_remotePrgClick(ruleTexts(), *arrow));
}

void opts_OptsGui::Check_RemoteSeq_OnClick(std::string_view eventWidget) {
    if (const auto arrow = opts_arrowOf(eventWidget)) apply(opts_remoteSeqClick(ruleTexts(), *arrow));
}

void opts_OptsGui::Check_VnkxTarvioOnClick(std::string_view eventWidget) {
    if (const auto arrow = opts_arrowOf(eventWidget)) apply(opts_vnkxTarvioClick(ruleTexts(), *arrow));
}

void opts_OptsGui::Check_BarcodeOnClick(std::string_view eventWidget) {
    if (const auto arrow = opts_arrowOf(eventWidget)) apply(opts_barcodeClick(ruleTexts(), *arrow));
}

void opts_OptsGui::onUnitArrow(UnitArrowHandler handler) {
    if (!handler || unitHandler_) return;
    unitHandler_ = std::move(handler);
    const wgui_GuiElement& unit = *optsWdgs.at(static_cast<std::size_t>(optsdict_indexOf(*optsdict_UnnitSelDict)));
    unitIncCmd_ = tk::Command([this] { unitArrow(true); });
    unitDecCmd_ = tk::Command([this] { unitArrow(false); });
    // Each arrow's current -command is saved before being replaced, so unitArrow can still run the
    // step the arrow used to take.
    unitIncStep_ = tk::call({unit.btnInc, "cget", "-command"});
    unitDecStep_ = tk::call({unit.btnDec, "cget", "-command"});
    tk::call({unit.btnInc, "configure", "-command", unitIncCmd_.callback()});
    tk::call({unit.btnDec, "configure", "-command", unitDecCmd_.callback()});
}

void opts_OptsGui::unitArrow(bool right) {
    // right picks btnInc's saved command, otherwise btnDec's.
    const tk::Obj step = right ? unitIncStep_ : unitDecStep_;
    const auto arrowsOwnStep = [&] {
        std::vector<tk::Word> words;
        for (const tk::Obj& w : step.elements()) words.emplace_back(w);
        // The saved command runs as its list of words; an arrow that had no command takes no step.
        if (!words.empty()) tk::call(words);
    };
    try {
        unitHandler_(right);
    } catch (...) {
        arrowsOwnStep();
        throw;
    }
    arrowsOwnStep();
}
