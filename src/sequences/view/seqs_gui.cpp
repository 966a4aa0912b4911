/*
 * Builds the sequence editor in Tk and moves data between its fields and the seqs_Sequences table.
 * The constructor first completes the shared records with Tk variables. It then builds the left
 * column (chooser, bar code, keyboard button), one step element per seqs_StepsNum, and the Save
 * and Close buttons, and finally shows the chosen sequence. Storing and showing work one step at a
 * time: storeStep reads a step's fields into a sequence and showStep writes a sequence into them.
 * switchBy, saveLast and loadNewSeq combine the two after evaluateFocusedField has checked the
 * field being typed in. disarm takes the object's Tk commands back off its widgets, both when the
 * constructor fails and in the destructor.
 */
#include "sequences/view/seqs_gui.h"

#include "gui/keyboard_layout.h"
#include "gui/palette.h"
#include "gui/view/tk_value_var.h"
#include "sequences/seqsdict.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"

#include <thread>

namespace {

constexpr const char* kTitle = "SEQUENCE SETTINGS";
constexpr const char* kBarcodeTitle = "Enter Barcode";
constexpr const char* kButtonFont = "Calibri 12";
// Steps 0..7 go in the left step column, step 8 onward in the right.
constexpr std::size_t kStepsPerColumn = 8;

// Skips an empty path, so an element part that was never created can be passed unchecked;
// otherwise runs "path configure options...".
void configure(const std::string& path, std::initializer_list<tk::Word> options) {
    if (path.empty()) return;
    std::vector<tk::Word> words{path, "configure"};
    words.insert(words.end(), options.begin(), options.end());
    tk::call(words);
}

// True only when the element's record asked for a keyboard and the element actually made the
// button.
bool hasKeyboard(const wgui_GuiElement& e) { return e.withKeyboard.has_value() && !e.btnKeyboard.empty(); }

// A zero or negative multiplier on the element falls back to seqs_TIME_MULTIPLIER, so times are
// never scaled by zero.
double multiplierOf(const wgui_GuiElement& e) {
    const double m = gui::toDouble(e.multiplier);
    return m > 0 ? m : seqs_TIME_MULTIPLIER;
}

// The whole step opened (state and relief), the time field then set by its mode.
void openStepLook(seqs_SeqsElementGui& el) {
    configure(el.prgWdg->widget, {"-state", "normal", "-relief", "raised"});
    configure(el.prgWdg->Label, {"-relief", "raised"});
    if (hasKeyboard(*el.prgWdg)) configure(el.prgWdg->btnKeyboard, {"-state", "normal"});
    configure(el.trWdg->widget, {"-state", "normal", "-relief", "raised"});
    configure(el.trWdg->Label, {"-relief", "raised"});
    configure(el.trWdg->btnDec, {"-state", "normal", "-relief", "raised"});
    configure(el.trWdg->btnInc, {"-state", "normal", "-relief", "raised"});
    el.check_Mode();
}

// The whole step locked (state and relief).
void lockStepLook(seqs_SeqsElementGui& el) {
    configure(el.prgWdg->widget, {"-state", "disabled", "-relief", "solid"});
    configure(el.prgWdg->Label, {"-relief", "solid"});
    if (hasKeyboard(*el.prgWdg)) configure(el.prgWdg->btnKeyboard, {"-state", "disabled"});
    configure(el.trWdg->widget, {"-state", "disabled", "-relief", "solid"});
    configure(el.trWdg->Label, {"-relief", "solid"});
    configure(el.trWdg->btnDec, {"-state", "disabled", "-relief", "solid"});
    configure(el.trWdg->btnInc, {"-state", "disabled", "-relief", "solid"});
    configure(el.timeWdg->widget, {"-state", "disabled", "-relief", "solid"});
    if (hasKeyboard(*el.timeWdg)) configure(el.timeWdg->btnKeyboard, {"-state", "disabled"});
}

}  // namespace

seqs_SeqsGui::seqs_SeqsGui(std::string parentFrame, std::optional<std::string> toplevelWdg,
                           std::string_view imageFolder)
    : topLevel(std::move(toplevelWdg)) {
    tk::MainThread::assertMainThread();
    // Each editor run gives the records new Tk variables; the chooser's variable is kept here for
    // currentSeqIndex.
    seqsdict_InitModule([] { return gui::makeTkVar(); });
    seqs_CurrSeqsUpdVar = seqsdict_CurrentSeqsDict->updateVar;

    try {
        seqsFrame = tk::childPath(parentFrame, tk::uniqueName("seqsFrame"));
        tk::call(
            {"ttk::labelframe", seqsFrame, "-text", kTitle, "-borderwidth", 2, "-relief", "solid", "-padding", "10"});
        tk::call({"grid", seqsFrame, "-column", 0, "-row", 0, "-padx", 10, "-pady", 5});
        buildLeft(imageFolder);
        buildSteps(imageFolder);
        buildButtons();
        // buildSteps filled the fields from sequence 0; this shows the sequence the chooser names.
        loadNewSeq();
    } catch (...) {
        // Commands already attached must come off before the members are destroyed, otherwise a
        // widget could call into a dead object.
        disarm();
        throw;
    }
}

seqs_SeqsGui::~seqs_SeqsGui() { disarm(); }

void seqs_SeqsGui::disarm() noexcept {
    try {
        const tk::Interp* in = tk::Interp::currentOrNull();
        // Tk is touched only on the interpreter's owner thread; with no interpreter, or on another
        // thread, nothing is unhooked.
        if (in == nullptr || in->ownerThread() != std::this_thread::get_id()) return;
        barcodeEntryPopup.reset();  // closes an open pop-up; the grab goes back
        for (const auto& path : doubleClickBound_) {
            if (tk::windowExists(path)) tk::bindRemove(path, "<Double-Button>", doubleClickCmd_);
        }
        if (!btnSave.empty() && tk::windowExists(btnSave)) {
            tk::bindRemove(btnSave, "<FocusOut>", saveFocusOutCmd_);
            tk::call({btnSave, "configure", "-command", ""});
        }
        // The keyboard button shows an image this object keeps: take both off the button.
        if (!btnKeyboard.empty() && tk::windowExists(btnKeyboard)) {
            tk::call({btnKeyboard, "configure", "-command", "", "-image", ""});
        }
        if (chooseSeqSel) {
            for (const std::string* b : {&chooseSeqSel->btnDec, &chooseSeqSel->btnInc}) {
                if (!b->empty() && tk::windowExists(*b)) tk::call({*b, "configure", "-command", ""});
            }
        }
    } catch (...) {
        // Dying quietly: at worst a widget keeps a command that no longer exists.
    }
    // Cleared outside the try, so the list is emptied whatever happened above and a second call
    // has nothing left to unbind.
    doubleClickBound_.clear();
}

void seqs_SeqsGui::buildLeft(std::string_view imageFolder) {
    leftFrame = tk::childPath(seqsFrame, "leftFrame");
    tk::call({"frame", leftFrame, "-background", gui::tarvioCommonBg});
    tk::call({"grid", leftFrame, "-column", 0, "-row", 0, "-padx", 15, "-pady", 6, "-sticky", "nw"});
    leftSubFrame = tk::childPath(leftFrame, "leftSubFrame");
    tk::call({"frame", leftSubFrame, "-background", gui::tarvioCommonBg});
    tk::call({"grid", leftSubFrame, "-column", 0, "-row", 0, "-sticky", "nwse"});

    chooseSeqLbl =
        std::make_unique<wgui_GuiElement>(leftSubFrame, 0, 0, *seqsdict_ChooseSeqDict, std::nullopt, imageFolder);
    configure(chooseSeqLbl->Label, {"-anchor", "center"});
    chooseSeqSel =
        std::make_unique<wgui_GuiElement>(leftSubFrame, 1, 0, *seqsdict_CurrentSeqsDict, topLevel, imageFolder);
    barCodeLbl =
        std::make_unique<wgui_GuiElement>(leftSubFrame, 2, 0, *seqsdict_BarcodeSeqDict, std::nullopt, imageFolder);
    configure(barCodeLbl->Label, {"-anchor", "center"});
    // The extra top padding of 24 separates the bar-code block from the chooser.
    tk::call({"grid", barCodeLbl->Label, "-pady", tk::list({24, 1})});
    barcodeEntry =
        std::make_unique<wgui_GuiElement>(leftSubFrame, 3, 0, *seqsdict_BarcodeEntryDict, topLevel, imageFolder);

    // Holding the image here keeps it alive as long as the button shows it; disarm takes it off
    // the button first.
    keyboardImg_ = barcodeEntry->keyboardImg;
    keyboardCmd_ = tk::Command([this] { openBarcodePopup(); }, "seqBarcodeKeyboard");
    btnKeyboard = tk::childPath(leftSubFrame, "btnKeyboard");
    tk::call({"button", btnKeyboard, "-background", gui::tarvioBlue, "-foreground", gui::tarvioWhite, "-height", 19,
              "-image", keyboardImg_->name(), "-command", keyboardCmd_.callback()});
    tk::call({"grid", btnKeyboard, "-row", 4, "-column", 0, "-pady", 1, "-sticky", "we"});

    // The chooser moves, stores and shows in one command: the letter on screen always names
    // the sequence in the fields.
    prevCmd_ = tk::Command(
        [this] {
            // switchBy must run before the selector moves: it reads the letter still shown as the
            // sequence to store into, and computes the neighbour itself. The selector callback
            // then moves the letter to match what the fields now show.
            if (!currentSeqIndex()) return;
            saveCurrLoadPrev();
            chooseSeqSel->btnDecCb();
        },
        "seqChooserPrev");
    nextCmd_ = tk::Command(
        [this] {
            if (!currentSeqIndex()) return;
            saveCurrLoadNext();
            chooseSeqSel->btnIncCb();
        },
        "seqChooserNext");
    configure(chooseSeqSel->btnDec, {"-command", prevCmd_.callback()});
    configure(chooseSeqSel->btnInc, {"-command", nextCmd_.callback()});
}

void seqs_SeqsGui::buildSteps(std::string_view imageFolder) {
    rightFrame = tk::childPath(seqsFrame, "rightFrame");
    tk::call({"frame", rightFrame, "-background", gui::tarvioCommonBg});
    tk::call({"grid", rightFrame, "-column", 1, "-row", 0, "-padx", 10});
    rightFrameL = tk::childPath(rightFrame, "rightFrameL");
    tk::call({"frame", rightFrameL, "-background", gui::tarvioCommonBg});
    tk::call({"grid", rightFrameL, "-column", 0, "-row", 0, "-padx", 5, "-ipadx", 10});
    rightFrameR = tk::childPath(rightFrame, "rightFrameR");
    tk::call({"frame", rightFrameR, "-background", gui::tarvioCommonBg});
    tk::call({"grid", rightFrameR, "-column", 1, "-row", 0});

    // Tk passes %W, the clicked widget's path, as the first argument.
    doubleClickCmd_ = tk::Command(
        [this](const tk::Args& a) {
            if (!a.empty()) manageFollowing(a[0]);
        },
        "seqStepDoubleClick");

    // The fields start with sequence 0's values until loadNewSeq shows the chosen one.
    const seqs_SingleSequence& first = seqs_Sequences[0];
    for (std::size_t k = 0; k < static_cast<std::size_t>(seqs_StepsNum); ++k) {
        const std::string& column = k < kStepsPerColumn ? rightFrameL : rightFrameR;
        // Two grid rows per step; e.g. k = 9 goes to the right column at row (9 % 8) * 2 = 2.
        const long long row = static_cast<long long>(k % kStepsPerColumn) * 2;
        const std::string container = tk::childPath(column, tk::uniqueName("container"));
        tk::call({"frame", container, "-borderwidth", 0, "-relief", "flat", "-background", gui::tarvioCommonBg});
        tk::call({"grid", container, "-column", 0, "-row", row, "-pady", 7, "-sticky", "wens"});

        seqsGuiElements.push_back(std::make_unique<seqs_SeqsElementGui>(
            container, 0, 0, *seqsdict_PrgDictionaries[k], *seqsdict_TrDictionaries[k], *seqsdict_TimeDictionaries[k],
            topLevel, imageFolder));
        seqs_SeqsElementGui& el = *seqsGuiElements.back();
        // bindAdd keeps the widget's other bindings; the path is remembered so disarm removes
        // exactly this binding.
        tk::bindAdd(el.prgWdg->widget, "<Double-Button>", doubleClickCmd_, {"%W"});
        doubleClickBound_.push_back(el.prgWdg->widget);

        el.enable = first.enable[k];
        el.prgWdg->updateVar->set(seqs_ProgramText(first.prgSeqs[k]));
        el.trWdg->updateVar->set(seqs_ModeText(first.prgSeqsLinks[k]));
        el.timeWdg->updateVar->set(seqs_TimeText(first.prgSeqsLinkTime[k], multiplierOf(*el.timeWdg)));
        if (el.enable) {
            openStepLook(el);
        } else {
            lockStepLook(el);
        }
    }
}

void seqs_SeqsGui::buildButtons() {
    btnsFrame = tk::childPath(rightFrame, "btnsFrame");
    tk::call({"frame", btnsFrame, "-background", gui::tarvioCommonBg});
    tk::call({"grid", btnsFrame, "-column", 1, "-row", 1, "-pady", 15});
    btnsFrameL = tk::childPath(btnsFrame, "btnsFrameL");
    tk::call({"frame", btnsFrameL, "-width", 100, "-background", gui::tarvioCommonBg});
    tk::call({"grid", btnsFrameL, "-column", 0, "-row", 0});
    btnsFrameR = tk::childPath(btnsFrame, "btnsFrameR");
    tk::call({"frame", btnsFrameR, "-background", gui::tarvioCommonBg});
    tk::call({"grid", btnsFrameR, "-column", 1, "-row", 0});

    // saveLast greys the button and focuses it; leaving it fires FocusOut, which turns it blue
    // again.
    saveCmd_ = tk::Command([this] { saveLast(); }, "seqSave");
    saveFocusOutCmd_ = tk::Command([this] { toggleBtnSaveColor(); }, "seqSaveFocusOut");
    btnSave = tk::childPath(btnsFrameR, "btnSave");
    tk::call({"button", btnSave, "-background", gui::tarvioBlue, "-foreground", gui::tarvioWhite, "-font", kButtonFont,
              "-width", 9, "-text", "Save", "-command", saveCmd_.callback()});
    tk::call({"grid", btnSave, "-column", 0, "-row", 0, "-padx", 7});
    tk::bindAdd(btnSave, "<FocusOut>", saveFocusOutCmd_);

    btnClose = tk::childPath(btnsFrameR, "btnClose");
    tk::call({"button", btnClose, "-background", gui::tarvioBlue, "-foreground", gui::tarvioWhite, "-font", kButtonFont,
              "-width", 9, "-text", "Close"});
    tk::call({"grid", btnClose, "-column", 1, "-row", 0});
}

// ---- Steps on and off ---------------------------------------------------------------------

void seqs_SeqsGui::manageFollowing(const std::string& widget) {
    // Keeps the enabled steps a run starting at step 1. Double-clicking a closed step opens it
    // only when the step before is open; double-clicking an open step closes it and every later
    // step. Example: with indices 0..4 open, a double-click on index 2 closes 2..15 with program 0
    // and time 0.3. A double-click on index 6 while index 5 is closed does nothing.
    tk::MainThread::assertMainThread();
    // Starting at 1 means the first step is never opened or closed by a double-click.
    for (std::size_t i = 1; i < seqsGuiElements.size(); ++i) {
        seqs_SeqsElementGui& el = *seqsGuiElements[i];
        if (el.prgWdg->widget != widget) continue;
        if (!el.enable) {
            if (!seqsGuiElements[i - 1]->enable) return;
            el.enable = true;
            // A newly opened step starts at program 1 and time 0.3, inside the fields' limits.
            el.prgWdg->updateVar->setNumber(1LL);
            configure(el.prgWdg->Label, {"-relief", "raised"});
            configure(el.prgWdg->widget, {"-state", "normal", "-relief", "raised"});
            if (hasKeyboard(*el.prgWdg)) configure(el.prgWdg->btnKeyboard, {"-state", "normal"});
            configure(el.trWdg->widget, {"-state", "normal", "-relief", "raised"});
            configure(el.trWdg->Label, {"-relief", "raised"});
            configure(el.timeWdg->widget, {"-state", "normal", "-relief", "raised"});
            el.timeWdg->updateVar->setNumber(0.3);
            configure(el.trWdg->btnDec, {"-state", "normal", "-relief", "raised"});
            configure(el.trWdg->btnInc, {"-state", "normal", "-relief", "raised"});
            // Sets the time field's state from the mode the step still holds.
            el.check_Mode();
            return;
        }
        for (std::size_t j = i; j < seqsGuiElements.size(); ++j) {
            seqs_SeqsElementGui& off = *seqsGuiElements[j];
            off.enable = false;
            off.prgWdg->updateVar->setNumber(0LL);
            configure(off.prgWdg->Label, {"-relief", "solid"});
            configure(off.prgWdg->widget, {"-relief", "solid", "-state", "disabled"});
            if (hasKeyboard(*off.prgWdg)) configure(off.prgWdg->btnKeyboard, {"-state", "disabled"});
            configure(off.trWdg->widget, {"-state", "disabled", "-relief", "solid"});
            configure(off.trWdg->Label, {"-relief", "solid"});
            configure(off.trWdg->btnDec, {"-state", "disabled", "-relief", "solid"});
            configure(off.trWdg->btnInc, {"-state", "disabled", "-relief", "solid"});
            configure(off.timeWdg->widget, {"-state", "disabled", "-relief", "solid"});
            off.timeWdg->updateVar->setNumber(0.3);
            if (hasKeyboard(*off.timeWdg)) configure(off.timeWdg->btnKeyboard, {"-state", "disabled"});
        }
        return;
    }
}

// Restores the colour that saveLast greyed.
void seqs_SeqsGui::toggleBtnSaveColor() { configure(btnSave, {"-background", gui::tarvioBlue}); }

// ---- Storing and showing ------------------------------------------------------------------

std::optional<int> seqs_SeqsGui::currentSeqIndex() const {
    // Null until the constructor has fetched the chooser's variable.
    if (!seqs_CurrSeqsUpdVar) return std::nullopt;
    return seqsdict_SeqIndexFromLetter(seqs_CurrSeqsUpdVar->get());
}

// Runs the focused field's own check, so text still being typed counts before anything is stored.
// Only the bar-code, program and time fields are checked; the transition selectors are not.
void seqs_SeqsGui::evaluateFocusedField() {
    // Tk answers "focus" with the focused widget's path, or an empty string when no window of the
    // application has focus.
    const std::string focused = tk::callText({"focus"});
    if (focused.empty()) return;
    if (focused == barcodeEntry->widget) {
        barcodeEntry->entryEval();
        return;
    }
    for (const auto& el : seqsGuiElements) {
        for (wgui_GuiElement* f : {el->prgWdg.get(), el->timeWdg.get()}) {
            if (focused == f->widget) {
                f->entryEval();
                return;
            }
        }
    }
}

void seqs_SeqsGui::storeBarcode(seqs_SingleSequence& s) {
    const std::string text = barcodeEntry->updateVar->get();
    // The previous bar code goes in with the text; the field is rewritten only when the stored
    // code's text differs from what was typed.
    s.seqBarCode = seqs_StoreBarcode(text, s.seqBarCode);
    const std::string shown = seqs_BarcodeText(s.seqBarCode);
    if (shown != text) barcodeEntry->updateVar->set(shown);
}

void seqs_SeqsGui::storeStep(std::size_t j, seqs_SingleSequence& s) {
    seqs_SeqsElementGui& el = *seqsGuiElements[j];
    s.enable[j] = el.enable;

    gui::ValueVar& prg = *el.prgWdg->updateVar;
    // An empty program field is stored as program 0 and shows "0".
    if (prg.get().empty()) prg.set("0");
    const std::string prgText = prg.get();
    s.prgSeqs[j] = seqs_StoreProgram(prgText, s.prgSeqs[j]);
    // The field shows what the table holds whenever the text said something else.
    if (prgText != seqs_ProgramText(s.prgSeqs[j]) && seqs_ProgramFromText(prgText) != s.prgSeqs[j]) {
        prg.set(seqs_ProgramText(s.prgSeqs[j]));
    }

    // The same multiplier stores and shows the time, so a stored value comes back as the same
    // text.
    const double mult = multiplierOf(*el.timeWdg);
    gui::ValueVar& time = *el.timeWdg->updateVar;
    const std::string timeText = time.get();
    s.prgSeqsLinkTime[j] = seqs_StoreTime(timeText, s.prgSeqsLinkTime[j], mult);
    // As with the program, the field is rewritten only when its text neither equals the stored
    // time's text nor reads as that time, so another spelling of the same value stays as typed.
    if (timeText != seqs_TimeText(s.prgSeqsLinkTime[j], mult) &&
        seqs_TimeFromText(timeText, mult) != s.prgSeqsLinkTime[j]) {
        time.set(seqs_TimeText(s.prgSeqsLinkTime[j], mult));
    }

    // The mode is stored without rewriting the selector.
    s.prgSeqsLinks[j] = seqs_StoreMode(el.trWdg->updateVar->get(), s.prgSeqsLinks[j]);
}

// Only widget states change here; reliefs stay as openStepLook, lockStepLook or manageFollowing
// last set them.
void seqs_SeqsGui::showStep(std::size_t j, const seqs_SingleSequence& t) {
    seqs_SeqsElementGui& el = *seqsGuiElements[j];
    el.prgWdg->updateVar->set(seqs_ProgramText(t.prgSeqs[j]));
    el.trWdg->updateVar->set(seqs_ModeText(t.prgSeqsLinks[j]));
    el.timeWdg->updateVar->set(seqs_TimeText(t.prgSeqsLinkTime[j], multiplierOf(*el.timeWdg)));
    el.enable = t.enable[j];
    const char* state = el.enable ? "normal" : "disabled";
    configure(el.prgWdg->widget, {"-state", state});
    if (hasKeyboard(*el.prgWdg)) configure(el.prgWdg->btnKeyboard, {"-state", state});
    configure(el.trWdg->widget, {"-state", state});
    configure(el.trWdg->btnDec, {"-state", state});
    configure(el.trWdg->btnInc, {"-state", state});
    // An enabled step's time field follows its mode; a disabled step's time field stays disabled.
    if (el.enable) {
        el.check_Mode();
    } else {
        configure(el.timeWdg->widget, {"-state", "disabled"});
        if (hasKeyboard(*el.timeWdg)) configure(el.timeWdg->btnKeyboard, {"-state", "disabled"});
    }
}

void seqs_SeqsGui::switchBy(int delta) {
    tk::MainThread::assertMainThread();
    const auto i = currentSeqIndex();
    if (!i) return;
    // Example: at "A" (0) with delta -1, to = -1 and nothing is stored or shown; at "B" with +1,
    // to = 2.
    const int to = *i + delta;
    if (to < 0 || to >= seqs_SeqsNum) return;
    // Runs before storing, so text typed in the focused field reaches the table.
    evaluateFocusedField();
    seqs_SingleSequence& from = seqs_Sequences[static_cast<std::size_t>(*i)];
    const seqs_SingleSequence& target = seqs_Sequences[static_cast<std::size_t>(to)];
    // The bar code goes first, then each step: a step is stored from its fields before showStep
    // overwrites them with the target's values.
    storeBarcode(from);
    barcodeEntry->updateVar->set(seqs_BarcodeText(target.seqBarCode));
    for (std::size_t j = 0; j < seqsGuiElements.size(); ++j) {
        storeStep(j, from);
        showStep(j, target);
    }
}

void seqs_SeqsGui::saveCurrLoadPrev() { switchBy(-1); }

void seqs_SeqsGui::saveCurrLoadNext() { switchBy(+1); }

void seqs_SeqsGui::saveLast() {
    tk::MainThread::assertMainThread();
    const auto i = currentSeqIndex();
    if (!i) return;
    evaluateFocusedField();
    seqs_SingleSequence& s = seqs_Sequences[static_cast<std::size_t>(*i)];
    storeBarcode(s);
    for (std::size_t j = 0; j < seqsGuiElements.size(); ++j) storeStep(j, s);
    // Grey marks the save; focusing the button makes the next FocusOut restore blue through
    // toggleBtnSaveColor.
    configure(btnSave, {"-background", gui::tarvioGrey});
    tk::call({"focus", btnSave});
}

void seqs_SeqsGui::loadNewSeq() {
    tk::MainThread::assertMainThread();
    const auto i = currentSeqIndex();
    if (!i) return;
    const seqs_SingleSequence& shown = seqs_Sequences[static_cast<std::size_t>(*i)];
    barcodeEntry->updateVar->set(seqs_BarcodeText(shown.seqBarCode));
    for (std::size_t j = 0; j < seqsGuiElements.size(); ++j) {
        // Writes what the fields hold into sequence seqs_CurrSeqInd before showing the chosen
        // sequence in that step.
        storeStep(j, seqs_Sequences[seqs_CurrSeqInd]);
        showStep(j, shown);
    }
}

// ---- Bar-code pop-up ----------------------------------------------------------------------

void seqs_SeqsGui::openBarcodePopup() {
    tk::MainThread::assertMainThread();
    // Only one pop-up at a time: a click on the keyboard button while one is open does nothing.
    if (barcodeEntryPopup && barcodeEntryPopup->exists()) return;
    // Drops the previous keyboard before a new pop-up is built for its successor.
    barcodeKeyboard.reset();
    barcodeEntryPopup = std::make_unique<tk::Popup>(".", "barcodePopup");
    barcodeEntryPopup->onClose([this] { closeBarCodePopup(); });
    try {
        // The keyboard is given the bar-code entry's own variable, so its keys act on the field's
        // text.
        barcodeKeyboard = std::make_shared<keyboard_KeyBoard>(barcodeEntryPopup->path(), keyboard_QWERTY, "Text",
                                                              barcodeEntry->updateVar);
    } catch (...) {
        // Closes the pop-up before rethrowing, so a failed keyboard build leaves no pop-up behind.
        barcodeEntryPopup->close();  // an empty pop-up would hold the grab for good
        throw;
    }
    barcodeEntryPopup->setTitle(kBarcodeTitle);
    // The close and shift commands are created once and reused by every later pop-up.
    if (!popupCloseCmd_.valid()) {
        popupCloseCmd_ = tk::Command([this] { closeBarCodePopup(); }, "seqBarcodeClose");
        popupShiftCmd_ = tk::Command([this] { barcodeToggleUpperCase(); }, "seqBarcodeShift");
    }
    // OK and Esc both end in closeBarCodePopup, so either key keeps the typed text and runs the
    // field's check.
    if (auto* ok = barcodeKeyboard->okKey()) ok->setCommand(popupCloseCmd_.callback());
    if (auto* esc = barcodeKeyboard->escKey()) esc->setCommand(popupCloseCmd_.callback());
    if (auto* shift = barcodeKeyboard->shiftKey()) shift->setCommand(popupShiftCmd_.callback());
    // Without a top-level window the pop-up keeps its default place.
    if (topLevel) barcodeEntryPopup->placeRelativeTo(*topLevel, 20, 20);
}

void seqs_SeqsGui::closeBarCodePopup() {
    tk::MainThread::assertMainThread();
    // Returns at once when no pop-up is open, so a second close does nothing.
    if (!barcodeEntryPopup || !barcodeEntryPopup->exists()) return;
    barcodeEntryPopup->close();  // the grab goes back to the window that held it
    // The text stays as typed, within the bar code's 16 characters (the field's own check).
    barcodeEntry->entryEval();
}

void seqs_SeqsGui::barcodeToggleUpperCase() {
    // Does nothing when no keyboard has been built.
    if (barcodeKeyboard) barcodeKeyboard->toggleCharKeysCase();
}
