/*
 * Builds and runs the Tk view of one field on top of ElementModel. The constructor writes the
 * default, adds an optional label and then the one widget the record's type asks for, placing each
 * in the parent grid by advancing colPos. Every button and binding calls back into this object
 * through tk::Command members it owns, so disarm() unbinds them and empties the button commands
 * before the object goes away. Evaluation, stepping and change tracking come from the model; the
 * callbacks here check the main thread, route errors to a Tk dialog and move the focus.
 */
#include "gui/view/element.h"

#include "gui/palette.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"

#include <map>
#include <stdexcept>
#include <thread>

namespace {

void assertMain() { tk::MainThread::assertMainThread(); }

// Errors from the model reach the operator as a Tk error box with the model's title and text.
gui::ErrorSink dialogSink() {
    return [](const std::string& title, const std::string& text) { tk::dialogs().error(title, text); };
}

}  // namespace

// Argument order follows the %W %K %T substitution that bindEvaluation attaches; a missing
// argument leaves its field empty.
gui::EvalEvent wgui_GuiElement::eventFrom(const tk::Args& args) {
    gui::EvalEvent e;
    if (!args.empty()) e.widget = args[0];
    if (args.size() > 1) e.keysym = args[1];
    if (args.size() > 2) e.type = args[2];
    return e;
}

wgui_GuiElement::wgui_GuiElement(std::string parent, long long row, long long col, const guiElementDict& rec,
                                 std::optional<std::string> toplevelWdg, std::string_view imageFolder)
    : gui::ElementModel(rec),
      topLevel(std::move(toplevelWdg)),
      parentFrame(std::move(parent)),
      rowPos(row),
      colPos(col) {
    assertMain();
    labelTxtVar = std::make_shared<tk::Var>();
    // The label shows labelTxtVar rather than a fixed text, so the caption can be changed later
    // through the variable.
    labelTxtVar->set(labelTxt);
    // Loaded before any widget exists, since the arrow, enter and keyboard buttons refer to these
    // images by name.
    prevArrow = tk::Image::shared(gui::kPrevArrowFile, imageFolder);
    nextArrow = tk::Image::shared(gui::kNextArrowFile, imageFolder);
    enterImg = tk::Image::shared(gui::kEnterImgFile, imageFolder);
    keyboardImg = tk::Image::shared(gui::kKeyboardImgFile, imageFolder);

    // Runs before any widget is built, so widgets tied to the variable through -textvariable start
    // from what it wrote.
    if (!onlyLabel) writeDefault();

    // A constructor that throws never runs the destructor, so the catch below must disarm whatever
    // the builders already bound to this object.
    try {
        if (withLabel || onlyLabel) buildLabel();
        // A label-only field, or a record with no widget type, stops after the label.
        if (onlyLabel || !widgetType) return;
        switch (*widgetType) {
            case gui::WidgetType::Entry: buildEntry(rec); break;
            case gui::WidgetType::SelectH: buildSelectH(rec); break;
            case gui::WidgetType::DropDown: buildDropDown(); break;
            case gui::WidgetType::Text: buildText(); break;
            case gui::WidgetType::Fixed: buildFixed(); break;
            case gui::WidgetType::Button: buildButton(); break;
            case gui::WidgetType::Unknown: break;  // the label alone
        }
    } catch (...) {
        // What was built stays in the parent frame; nothing in it may call into this object.
        disarm();
        throw;
    }
}

wgui_GuiElement::~wgui_GuiElement() { disarm(); }

void wgui_GuiElement::disarm() noexcept {
    try {
        const tk::Interp* in = tk::Interp::currentOrNull();
        // Tk is only called from the interpreter's own thread; on any other thread, or with no
        // interpreter, just the lists are cleared.
        if (in == nullptr || in->ownerThread() != std::this_thread::get_id()) return;
        for (const auto& [path, event] : evalBindings_) {
            // A destroyed window has already lost its bindings, so only windows that still exist
            // are unbound.
            if (tk::windowExists(path)) tk::bindRemove(path, event, evalOnEventCmd_);
        }
        for (const auto& path : enterBindings_) {
            if (tk::windowExists(path)) tk::bindRemove(path, "<Enter>", currValCmd_);
        }
        bool buttonsLeft = false;
        for (const std::string* button : {&btnDec, &btnInc, &btnKeyboard, &btnEnter}) {
            if (!button->empty() && tk::windowExists(*button)) {
                // An empty -command makes a later press of a surviving button do nothing instead
                // of calling into this object.
                tk::call({*button, "configure", "-command", ""});
                buttonsLeft = true;
            }
        }
        // Tk fails on any later configure of a widget whose image was deleted (a press sets
        // the relief): the images stay loaded while such buttons may exist.
        if (buttonsLeft) {
            // The map is never freed, so the images it holds stay loaded for the rest of the
            // program; emplace keeps only the first image under each name.
            static auto* kept = new std::map<std::string, std::shared_ptr<tk::Image>>;
            for (const auto& image : {prevArrow, nextArrow, enterImg, keyboardImg}) {
                if (image) kept->emplace(image->name(), image);
            }
        }
    } catch (...) {
        // A dying element must not throw; the widgets are at worst left with dead commands.
    }
    // Cleared after the try, so the lists end up empty even when a Tk call failed.
    evalBindings_.clear();
    enterBindings_.clear();
}

std::string wgui_GuiElement::textVariable() const {
    // Every widget that shows the value is tied to it by Tk variable name, so a value held without
    // Tk cannot be shown.
    std::string name = updateVar->tkName();
    if (name.empty()) {
        throw std::invalid_argument("field '" + wdgName + "': its value variable is not a Tk variable");
    }
    return name;
}

void wgui_GuiElement::gridWidget(const std::string& path, bool sticky) {
    // Places the widget at the current rowPos and colPos with the record's spans and padding;
    // sticky nsew makes it fill its cell.
    std::vector<tk::Word> words{"grid", path,          "-row",     rowPos,     "-column",
                                colPos, "-columnspan", colSpanWdg, "-rowspan", rowSpanWdg};
    if (sticky) {
        words.emplace_back("-sticky");
        words.emplace_back("nsew");
    }
    words.insert(words.end(), {"-padx", padXWdg, "-pady", padYWdg});
    tk::call(words);
}

void wgui_GuiElement::buildLabel() {
    Label = tk::childPath(parentFrame, tk::uniqueName("label"));
    tk::call({"label", Label, "-font", fontLabel, "-width", labelWidth, "-background", bgLabel, "-foreground", fgLabel,
              "-relief", labelRelief, "-borderwidth", borderWidthLabel, "-anchor", labelAnchor, "-textvariable",
              labelTxtVar->name()});
    tk::call({"grid", Label, "-row", rowPos, "-column", colPos, "-sticky", "nsew", "-padx", padXLabel, "-pady",
              padYLabel, "-columnspan", colSpanLabel, "-rowspan", rowSpanLabel});
    // The next widget goes one column right of the label, whatever the label's column span.
    colPos += 1;
}

std::string wgui_GuiElement::makeEntry(const std::string& parent) {
    // A named field uses its own name as the window name, so that name must be unique within the
    // parent; an unnamed field gets a generated name.
    const std::string path = tk::childPath(parent, wdgName.empty() ? tk::uniqueName("entry") : wdgName);
    tk::call({"entry",
              path,
              "-font",
              fontWdg,
              "-background",
              bgWdg,
              "-disabledbackground",
              disabledBg,
              "-foreground",
              fgWdg,
              "-width",
              widthWdg,
              "-relief",
              reliefWdg,
              "-borderwidth",
              borderWidthWdg,
              "-textvariable",
              textVariable(),
              "-justify",
              "center"});
    return path;
}

void wgui_GuiElement::bindEvaluation(const std::string& path, const char* evalEvent, const char* secondEvalEvent) {
    // The two commands are made once per element and shared by every widget bound through it;
    // disarm unbinds that same pair.
    if (!evalOnEventCmd_.valid()) {
        evalOnEventCmd_ = tk::Command([this](const tk::Args& a) { entryEvalOnReturn(eventFrom(a)); }, "elemEval");
        currValCmd_ = tk::Command([this](const tk::Args& a) { getCurrVal(eventFrom(a)); }, "elemSnapshot");
    }
    // Return and keypad Enter always evaluate, plus the caller's events; each binding is recorded
    // so disarm can remove it.
    std::vector<const char*> events{"<Return>", "<KP_Enter>", evalEvent};
    if (secondEvalEvent != nullptr) events.push_back(secondEvalEvent);
    for (const char* ev : events) {
        tk::bindAdd(path, ev, evalOnEventCmd_, {"%W", "%K", "%T"});
        evalBindings_.emplace_back(path, ev);
    }
    // The pointer entering the widget takes a snapshot of the value through getCurrVal.
    tk::bindAdd(path, "<Enter>", currValCmd_, {"%W", "%K", "%T"});
    enterBindings_.push_back(path);
}

void wgui_GuiElement::buildKeyboardButton() {
    btnKeyboard = tk::childPath(parentFrame, tk::uniqueName("btnKeyboard"));
    keyboardCmd_ = tk::Command([this] { openWidgetKeyboard(); }, "elemKeyboard");
    tk::call({"button",
              btnKeyboard,
              "-background",
              btnsBg,
              "-foreground",
              fgWdg,
              "-image",
              keyboardImg->name(),
              "-width",
              btnEnterWidth,
              "-height",
              btnsHeight,
              "-borderwidth",
              borderWidthWdg,
              "-activebackground",
              btnsActBg,
              "-activeforeground",
              activeFgWdg,
              "-command",
              keyboardCmd_.callback()});
    tk::call({"grid", btnKeyboard, "-row", rowPos, "-column", colPos, "-padx", padXWdg, "-pady", padYWdg});
    // The disabled kind still gets a button, shown grey and inert; enableElementWidgets leaves it
    // that way.
    if (*withKeyboard == keyboard_DISABLED) {
        tk::call({btnKeyboard, "configure", "-state", "disabled", "-background", "grey"});
    }
}

void wgui_GuiElement::buildEnterButton(long long column) {
    btnEnter = tk::childPath(parentFrame, tk::uniqueName("btnEnter"));
    entryEvalCmd_ = tk::Command([this] { entryEval(); }, "elemEnter");
    tk::call({"button",
              btnEnter,
              "-image",
              enterImg->name(),
              "-background",
              btnsBg,
              "-foreground",
              fgWdg,
              "-width",
              btnEnterWidth,
              "-height",
              btnsHeight,
              "-borderwidth",
              borderWidthWdg,
              "-activebackground",
              btnsActBg,
              "-activeforeground",
              activeFgWdg,
              "-command",
              entryEvalCmd_.callback()});
    // Spans two columns and fills them, at the column the caller passes.
    tk::call({"grid", btnEnter, "-row", rowPos, "-column", column, "-columnspan", 2, "-rowspan", rowSpanWdg, "-sticky",
              "nsew", "-padx", padXWdg, "-pady", padYWdg});
}

void wgui_GuiElement::buildEntry(const guiElementDict& rec) {
    readContent(rec);
    widget = makeEntry(parentFrame);
    // A text is checked at every key (its length); a number when the operator leaves it.
    bindEvaluation(widget, *widgetContent == gui::ContentKind::Text ? "<KeyRelease>" : "<FocusOut>", nullptr);
    gridWidget(widget, true);
    // Example: a label at column 2 leaves colPos 3; an entry spanning 2 takes columns 3-4, the
    // keyboard button (if any) 5, and the enter button 7-8, with column 6 left empty.
    colPos += colSpanWdg;
    if (withKeyboard) buildKeyboardButton();
    colPos += 1;
    if (withEnter) buildEnterButton(colPos + 1);
    // Taken once the widget exists, as the starting point for change tracking.
    takeSnapshot();
}

void wgui_GuiElement::buildSelectH(const guiElementDict& rec) {
    readContent(rec);
    container = tk::childPath(parentFrame, tk::uniqueName("frame"));
    tk::call({"frame", container});

    // Builds one arrow inside the container: decrement at column 0 and increment at column 2,
    // around the value at column 1.
    auto arrow = [this](const std::string& name, const tk::Image& image, tk::Command& cmd, bool dec) {
        const std::string path = tk::childPath(container, name);
        std::vector<tk::Word> words{"button",
                                    path,
                                    "-image",
                                    image.name(),
                                    "-background",
                                    btnsBg,
                                    "-foreground",
                                    fgWdg,
                                    "-width",
                                    btnsWidth,
                                    "-height",
                                    btnsHeight,
                                    "-borderwidth",
                                    borderWidthWdg,
                                    "-activebackground",
                                    btnsActBg,
                                    "-activeforeground",
                                    activeFgWdg};
        // A NoDefaultCB other than 0 leaves the arrow without a command, so pressing it steps
        // nothing.
        if (NoDefaultCB == 0) {
            cmd = dec ? tk::Command([this] { btnDecCb(); }, "elemDec") : tk::Command([this] { btnIncCb(); }, "elemInc");
            words.insert(words.end(), {"-command", cmd.callback()});
        }
        tk::call(words);
        tk::call({"grid", path, "-row", 0, "-column", dec ? 0 : 2, "-columnspan", 1, "-rowspan", rowSpanWdg, "-sticky",
                  "nsew", "-padx", padXWdg, "-pady", padYWdg});
        return path;
    };

    btnDec = arrow(wdgName + "_btnDec", *prevArrow, decCmd_, true);
    // An option list is shown in a label, so it changes only through the arrows; every other
    // content gets an editable entry.
    if (*widgetContent == gui::ContentKind::Values) {
        widget = tk::childPath(container, tk::uniqueName("value"));
        tk::call({"label", widget, "-font", fontWdg, "-background", bgWdg, "-foreground", fgWdg, "-width", widthWdg,
                  "-relief", reliefWdg, "-borderwidth", borderWidthWdg, "-textvariable", textVariable(), "-justify",
                  "center"});
    } else {
        widget = makeEntry(container);
    }
    bindEvaluation(widget, "<FocusOut>", nullptr);
    tk::call({"grid", widget, "-row", 0, "-column", 1, "-columnspan", colSpanWdg, "-rowspan", rowSpanWdg, "-sticky",
              "nsew", "-padx", padXWdg, "-pady", padYWdg});
    btnInc = arrow(wdgName + "_btnInc", *nextArrow, incCmd_, false);

    // The whole container takes one parent column; with colPos 3 the keyboard button lands in
    // column 4 and the enter button in 5-6.
    tk::call({"grid", container, "-row", rowPos, "-column", colPos});
    colPos += 1;
    if (withKeyboard) buildKeyboardButton();
    colPos += 1;
    if (withEnter) buildEnterButton(colPos);
    takeSnapshot();
}

void wgui_GuiElement::buildDropDown() {
    widget = tk::childPath(parentFrame, tk::uniqueName("dropDown"));
    std::vector<tk::Word> choices(opts->begin(), opts->end());
    // Read-only, so only the listed options can be picked; the choices are copied from opts when
    // the widget is built.
    tk::call({"ttk::combobox", widget, "-textvariable", textVariable(), "-justify", "center", "-font", fontWdg,
              "-state", "readonly", "-values", tk::list(choices)});
    gridWidget(widget, true);
}

void wgui_GuiElement::buildText() {
    widget = tk::childPath(parentFrame, tk::uniqueName("text"));
    // A Tk text widget has no -textvariable, so it shows the default once and is not tied to
    // updateVar.
    tk::call({"text", widget, "-wrap", "char", "-height", heightWdg, "-width", widthWdg});
    tk::call({widget, "insert", "insert", gui::valueText(default_)});
    tk::call({widget, "configure", "-font", fontWdg});
    gridWidget(widget, true);
}

void wgui_GuiElement::buildFixed() {
    widget = tk::childPath(parentFrame, tk::uniqueName("fixed"));
    tk::call({"label",     widget,          "-font",        fontWdg,        "-width",
              widthWdg,    "-background",   bgWdg,          "-foreground",  fgWdg,
              "-relief",   reliefWdg,       "-borderwidth", borderWidthWdg, "-anchor",
              labelAnchor, "-textvariable", textVariable(), "-text",        gui::valueText(default_)});
    gridWidget(widget, true);
}

void wgui_GuiElement::buildButton() {
    widget = tk::childPath(parentFrame, tk::uniqueName("button"));
    // No -command and no evaluation bindings are added here; the button is gridded without sticky,
    // so it keeps its own size.
    tk::call({"button",
              widget,
              "-image",
              imageWdg.value_or(""),
              "-text",
              txtWdg,
              "-background",
              bgWdg,
              "-foreground",
              fgWdg,
              "-width",
              widthWdg,
              "-height",
              heightWdg,
              "-borderwidth",
              borderWidthWdg,
              "-activebackground",
              activeBgWdg,
              "-activeforeground",
              activeFgWdg});
    gridWidget(widget, false);
}

// ---- State ------------------------------------------------------------------------------

namespace {

void gridCall(const char* how, const std::string& path) {
    // An empty path belongs to a widget this field never built, and is skipped.
    if (!path.empty()) tk::call({"grid", how, path});
}

void setState(const std::string& path, const char* state) {
    if (!path.empty()) tk::call({path, "configure", "-state", state});
}

}  // namespace

// grid remove keeps each widget's grid options, so a later bare grid puts it back in place;
// forgetElementWidgets drops them instead.
void wgui_GuiElement::hideElementWidgets() {
    assertMain();
    // A label-only field keeps its label on screen here, while forgetElementWidgets still forgets
    // it.
    if (onlyLabel) return;
    gridCall("remove", Label);
    gridCall("remove", widget);
    if (widgetType == gui::WidgetType::SelectH) {
        gridCall("remove", btnDec);
        gridCall("remove", btnInc);
    }
    if (withKeyboard) gridCall("remove", btnKeyboard);
}

void wgui_GuiElement::forgetElementWidgets() {
    assertMain();
    gridCall("forget", Label);
    if (onlyLabel) return;
    gridCall("forget", widget);
    if (widgetType == gui::WidgetType::SelectH) {
        gridCall("forget", btnDec);
        gridCall("forget", btnInc);
    }
    if (withKeyboard) gridCall("forget", btnKeyboard);
}

void wgui_GuiElement::maskInput(std::string_view showChar) {
    assertMain();
    // Stored before the class check, so it is kept even when the widget cannot mask.
    showChar_ = std::string(showChar);
    // Only an entry can mask; an option label shows option texts, never a secret.
    if (!widget.empty() && tk::callText({"winfo", "class", widget}) == "Entry") {
        tk::call({widget, "configure", "-show", showChar_});
    }
}

void wgui_GuiElement::disableElementWidgets() {
    assertMain();
    if (onlyLabel) return;
    setState(widget, "disabled");
    if (widgetType == gui::WidgetType::SelectH) {
        setState(btnDec, "disabled");
        setState(btnInc, "disabled");
    }
    if (withKeyboard && !btnKeyboard.empty()) {
        tk::call({btnKeyboard, "configure", "-state", "disabled", "-background", "grey"});
    }
}

void wgui_GuiElement::enableElementWidgets() {
    assertMain();
    if (onlyLabel) return;
    // An enabled drop-down stays read-only: its choices are the only values it takes.
    setState(widget, widgetType == gui::WidgetType::DropDown ? "readonly" : "normal");
    if (widgetType == gui::WidgetType::SelectH) {
        setState(btnDec, "normal");
        setState(btnInc, "normal");
    }
    // The disabled keyboard kind stays grey and inert; every other kind comes back in tarvioBlue.
    if (withKeyboard && *withKeyboard != keyboard_DISABLED && !btnKeyboard.empty()) {
        tk::call({btnKeyboard, "configure", "-state", "normal", "-background", gui::tarvioBlue});
    }
}

// ---- Change tracking --------------------------------------------------------------------

void wgui_GuiElement::resetValChanged() {
    assertMain();
    gui::ElementModel::resetValChanged();
}

void wgui_GuiElement::getCurrVal(const gui::EvalEvent&) {
    // Bound to <Enter> by bindEvaluation; the event itself is not used.
    assertMain();
    takeSnapshot();
}

// ---- Evaluation and arrows --------------------------------------------------------------

bool wgui_GuiElement::validateNumStr() {
    assertMain();
    if (!updateVar) return false;  // a caption holds no number
    return validateNumStr(updateVar->get());
}

void wgui_GuiElement::btnDecCb() {
    assertMain();
    stepVar(gui::Arrow::Dec, dialogSink());
    tk::call({"focus", btnDec});
}

void wgui_GuiElement::btnIncCb() {
    assertMain();
    stepVar(gui::Arrow::Inc, dialogSink());
    tk::call({"focus", btnInc});
}

void wgui_GuiElement::entryEval() {
    assertMain();
    evaluateVar(dialogSink());
}

void wgui_GuiElement::entryEvalOnReturn(const gui::EvalEvent& event) {
    assertMain();
    entryEval();
    // Runs after every evaluation from a bound event, focus-out and key release included, and only
    // when the record holds a callable.
    if (afterEvalCB && *afterEvalCB) (*afterEvalCB)(event);
    // Return hands the focus to the label (the entry is done); keypad Enter keeps it.
    if (!onlyLabel && event.keysym == "Return" && withLabel && !Label.empty()) tk::call({"focus", Label});
}
