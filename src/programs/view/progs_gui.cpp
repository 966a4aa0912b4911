/*
 * Builds the program editor with Tk: a panel of read-only controller and screwdriver fields, a
 * program selector with arrows and a number-pad button, and a five-tab notebook holding one field
 * for each parameter record. The constructor sets up the shared data, builds the widgets in a
 * fixed order, then loads program 1 and binds the editing rules. progsParamsWdg maps each record's
 * index to its field; load, save and the rules all go through it. Every way of changing program
 * (arrows, Return, the pad) saves the program on screen before loading another. disarm unhooks the
 * Tk commands bound to this object so that no widget calls into it after it is gone.
 */
#include "programs/view/progs_gui.h"

#include "gui/keyboard_kinds.h"
#include "gui/palette.h"
#include "programs/progsdict.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"

#include <algorithm>
#include <array>
#include <thread>

namespace {

// The five tabs in their order on screen, each with its fields top to bottom.
struct TabLayout {
    // Member pointer to the tab's path string; buildTabs fills the string and fitLabels reads it
    // back.
    std::string progs_ProgGui::*tab;
    const char* title;
    // Pointers to the record globals, not the records themselves: the header allows reading the
    // records only from functions, never while another file's statics are being built.
    std::vector<const guiElementDictPtr*> records;
};

// A function-local static, so the table is built on its first call, at run time, rather than
// during static initialisation.
const std::vector<TabLayout>& tabLayout() {
    static const std::vector<TabLayout> layout = {
        {&progs_ProgGui::tab1,
         " TORQUE & ANGLE ",
         {&progsdict_TAControlDict, &progsdict_TorqueTargDict, &progsdict_TorqueMaxDict, &progsdict_TorqueMinDict,
          &progsdict_SpeedTargDict, &progsdict_DownshiftModeDict, &progsdict_DownshiftSpeedDict,
          &progsdict_DownshiftTorqueDict, &progsdict_DownshiftAngleDict, &progsdict_AngleTargDict,
          &progsdict_AngleMaxDict, &progsdict_AngleMinDict, &progsdict_AngleStartModeDict, &progsdict_StartAtValDict}},
        {&progs_ProgGui::tab2,
         " RAMP & TIME ",
         {&progsdict_RampOnOffDict, &progsdict_RampDict, &progsdict_RunTimeOnOffDict, &progsdict_RunTimeDict,
          &progsdict_MinTimeOnOffDict, &progsdict_MinTimeDict, &progsdict_MaxTimeOnOffDict, &progsdict_MaxTimeDict}},
        {&progs_ProgGui::tab5,
         " PVT & RT ",
         {&progsdict_PrevalingModeDict, &progsdict_PreValTimeDict, &progsdict_PreValAngleDict,
          &progsdict_RunningTorqueModeDict, &progsdict_RunningTorqueWindowMinTimeDict,
          &progsdict_RunningTorqueWindowMaxTimeDict, &progsdict_RunningTorqueWindowAngleMinDict,
          &progsdict_RunningTorqueWindowAngleMaxDict, &progsdict_RunningTorqueMinDict,
          &progsdict_RunningTorqueMaxDict}},
        {&progs_ProgGui::tab3,
         " REVERSE & PRE-REV ",
         {&progsdict_RevSpeedDict, &progsdict_RevTorqueDict, &progsdict_PreTightModeDict, &progsdict_PreTightTimeDict,
          &progsdict_PreTightAngleDict, &progsdict_PreTightDelayDict, &progsdict_AutoRevModeDict,
          &progsdict_AutoRevTimeDict, &progsdict_AutoRevAngleDict, &progsdict_AutoRevDelayDict}},
        {&progs_ProgGui::tab4,
         " OTHER ",
         {&progsdict_DescProgDict, &progsdict_NrScrewsDict, &progsdict_RotationDict, &progsdict_SerialPrintOnOffDict,
          &progsdict_SerialPrintValDict, &progsdict_VNKXOnOffDict, &progsdict_PrgSocketDict, &progsdict_PrgBarCodeDict,
          &progsdict_PressOkDict, &progsdict_PressEscDict, &progsdict_ErrorLevDict, &progsdict_DefixAllowDict,
          &progsdict_CompensationDict}},
    };
    return layout;
}

// Appends the options to "<path> configure" and sends them as one Tk call.
void configure(const std::string& path, std::initializer_list<tk::Word> options) {
    std::vector<tk::Word> words{path, "configure"};
    words.insert(words.end(), options.begin(), options.end());
    tk::call(words);
}

// Re-grids an already gridded widget, changing only its horizontal padding to the Tk list {left
// right}.
void regridPadx(const std::string& path, int left, int right) {
    tk::call({"grid", path, "-padx", tk::list({left, right})});
}

}  // namespace

progs_ProgGui::progs_ProgGui(std::string parentFrame, std::optional<std::string> toplevelWdg,
                             std::string_view imageFolder, progs_Pause pause)
    : topLevel(std::move(toplevelWdg)), pause_(std::move(pause)) {
    tk::MainThread::assertMainThread();
    // Without a pause from the caller, the pause sleeps the calling thread; a caller can pass one
    // that does not block.
    if (!pause_) pause_ = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    // The selector's variable, the record set-up and the 64 programs, once per run.
    progs_InitData(progs_TkVarFactory());
    // The order matters: the styles are set before buildTabs creates the notebook, and the hooks
    // and the rules need progsParamsWdg to be fully filled.
    try {
        buildPanel(parentFrame, imageFolder);
        buildSelector(parentFrame, imageFolder);
        configureStyles();
        buildTabs(imageFolder);
        hooks_ = std::make_unique<progs_ViewHooks>(progsParamsWdg);
        // The fields show the record defaults, which are program 1's values: load it so that
        // program 1 is on screen whatever the table held before.
        progs_Programs.at(0).LoadAllValues(progs_ElementsOf(progsParamsWdg));
        showProgramOnScreen();
        bindRules();
        runRulesFirstTime();
    } catch (...) {
        // Unhooks whatever commands were bound before the failure, so that no widget is left
        // calling into a half-built object, then rethrows.
        disarm();
        throw;
    }
}

progs_ProgGui::~progs_ProgGui() { disarm(); }

// Touches Tk only on the interpreter's owner thread. The pad goes first so that its grab is
// released before the other commands are cleared.
void progs_ProgGui::disarm() noexcept {
    try {
        const tk::Interp* in = tk::Interp::currentOrNull();
        if (in == nullptr || in->ownerThread() != std::this_thread::get_id()) return;
        prgSelPopup.reset();  // an open pad closes; the grab goes back
        ControllerVersionTooltip.reset();
        ruleBindings_.reset();
        hooks_.reset();
        if (progSelNum) {
            // Clears the arrow commands so that a press after destruction runs nothing.
            for (const std::string* b : {&progSelNum->btnDec, &progSelNum->btnInc}) {
                if (!b->empty() && tk::windowExists(*b)) tk::call({*b, "configure", "-command", ""});
            }
            const std::string& e = progSelNum->widget;
            if (!e.empty() && tk::windowExists(e)) {
                // bindRemove takes out only this object's scripts and leaves the element's own
                // focus bindings. Return and KP_Enter were set with a plain bind, so they are
                // emptied outright.
                tk::bindRemove(e, "<FocusIn>", focusInCmd_);
                tk::bindRemove(e, "<FocusOut>", focusOutCmd_);
                tk::call({"bind", e, "<Return>", ""});
                tk::call({"bind", e, "<KP_Enter>", ""});
            }
        }
        if (!btnKeyboard.empty() && tk::windowExists(btnKeyboard)) {
            tk::call({btnKeyboard, "configure", "-command", ""});
        }
    } catch (...) {
        // Dying quietly: at worst a widget keeps a command that no longer exists.
    }
}

// ---- Construction -----------------------------------------------------------------------------

void progs_ProgGui::buildPanel(const std::string& parentFrame, std::string_view imageFolder) {
    // uniqueName keeps two editors in the same parent from clashing; the child frames further down
    // can then use fixed names.
    ScrewdriverFrame = tk::childPath(parentFrame, tk::uniqueName("screwdriverFrame"));
    tk::call({"ttk::labelframe", ScrewdriverFrame, "-text", "CONTROLLER & SCREWDRIVER", "-borderwidth", 2, "-relief",
              "solid", "-padding", "10"});
    tk::call({"grid", ScrewdriverFrame, "-row", 0, "-column", 0, "-pady", tk::list({11, 9}), "-sticky", "nwes"});

    // Puts the caption in row 0 and the value in row 1 of the same column, each with its own left
    // and right padding.
    auto caption = [&](std::unique_ptr<wgui_GuiElement>& e, const guiElementDictPtr& rec, int col, int l, int r) {
        e = std::make_unique<wgui_GuiElement>(ScrewdriverFrame, 0, col, *rec, std::nullopt, imageFolder);
        configure(e->Label, {"-anchor", "center"});
        regridPadx(e->Label, l, r);
    };
    auto value = [&](std::unique_ptr<wgui_GuiElement>& e, const guiElementDictPtr& rec, int col, int l, int r) {
        e = std::make_unique<wgui_GuiElement>(ScrewdriverFrame, 1, col, *rec, std::nullopt, imageFolder);
        // Disabled so the operator cannot type into it; a white disabled background keeps it
        // looking like a normal entry.
        configure(e->widget, {"-state", "disabled", "-disabledbackground", "white"});
        regridPadx(e->widget, l, r);
    };
    caption(ScrewdriverModelLbl, progsdict_ScrewdriverLbl, 0, 20, 40);
    value(ScrewdriverModel, progsdict_ScrewdriverModelDict, 0, 20, 40);
    caption(ScrewdriverSNLbl, progsdict_ScrewdriverSerialLbl, 1, 35, 35);
    value(ScrewdriverSN, progsdict_ScrewdriverSerialDict, 1, 35, 35);
    caption(ControllerVersionLbl, progsdict_ControllerVersionLbl, 2, 30, 20);
    value(ControllerVersion, progsdict_ControllerVersionDict, 2, 30, 20);

    // The firmware-versions tooltip is created with hint.enabled set to false.
    gui::ToolTipOptions hint;
    hint.enabled = false;
    ControllerVersionTooltip =
        std::make_unique<gui::ToolTip>(ControllerVersion->widget, std::string(progs_VersionsText), hint);
}

void progs_ProgGui::buildSelector(const std::string& parentFrame, std::string_view imageFolder) {
    progFrame = tk::childPath(parentFrame, tk::uniqueName("progFrame"));
    tk::call(
        {"ttk::labelframe", progFrame, "-text", "PROGRAMS", "-borderwidth", 2, "-relief", "solid", "-padding", "10"});
    tk::call({"grid", progFrame, "-column", 0, "-row", 2, "-sticky", "s", "-pady", 20});
    progSelFrame = tk::childPath(progFrame, "progSelFrame");
    tk::call({"ttk::frame", progSelFrame});

    progSelLbl =
        std::make_unique<wgui_GuiElement>(progSelFrame, 0, 0, *progsdict_chooseProgLbl, std::nullopt, imageFolder);
    configure(progSelLbl->Label, {"-anchor", "center"});
    // Must come before the element is built. It puts the shared current-program variable into the
    // selector's record, so the entry shows and edits that variable.
    progsdict_selectProgDict->updateVar = progs_CurrentProgramUpdVar;
    progSelNum =
        std::make_unique<wgui_GuiElement>(progSelFrame, 1, 0, *progsdict_selectProgDict, topLevel, imageFolder);

    // Each tk::Command wraps a lambda that captures this; disarm clears the widget commands that
    // call these.
    keyboardCmd_ = tk::Command([this] { openProgSelNumpad(); }, "progSelNumpad");
    btnKeyboard = tk::childPath(progSelFrame, "btnKeyboard");
    // The button reuses the keyboard image that the selector element loaded.
    tk::call({"button", btnKeyboard, "-bg", gui::tarvioBlue, "-fg", gui::tarvioWhite, "-height", 19, "-image",
              progSelNum->keyboardImg->name(), "-command", keyboardCmd_.callback()});
    tk::call({"grid", btnKeyboard, "-row", 2, "-column", 0, "-sticky", "nwes"});

    // The arrows step, save and load in one command (first mouse button over the arrow, or the
    // keyboard), so a refused text also stops the step.
    decCmd_ = tk::Command([this] { SaveNextAndLoadPrev(); }, "progSelPrev");
    incCmd_ = tk::Command([this] { SavePrevAndLoadNext(); }, "progSelNext");
    configure(progSelNum->btnDec, {"-command", decCmd_.callback()});
    configure(progSelNum->btnInc, {"-command", incCmd_.callback()});
    // Entering the selector saves the program on screen, so a Return typed afterwards can load
    // another program without losing edits.
    focusInCmd_ = tk::Command([this] { GetCurrentProg(); }, "progSelFocusIn");
    tk::bindAdd(progSelNum->widget, "<FocusIn>", focusInCmd_);
    // Return and keypad Enter load the typed program in place of the element's evaluation.
    returnCmd_ = tk::Command([this] { LoadNewProg(); }, "progSelReturn");
    // A plain bind replaces the element's own Return script. FocusIn and FocusOut use bindAdd,
    // which appends.
    tk::call({"bind", progSelNum->widget, "<Return>", returnCmd_.callback()});
    tk::call({"bind", progSelNum->widget, "<KP_Enter>", returnCmd_.callback()});
    // After the element's own evaluation on leaving the entry.
    focusOutCmd_ = tk::Command([this] { selectorFocusOut(); }, "progSelFocusOut");
    tk::bindAdd(progSelNum->widget, "<FocusOut>", focusOutCmd_);

    tk::call({"grid", progSelFrame, "-column", 0, "-row", 0, "-sticky", "nw", "-pady", 20, "-padx", tk::list({5, 20})});
}

// These styles apply to the whole application, not only to this editor.
void progs_ProgGui::configureStyles() {
    // Application-wide: every notebook, tab and ttk frame from here on.
    tk::call({"ttk::style", "configure", "TNotebook", "-borderwidth", 0, "-bordercolor", gui::tarvioBlue, "-background",
              gui::tarvioCommonBg, "-relief", "flat"});
    tk::call({"ttk::style", "configure", "TNotebook.Tab", "-foreground", gui::tarvioBlue, "-background",
              gui::tarvioCommonBg, "-relief", "flat", "-font", "Calibri 11"});
    tk::call({"ttk::style", "configure", "TFrame", "-relief", "flat", "-bd", 0, "-background", gui::tarvioCommonBg});
    tk::call({"ttk::style", "map", "TNotebook.Tab", "-background",
              tk::list({"selected", gui::tarvioWhite, "active", gui::tarvioWhite})});
    tk::call({"ttk::style", "map", "TNotebook.Tab", "-foreground",
              tk::list({"selected", gui::tarvioRed, "active", gui::tarvioBlue})});
}

void progs_ProgGui::buildTabs(std::string_view imageFolder) {
    progParamFrame = tk::childPath(progFrame, "progParamFrame");
    tk::call({"frame", progParamFrame});
    tk::call({"grid", progParamFrame, "-column", 1, "-row", 0});
    tabPanel = tk::childPath(progParamFrame, "tabPanel");
    tk::call({"ttk::notebook", tabPanel, "-style", "TNotebook"});
    tk::call({"grid", tabPanel, "-column", 0, "-row", 0, "-columnspan", 5, "-sticky", "nwes"});

    // Sized to all 55 records, with nullptr meaning "no field yet". The check after the loop
    // throws if the layout leaves a record out; without CompensationDict, for example, it would
    // throw "parameter 47 has no field".
    progsParamsWdg.assign(progsdict_Dictionaries.size(), nullptr);
    for (const TabLayout& t : tabLayout()) {
        std::string& tab = this->*t.tab;
        tab = tk::childPath(tabPanel, tk::uniqueName("tab"));
        tk::call({"ttk::frame", tab});
        tk::call({tabPanel, "add", tab, "-text", t.title});
        long long row = 0;
        for (const guiElementDictPtr* rec : t.records) {
            // Rows count from 0 in each tab, in the order of the layout table.
            fields_.push_back(std::make_unique<wgui_GuiElement>(tab, row++, 0, **rec, topLevel, imageFolder));
            // The field goes into the slot given by the record's index key, which the set-up in
            // progs_InitData assigns.
            const auto at = static_cast<std::size_t>(gui::requireKey((*rec)->index, "index"));
            progsParamsWdg.at(at) = fields_.back().get();
        }
    }
    for (std::size_t k = 0; k < progsParamsWdg.size(); ++k) {
        if (progsParamsWdg[k] == nullptr) throw std::logic_error("parameter " + std::to_string(k) + " has no field");
    }
    fitLabels();
}

void progs_ProgGui::fitLabels() {
    // A caption longer than the records' label width ("Auto-Reverse Post-Tightening", or a torque
    // caption in a longer unit) would be cut: the captions take their natural width, and the
    // caption column of every tab keeps at least the width the records ask for.
    for (const TabLayout& t : tabLayout()) {
        const std::string& tab = this->*t.tab;
        long long minWidth = 0;
        for (const guiElementDictPtr* rec : t.records) {
            const wgui_GuiElement* f = progsParamsWdg.at(static_cast<std::size_t>(*(*rec)->index));
            // The requested width is read while the label still has the records' fixed width. Only
            // after that does -width 0 let the caption shrink or grow to its text.
            minWidth = std::max(minWidth, tk::callInt({"winfo", "reqwidth", f->Label}));
            configure(f->Label, {"-width", 0});
        }
        tk::call({"grid", "columnconfigure", tab, 0, "-minsize", minWidth});
    }
}

// ---- Rules --------------------------------------------------------------------------------------

void progs_ProgGui::bindRules() {
    // The rules get a getter that returns the program on screen, evaluated each time they ask for
    // it.
    ruleBindings_ = progs_BindRules(progsParamsWdg, {[] { return std::optional<int>(progs_ProgramOnScreen()); }, {}});
}

void progs_ProgGui::runRulesFirstTime() { progs_RunFirstRules(progsParamsWdg); }

void progs_ProgGui::runLoadRules(int number) {
    // The torque limit index is an atomic and is read once for each run of the load rules.
    progs_RunLoadRules(progsParamsWdg, progs_TorqueLimitInd.load(), number);
}

// ---- Navigation ---------------------------------------------------------------------------------

int progs_ProgGui::programSelected() const { return progs_ProgramOnScreen(); }

// Waits for progs_NavigationPause through the pause given at construction.
void progs_ProgGui::pause() { pause_(progs_NavigationPause); }

void progs_ProgGui::showProgramOnScreen() {
    // Writes the program on screen into the selector's variable, replacing any number typed there.
    progs_CurrentProgramUpdVar->setNumber(static_cast<long long>(progs_ProgramOnScreen()));
}

void progs_ProgGui::saveOnScreen() { progs_SaveProgramOnScreen(progs_ElementsOf(progsParamsWdg)); }

void progs_ProgGui::load(int number) {
    // Program numbers start at 1, so program 1 is element 0. at() throws for a number outside the
    // table.
    progs_Programs.at(static_cast<std::size_t>(number - 1)).LoadAllValues(progs_ElementsOf(progsParamsWdg));
}

bool progs_ProgGui::SaveCurrent() {
    tk::MainThread::assertMainThread();
    // An empty optional means the selector's text is not a valid program number.
    const auto n = progs_CurrentProgramNumber();
    if (!n) {
        tk::dialogs().error(gui::kErrorTitle, progs_SaveCurrentFailedText);
        return false;
    }
    try {
        saveOnScreen();
    } catch (const progs_SaveError& e) {
        tk::dialogs().error(gui::kErrorTitle, progs_SaveFailedText(e));
        return false;
    }
    // Rewrites the selector only when it shows a different number from the program on screen.
    if (*n != progs_ProgramOnScreen()) showProgramOnScreen();
    return true;
}

void progs_ProgGui::SaveNextAndLoadPrev() { step(-1); }

void progs_ProgGui::SavePrevAndLoadNext() { step(+1); }

// Here a progs_SaveError from the save is not caught as it is in SaveCurrent. The target is
// clamped to 1..progs_ProgramsNum: with 64 in the selector and +1 the target stays 64, and if 64
// is already on screen nothing is loaded; with 5 typed while 3 is on screen, -1 loads 4.
void progs_ProgGui::step(int delta) {
    tk::MainThread::assertMainThread();
    const auto n = progs_CurrentProgramNumber();
    if (!n) {
        showProgramOnScreen();
        tk::dialogs().error(progs_InvalidProgramTitle, progs_InvalidProgramText);
        return;
    }
    saveOnScreen();
    pause();
    const int target = std::clamp(*n + delta, 1, progs_ProgramsNum);
    if (target != progs_ProgramOnScreen()) {
        load(target);
        pause();
        runLoadRules(target);
    }
    showProgramOnScreen();
    // Focus goes to the arrow that was used, so a keyboard user can keep stepping with it.
    tk::call({"focus", delta < 0 ? progSelNum->btnDec : progSelNum->btnInc});
}

void progs_ProgGui::GetCurrentProg() {
    tk::MainThread::assertMainThread();
    saveOnScreen();
}

void progs_ProgGui::LoadNewProg() {
    tk::MainThread::assertMainThread();
    const auto n = progs_CurrentProgramNumber();
    if (!n) {
        showProgramOnScreen();
        tk::dialogs().error(progs_InvalidProgramTitle, progs_InvalidProgramText);
        return;
    }
    // The focus-in save normally came first; an edit made since (an on-screen keyboard leaves
    // the focus in the selector) must not be lost either.
    saveOnScreen();
    // Loads even when the number equals the program on screen; unlike step, this path has no
    // pauses.
    load(*n);
    runLoadRules(*n);
    showProgramOnScreen();
    // Moves focus out of the entry, onto the selector's caption.
    tk::call({"focus", progSelLbl->Label});
}

void progs_ProgGui::selectorFocusOut() {
    // The pad edits the selector's text while the focus is elsewhere.
    if (prgSelPopup && prgSelPopup->exists()) return;
    // An empty optional never equals the program on screen, so invalid text is always replaced by
    // the program on screen.
    if (progs_CurrentProgramNumber() != progs_ProgramOnScreen()) showProgramOnScreen();
}

void progs_ProgGui::openProgSelNumpad() {
    tk::MainThread::assertMainThread();
    // Any earlier pad is closed before a new one opens under the same name.
    prgSelPopup.reset();
    prgSelPopup = std::make_unique<tk::Popup>(".", "prgSelPopup");
    prgSelPopup->onClose([this] { closeProgSelNumpad(); });
    try {
        // The pad edits progs_CurrentProgramUpdVar directly, as integer input.
        prgSelKeyboard = std::make_unique<keyboard_KeyBoard>(prgSelPopup->path(), keyboard_NUMPAD, "Int",
                                                             progs_CurrentProgramUpdVar);
    } catch (...) {
        prgSelPopup.reset();  // a pad without keys would hold the grab for good
        throw;
    }
    prgSelPopup->setTitle(progs_SelectProgramTitle);
    // Saves the on-screen edits first, then keeps the selector's value so that closing the pad can
    // put it back.
    GetCurrentProg();
    prgSelOnKeyboardpOpen = progs_CurrentProgramUpdVar->get();
    // The keys' commands: the first mouse button released over the key, or the keyboard.
    padOkCmd_ = tk::Command([this] { loadAfterNumpadSel(); }, "progSelPadOk");
    padEscCmd_ = tk::Command([this] { closeProgSelNumpad(); }, "progSelPadEsc");
    // A pad without an OK or Esc key returns null here, and that key keeps its own command.
    if (keyboard_Key* ok = prgSelKeyboard->okKey()) ok->setCommand(padOkCmd_.callback());
    if (keyboard_Key* esc = prgSelKeyboard->escKey()) esc->setCommand(padEscCmd_.callback());
    if (topLevel) {
        // Offsets the pad by a third of the toplevel's size: a 900x600 window places it at 300,
        // 200.
        const long long w3 = tk::callInt({"winfo", "width", *topLevel}) / 3;
        const long long h3 = tk::callInt({"winfo", "height", *topLevel}) / 3;
        prgSelPopup->placeRelativeTo(*topLevel, static_cast<int>(w3), static_cast<int>(h3));
    }
}

void progs_ProgGui::closeProgSelNumpad() {
    tk::MainThread::assertMainThread();
    if (prgSelPopup) prgSelPopup->close();
    // Closing puts back the number the selector held when the pad opened, so a number typed on the
    // pad and then closed with Esc is dropped.
    progs_CurrentProgramUpdVar->set(prgSelOnKeyboardpOpen);
}

void progs_ProgGui::loadAfterNumpadSel() {
    tk::MainThread::assertMainThread();
    try {
        // The pad is closed whether the load succeeds or throws.
        LoadNewProg();
    } catch (...) {
        if (prgSelPopup) prgSelPopup->close();  // never leave the grab behind
        throw;
    }
    if (prgSelPopup) prgSelPopup->close();
}
