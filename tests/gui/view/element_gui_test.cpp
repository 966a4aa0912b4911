// The element's wiring under Xvfb: grid places, names, bindings, focus, boxes and states.
#include "gui/view/element.h"
#include "gui/palette.h"
#include "gui/view/tk_value_var.h"
#include "tk/command.h"
#include "tk/data_files.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"
#include "tktest.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

using gui::Number;
using tktest::cget;
using tktest::gridInfo;

// focusNow returns the path of the window that has the focus; winClass returns the Tk class of a
// widget.
std::string focusNow() { return tk::callText({"focus"}); }
std::string winClass(const std::string& path) { return tk::callText({"winfo", "class", path}); }

// Each test gets a new gridded frame and a new Tk variable, already set in rec. The built elements
// are owned by the vector, so references returned by build stay valid for the whole test.
class Element : public ::testing::Test {
protected:
    void SetUp() override {
        frame = tk::childPath(".", tk::uniqueName("frame"));
        tk::call({"frame", frame});
        tk::call({"grid", frame});
        var = gui::makeTkVar();
        rec.updateVar = var;
        tktest::update();
        tktest::focus(frame);  // the application holds the focus, as under a window manager
    }
    void TearDown() override {
        // The element objects are destroyed first, while their widgets still exist; destroying the
        // frame then removes the widgets.
        elements.clear();
        tk::call({"destroy", frame});
    }
    wgui_GuiElement& build(const guiElementDict& r, long long row = 0, long long col = 0) {
        // Builds into the fixture frame with no fifth argument and the data folder for images. If
        // the constructor throws, nothing is added to the vector.
        elements.push_back(std::make_unique<wgui_GuiElement>(frame, row, col, r, std::nullopt, tk::dataFolder()));
        tktest::update();  // mapped, so that it can take the focus
        return *elements.back();
    }
    // A labelled record on the fixture variable with default 5; the reset and clamp tests count on
    // that 5.
    guiElementDict numberRecord(const char* type, const char* content) {
        guiElementDict r;
        r.updateVar = var;
        r.wdgType = type;
        r.wdgContent = content;
        r.withLabel = true;
        r.labelTxt = "Torque";
        r.default_ = 5LL;
        return r;
    }

    std::string frame;
    std::shared_ptr<gui::TkValueVar> var;
    guiElementDict rec;
    std::vector<std::unique_ptr<wgui_GuiElement>> elements;
};

// ---- Construction -------------------------------------------------------------------------

struct PlaceCase {
    const char* type;
    const char* content;
    bool withLabel;
    long long colSpan;
    std::optional<int> keyboard;
    bool withEnter;
    long long widgetCol;  // column of the value widget (or of the SelectH frame)
    const char* widgetClass;
    long long keyboardCol;  // -1: none
    long long enterCol;     // -1: none
};

// Each case is built at column 2 in its own row. The value widget comes after the label, if there
// is one. Entry/Int with a label: label 2, widget 3 spanning 2, keyboard at 3 + 2 = 5 and enter
// two columns further at 7. Entry/Text without keyboard: widget 2, column 3 left for the keyboard,
// enter 5. A SelectH frame takes one column whatever its span, so keyboard 4 and enter 5. The
// other types never get keyboard or enter buttons.
TEST_F(Element, GridPlacesPerType) {
    const PlaceCase cases[] = {
        {"Entry", "Int", true, 2, keyboard_NUMPAD, true, 3, "Entry", 5, 7},
        {"Entry", "Text", false, 1, std::nullopt, true, 2, "Entry", -1, 5},
        {"SelectH", "Float", true, 1, keyboard_QWERTY, true, 3, "Frame", 4, 5},
        {"SelectH", "Values", false, 3, std::nullopt, false, 2, "Frame", -1, -1},
        {"DropDown", nullptr, true, 2, keyboard_NUMPAD, true, 3, "TCombobox", -1, -1},
        {"Text", nullptr, false, 1, keyboard_NUMPAD, true, 2, "Text", -1, -1},
        {"Fixed", nullptr, true, 1, std::nullopt, false, 3, "Label", -1, -1},
        {"Button", nullptr, false, 2, std::nullopt, false, 2, "Button", -1, -1},
    };
    long long row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + (c.content ? c.content : "-"));
        guiElementDict r;
        r.updateVar = gui::makeTkVar();
        r.wdgType = c.type;
        if (c.content) r.wdgContent = c.content;
        r.withLabel = c.withLabel;
        r.colSpanWdg = c.colSpan;
        r.withKeyboard = c.keyboard;
        r.withEnter = c.withEnter;
        // A Values case gets an option text as its default; every other case gets "3".
        r.default_ = std::string(c.content && std::string(c.content) == "Values" ? "Option-2" : "3");
        auto& e = build(r, row, 2);

        if (c.withLabel) {
            EXPECT_EQ(gridInfo(e.Label)["-column"], "2");
            EXPECT_EQ(gridInfo(e.Label)["-row"], std::to_string(row));
            EXPECT_EQ(gridInfo(e.Label)["-sticky"], "nesw");
        } else {
            EXPECT_TRUE(e.Label.empty());
        }
        // A SelectH grids its frame instead of the value widget, so the place is checked on the
        // frame, and the span check below skips it.
        const std::string& placed = std::string(c.type) == "SelectH" ? e.container : e.widget;
        EXPECT_EQ(winClass(placed), c.widgetClass);
        EXPECT_EQ(gridInfo(placed)["-column"], std::to_string(c.widgetCol));
        EXPECT_EQ(gridInfo(placed)["-row"], std::to_string(row));
        if (std::string(c.type) != "SelectH") {
            EXPECT_EQ(gridInfo(placed)["-columnspan"], std::to_string(c.colSpan));
        }
        if (c.keyboardCol >= 0) {
            EXPECT_EQ(gridInfo(e.btnKeyboard)["-column"], std::to_string(c.keyboardCol));
        } else {
            EXPECT_TRUE(e.btnKeyboard.empty());
        }
        if (c.enterCol >= 0) {
            EXPECT_EQ(gridInfo(e.btnEnter)["-column"], std::to_string(c.enterCol));
            EXPECT_EQ(gridInfo(e.btnEnter)["-columnspan"], "2");
        } else {
            EXPECT_TRUE(e.btnEnter.empty());
        }
        // The default is in the variable; Entry and SelectH take it as their snapshot.
        const std::string shown = r.updateVar->get();
        EXPECT_EQ(shown, c.content && std::string(c.content) == "Values" ? "Option-2" : "3");
        const bool editable = std::string(c.type) == "Entry" || std::string(c.type) == "SelectH";
        // currVal is the snapshot: Entry and SelectH take the default text, while the other types
        // keep "0".
        EXPECT_EQ(e.currVal, editable ? shown : "0");
        ++row;
    }
}

// Every look-and-place key of the record reaches the option or grid setting it names.
struct OptionCheck {
    std::string path;
    std::map<std::string, std::string> options;  // cget
    std::map<std::string, std::string> grid;     // grid info
};

void expectOptions(const std::vector<OptionCheck>& checks) {
    for (const auto& c : checks) {
        for (const auto& [option, value] : c.options) {
            EXPECT_EQ(cget(c.path, option.c_str()), value) << c.path << " " << option;
        }
        const auto info = gridInfo(c.path);
        for (const auto& [option, value] : c.grid) {
            const auto it = info.find(option);
            EXPECT_EQ(it == info.end() ? "<none>" : it->second, value) << c.path << " grid " << option;
        }
    }
}

// Sets each look-and-place field to its own distinct value, so every option checked can be traced
// to one field. The arrows take btnsWidths (22); the keyboard and enter buttons take btnEnterWidth
// (35).
guiElementDict distinctiveRecord(const char* type, const char* content) {
    guiElementDict r;
    r.wdgType = type;
    if (content) r.wdgContent = content;
    r.updateVar = gui::makeTkVar();
    r.withLabel = true;
    r.labelTxt = "Torque";
    r.colSpanLabel = 2;
    r.rowSpanLabel = 3;
    r.bgLabel = "steelblue";
    r.fgLabel = "white";
    r.borderWidthLabel = 3;
    r.padXLabel = 4;
    r.padYLabel = 5;
    r.labelWidth = 21;
    r.labelRelief = "ridge";
    r.labelAnchor = "e";
    r.fontLabel = "Calibri 14";
    r.colSpanWdg = 2;
    r.rowSpanWdg = 2;
    r.bgWdg = "ivory";
    r.fgWdg = "navy";
    r.borderWidthWdg = 2;
    r.padXWdg = 6;
    r.padYWdg = 7;
    r.widthWdg = 11;
    r.heightWdg = 3;
    r.reliefWdg = "groove";
    r.activeBgWdg = "gold";
    r.activeFgWdg = "red";
    r.fontWdg = "Calibri 13";
    r.disabledBg = "pink";
    r.btnsBg = "orange";
    r.btnsActBg = "green";
    r.btnsWidths = 22;
    r.btnsHeight = 19;
    r.btnEnterWidth = 35;
    r.withEnter = true;
    r.withKeyboard = keyboard_NUMPAD;
    r.default_ = std::string("On");
    return r;
}

TEST_F(Element, RecordKeysReachTheWidgetsOfAnEntry) {
    auto& e = build(distinctiveRecord("Entry", "Int"), 0, 0);
    // Keyboard and enter buttons share this look and differ only in their image. The keyboard
    // button is not sticky, spans one cell and keeps the widget's padding, while the enter button
    // takes the widget's spans.
    const std::map<std::string, std::string> buttonLook{
        {"-background", "orange"},   {"-foreground", "navy"}, {"-width", "35"},
        {"-height", "19"},           {"-borderwidth", "2"},   {"-activebackground", "green"},
        {"-activeforeground", "red"}};
    auto keyboardLook = buttonLook;
    keyboardLook["-image"] = e.keyboardImg->name();
    auto enterLook = buttonLook;
    enterLook["-image"] = e.enterImg->name();
    expectOptions({
        {e.Label,
         {{"-font", "Calibri 14"},
          {"-width", "21"},
          {"-background", "steelblue"},
          {"-foreground", "white"},
          {"-relief", "ridge"},
          {"-borderwidth", "3"},
          {"-anchor", "e"},
          {"-textvariable", e.labelTxtVar->name()},
          {"-text", "Torque"}},
         {{"-row", "0"},
          {"-column", "0"},
          {"-sticky", "nesw"},
          {"-padx", "4"},
          {"-pady", "5"},
          {"-columnspan", "2"},
          {"-rowspan", "3"}}},
        {e.widget,
         {{"-font", "Calibri 13"},
          {"-background", "ivory"},
          {"-disabledbackground", "pink"},
          {"-foreground", "navy"},
          {"-width", "11"},
          {"-relief", "groove"},
          {"-borderwidth", "2"},
          {"-textvariable", e.updateVar->tkName()},
          {"-justify", "center"}},
         {{"-row", "0"},
          {"-column", "1"},
          {"-sticky", "nesw"},
          {"-padx", "6"},
          {"-pady", "7"},
          {"-columnspan", "2"},
          {"-rowspan", "2"}}},
        {e.btnKeyboard,
         keyboardLook,
         {{"-column", "3"}, {"-sticky", ""}, {"-padx", "6"}, {"-pady", "7"}, {"-columnspan", "1"}, {"-rowspan", "1"}}},
        {e.btnEnter,
         enterLook,
         {{"-column", "5"},
          {"-sticky", "nesw"},
          {"-padx", "6"},
          {"-pady", "7"},
          {"-columnspan", "2"},
          {"-rowspan", "2"}}},
    });
}

// The arrows are gridded inside the frame at columns 0 and 2, around the value widget at column 1.
// Each spans rowSpanWdg rows and has the widget's padding. The frame itself sits at column 1 with
// no padding. Only a Float SelectH is checked for -disabledbackground, since a Values SelectH
// shows a Label.
TEST_F(Element, RecordKeysReachTheWidgetsOfASelectH) {
    for (const char* content : {"Float", "Values"}) {
        SCOPED_TRACE(content);
        auto r = distinctiveRecord("SelectH", content);
        r.wdgName = std::string("sel") + content;
        // The second element starts at row 3, below the three rows the first one's label spans.
        auto& e = build(r, content == std::string("Float") ? 0 : 3, 0);
        const std::map<std::string, std::string> arrowLook{
            {"-background", "orange"},   {"-foreground", "navy"}, {"-width", "22"},
            {"-height", "19"},           {"-borderwidth", "2"},   {"-activebackground", "green"},
            {"-activeforeground", "red"}};
        auto decLook = arrowLook;
        decLook["-image"] = e.prevArrow->name();
        auto incLook = arrowLook;
        incLook["-image"] = e.nextArrow->name();
        const std::map<std::string, std::string> arrowGrid{{"-in", e.container}, {"-row", "0"},  {"-sticky", "nesw"},
                                                           {"-padx", "6"},       {"-pady", "7"}, {"-columnspan", "1"},
                                                           {"-rowspan", "2"}};
        auto decGrid = arrowGrid;
        decGrid["-column"] = "0";
        auto incGrid = arrowGrid;
        incGrid["-column"] = "2";
        std::map<std::string, std::string> valueLook{{"-font", "Calibri 13"},
                                                     {"-background", "ivory"},
                                                     {"-foreground", "navy"},
                                                     {"-width", "11"},
                                                     {"-relief", "groove"},
                                                     {"-borderwidth", "2"},
                                                     {"-textvariable", e.updateVar->tkName()},
                                                     {"-justify", "center"}};
        if (content == std::string("Float")) valueLook["-disabledbackground"] = "pink";
        expectOptions({
            {e.container,
             {},
             {{"-column", "1"},
              {"-sticky", ""},
              {"-padx", "0"},
              {"-pady", "0"},
              {"-columnspan", "1"},
              {"-rowspan", "1"}}},
            {e.btnDec, decLook, decGrid},
            {e.widget,
             valueLook,
             {{"-in", e.container},
              {"-row", "0"},
              {"-column", "1"},
              {"-sticky", "nesw"},
              {"-padx", "6"},
              {"-pady", "7"},
              {"-columnspan", "2"},
              {"-rowspan", "2"}}},
            {e.btnInc, incLook, incGrid},
            {e.btnKeyboard, {{"-width", "35"}, {"-height", "19"}}, {{"-column", "2"}, {"-sticky", ""}}},
            {e.btnEnter,
             {{"-image", e.enterImg->name()}},
             {{"-column", "3"}, {"-columnspan", "2"}, {"-rowspan", "2"}, {"-sticky", "nesw"}}},
        });
        // The arrows are named wdgName plus a suffix; the value widget takes wdgName itself only
        // in the Float case.
        EXPECT_EQ(tk::lastComponent(e.btnDec), r.wdgName.value() + "_btnDec");
        EXPECT_EQ(tk::lastComponent(e.btnInc), r.wdgName.value() + "_btnInc");
        if (content == std::string("Float")) {
            EXPECT_EQ(tk::lastComponent(e.widget), *r.wdgName);
        }
    }
}

TEST_F(Element, RecordKeysReachTheOtherWidgetTypes) {
    // Rows 0, 3, 6 and 9 keep the elements apart, since each label spans three rows.
    auto fixed = distinctiveRecord("Fixed", nullptr);
    auto& f = build(fixed, 0, 0);
    auto drop = distinctiveRecord("DropDown", nullptr);
    drop.opts = std::make_shared<gui::OptionList>(gui::OptionList{"Off", "On", "[x] {y"});
    auto& d = build(drop, 3, 0);
    auto text = distinctiveRecord("Text", nullptr);
    text.default_ = std::string("free [text]");
    auto& t = build(text, 6, 0);
    auto button = distinctiveRecord("Button", nullptr);
    button.txtWdg = "UPLOAD";
    button.heightWdg = 1;
    auto& b = build(button, 9, 0);

    // The four types share the widget's column, spans and padding; only the Button is not sticky.
    const std::map<std::string, std::string> placed{
        {"-column", "1"}, {"-padx", "6"}, {"-pady", "7"}, {"-columnspan", "2"}, {"-rowspan", "2"}};
    auto stuck = placed;
    stuck["-sticky"] = "nesw";
    auto loose = placed;
    loose["-sticky"] = "";
    expectOptions({
        {f.widget,
         {{"-font", "Calibri 13"},
          {"-width", "11"},
          {"-background", "ivory"},
          {"-foreground", "navy"},
          {"-relief", "groove"},
          {"-borderwidth", "2"},
          {"-anchor", "e"},
          {"-textvariable", f.updateVar->tkName()},
          {"-text", "On"}},
         stuck},
        {d.widget,
         {{"-textvariable", d.updateVar->tkName()},
          {"-justify", "center"},
          {"-font", "Calibri 13"},
          {"-state", "readonly"}},
         stuck},
        {t.widget, {{"-wrap", "char"}, {"-height", "3"}, {"-width", "11"}, {"-font", "Calibri 13"}}, stuck},
        {b.widget,
         {{"-text", "UPLOAD"},
          {"-image", ""},
          {"-background", "ivory"},
          {"-foreground", "navy"},
          {"-width", "11"},
          {"-height", "1"},
          {"-borderwidth", "2"},
          {"-activebackground", "gold"},
          {"-activeforeground", "red"},
          {"-command", ""}},
         loose},
    });
    // An option holding Tcl brackets and braces comes back as one whole list element, read back
    // unchanged.
    EXPECT_EQ(tk::call({d.widget, "cget", "-values"}).elements().size(), 3u);
    EXPECT_EQ(tk::call({d.widget, "cget", "-values"}).elements()[2].text(), "[x] {y");
    // end-1c leaves out the newline that a Tk text widget always adds at the end.
    EXPECT_EQ(tk::callText({t.widget, "get", "1.0", "end-1c"}), "free [text]");
    // None of these has arrows, keyboard or enter button, whatever the record asks.
    for (const auto* e : {&f, &d, &t, &b}) {
        EXPECT_TRUE(e->btnKeyboard.empty());
        EXPECT_TRUE(e->btnEnter.empty());
        EXPECT_TRUE(e->btnDec.empty());
    }
}

TEST_F(Element, NamesOfEntryAndArrows) {
    auto r = numberRecord("SelectH", "Int");
    r.wdgName = "torqueTarg";
    auto& e = build(r);
    EXPECT_EQ(tk::lastComponent(e.widget), "torqueTarg");
    EXPECT_EQ(e.btnDec, e.container + ".torqueTarg_btnDec");
    EXPECT_EQ(e.btnInc, e.container + ".torqueTarg_btnInc");
    EXPECT_EQ(gridInfo(e.btnDec)["-column"], "0");
    EXPECT_EQ(gridInfo(e.widget)["-column"], "1");
    EXPECT_EQ(gridInfo(e.btnInc)["-column"], "2");
    EXPECT_EQ(gridInfo(e.widget)["-in"], e.container);

    // Without a name the entry gets a generated one and the arrows keep the bare suffixes.
    auto unnamed = numberRecord("SelectH", "Int");
    // A new variable, so the second element does not share the first one's.
    unnamed.updateVar = gui::makeTkVar();
    auto& u = build(unnamed, 1);
    EXPECT_EQ(tk::lastComponent(u.btnDec), "_btnDec");
    EXPECT_EQ(winClass(u.widget), "Entry");
    EXPECT_EQ(u.wdgName, "");
}

// A Values SelectH shows the option in a Label bound to the variable. It evaluates on Return,
// keypad Enter, focus-out and pointer entry, but not on key release.
TEST_F(Element, SelectHOfValuesShowsTheOptionInALabel) {
    auto r = numberRecord("SelectH", "Values");
    r.opts = std::make_shared<gui::OptionList>(gui::OptionList{"Off", "On"});
    r.default_ = std::string("On");
    auto& e = build(r);
    EXPECT_EQ(winClass(e.widget), "Label");
    EXPECT_EQ(cget(e.widget, "-textvariable"), var->tkName());
    for (const char* ev : {"<Return>", "<KP_Enter>", "<FocusOut>", "<Enter>"}) {
        EXPECT_FALSE(tk::callText({"bind", e.widget, ev}).empty()) << ev;
    }
    EXPECT_TRUE(tk::callText({"bind", e.widget, "<KeyRelease>"}).empty());
}

// An only-label record builds just the label, and its text is shown as given, Tcl metacharacters
// and all. Hide and disable leave that label gridded; forget removes it.
TEST_F(Element, CaptionAndRecordWithOnlyAVariable) {
    guiElementDict caption;
    caption.onlyLabel = true;
    caption.wdgType = "Entry";
    caption.labelTxt = "[exec rm -rf /] $x {";
    auto& c = build(caption, 4, 3);
    EXPECT_EQ(gridInfo(c.Label)["-row"], "4");
    EXPECT_EQ(gridInfo(c.Label)["-column"], "3");
    EXPECT_EQ(tk::callText({c.Label, "cget", "-text"}), "[exec rm -rf /] $x {");
    EXPECT_TRUE(c.widget.empty());
    c.hideElementWidgets();
    c.disableElementWidgets();
    EXPECT_FALSE(gridInfo(c.Label).empty());
    c.forgetElementWidgets();
    EXPECT_TRUE(gridInfo(c.Label).empty());

    // A record with only a variable clears it to "" and grids nothing.
    var->set("old");
    auto& bare = build(rec);
    EXPECT_EQ(var->get(), "");
    EXPECT_TRUE(bare.widget.empty());
    EXPECT_TRUE(bare.Label.empty());
    EXPECT_EQ(tk::callText({"grid", "slaves", frame}), "");

    // A type outside the list: the label and the default, no value widget.
    guiElementDict odd;
    odd.updateVar = var;
    odd.wdgType = "Slider";
    odd.withLabel = true;
    odd.default_ = 9LL;
    auto& o = build(odd, 5, 0);
    EXPECT_EQ(var->get(), "9");
    EXPECT_FALSE(o.Label.empty());
    EXPECT_TRUE(o.widget.empty());
    // Row 5 has only the label, since the unknown type gets no value widget.
    EXPECT_EQ(tk::call({"grid", "slaves", frame, "-row", 5}).elements().size(), 1u);
}

// A missing content throws MissingKey after the label is gridded, so one slave stays in the frame.
// A missing variable throws before any label is made, so the count stays at one.
TEST_F(Element, MissingContentFailsAfterTheLabel) {
    guiElementDict r;
    r.updateVar = var;
    r.wdgType = "Entry";
    r.withLabel = true;
    EXPECT_THROW(build(r), gui::MissingKey);
    // The label stays; nothing else was built.
    EXPECT_EQ(tk::call({"grid", "slaves", frame}).elements().size(), 1u);

    guiElementDict noVar;
    noVar.wdgType = "Entry";
    noVar.wdgContent = "Int";
    noVar.withLabel = true;
    EXPECT_THROW(build(noVar), gui::MissingKey);
    EXPECT_EQ(tk::call({"grid", "slaves", frame}).elements().size(), 1u);
}

// With QWERTY the button is normal and takes btnsBg. With DISABLED it exists but is disabled and
// grey, whatever btnsBg says. With no kind there is no button, but column 1 stays reserved, so
// enter lands at 3.
TEST_F(Element, KeyboardButtonByKind) {
    auto r = numberRecord("Entry", "Int");
    r.withLabel = false;
    r.withKeyboard = keyboard_QWERTY;
    r.btnsBg = "gold";
    auto& q = build(r, 0);
    EXPECT_EQ(cget(q.btnKeyboard, "-state"), "normal");
    EXPECT_EQ(cget(q.btnKeyboard, "-background"), "gold");
    EXPECT_EQ(cget(q.btnKeyboard, "-image"), q.keyboardImg->name());

    r.updateVar = gui::makeTkVar();
    r.withKeyboard = keyboard_DISABLED;
    auto& d = build(r, 1);
    EXPECT_EQ(cget(d.btnKeyboard, "-state"), "disabled");
    EXPECT_EQ(cget(d.btnKeyboard, "-background"), "grey");

    r.updateVar = gui::makeTkVar();
    r.withKeyboard.reset();
    r.withEnter = true;
    auto& n = build(r, 2);
    EXPECT_TRUE(n.btnKeyboard.empty());
    EXPECT_EQ(tk::callText({"grid", "slaves", frame, "-row", 2, "-column", 1}), "");  // reserved, empty
    EXPECT_EQ(gridInfo(n.btnEnter)["-column"], "3");
}

// ---- Events and evaluation --------------------------------------------------------------

TEST_F(Element, ReturnMovesTheFocusToTheLabelKeypadEnterDoesNot) {
    // With the limits 0 and 100, 150 is clamped to 100 and -3 to 0. Keypad Enter keeps the focus
    // in the entry, while Return moves it to the label.
    auto r = numberRecord("Entry", "Int");
    r.maxVal = Number(100LL);
    r.minVal = Number(0LL);
    auto& e = build(r);

    var->set("150");
    tktest::pressKey(e.widget, "KP_Enter");
    EXPECT_EQ(var->get(), "100");
    EXPECT_EQ(focusNow(), e.widget);

    var->set("-3");
    tktest::pressKey(e.widget, "Return");
    EXPECT_EQ(var->get(), "0");
    EXPECT_EQ(focusNow(), e.Label);
}

TEST_F(Element, ReturnEvaluatesTwiceWhenTheFocusLeaves) {
    // Return evaluates once for the key press. Moving the focus to the label then sends a
    // FocusOut, and that evaluates again; "10" is the Tk event type for FocusOut.
    auto r = numberRecord("Entry", "Int");
    std::vector<gui::EvalEvent> seen;
    r.afterEvalCB = std::make_shared<gui::AfterEvalCallback>([&](const gui::EvalEvent& ev) { seen.push_back(ev); });
    auto& e = build(r);
    tktest::pressKey(e.widget, "Return");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].keysym, "Return");
    EXPECT_EQ(seen[0].widget, e.widget);
    EXPECT_EQ(seen[1].type, "10");  // FocusOut
}

TEST_F(Element, NumberEntryEvaluatesOnFocusOutNotOnKeys) {
    // A number entry is not checked while typing, so 15 stays above the limit of 10 until the
    // focus moves away.
    auto r = numberRecord("Entry", "Int");
    r.maxVal = Number(10LL);
    auto& e = build(r);
    auto other = tk::childPath(frame, tk::uniqueName("other"));
    tk::call({"entry", other});
    tk::call({"grid", other});

    var->set("");
    tktest::typeText(e.widget, "15");
    EXPECT_EQ(var->get(), "15");  // key releases leave a number alone
    tktest::focus(other);
    EXPECT_EQ(var->get(), "10");
}

TEST_F(Element, TextEntryEvaluatesOnEveryKeyNotOnFocusOut) {
    // For a Text entry maxVal limits the number of characters. The fourth key release opens the
    // error box while the variable still reads "abcd", and the text is cut to "abc" after the box
    // closes. A focus-out does not evaluate, so "toolong" stays and no new box appears.
    guiElementDict r;
    r.updateVar = var;
    r.wdgType = "Entry";
    r.wdgContent = "Text";
    r.maxVal = Number(3LL);
    auto& e = build(r);
    auto other = tk::childPath(frame, tk::uniqueName("other"));
    tk::call({"entry", other});
    tk::call({"grid", other});

    std::vector<std::string> atBox;
    tktest::dialogs().onCall = [&](const tktest::DialogCall&) { atBox.push_back(var->get()); };
    tktest::typeText(e.widget, "abcd");
    ASSERT_EQ(tktest::dialogs().calls().size(), 1u);
    EXPECT_EQ(tktest::dialogs().calls()[0].title, "Error");
    EXPECT_EQ(tktest::dialogs().calls()[0].text, "Too Many Characters Inserted!");
    EXPECT_EQ(atBox[0], "abcd");  // cut once the box is gone
    EXPECT_EQ(var->get(), "abc");

    tktest::focus(e.widget);
    var->set("toolong");
    tktest::focus(other);
    EXPECT_EQ(var->get(), "toolong");
    EXPECT_EQ(tktest::dialogs().calls().size(), 1u);
}

TEST_F(Element, InvalidNumberShowsTheBoxAfterTheDefaultIsWritten) {
    // "7.0" is not a valid Int. The default 5 is written before the box opens, as the value read
    // inside the box shows.
    auto r = numberRecord("Entry", "Int");
    auto& e = build(r);
    std::string atBox;
    tktest::dialogs().onCall = [&](const tktest::DialogCall&) { atBox = var->get(); };
    var->set("7.0");
    tktest::pressKey(e.widget, "KP_Enter");
    ASSERT_EQ(tktest::dialogs().calls().size(), 1u);
    EXPECT_EQ(tktest::dialogs().calls()[0].kind, tktest::DialogCall::Kind::Error);
    EXPECT_EQ(tktest::dialogs().calls()[0].title, "Error");
    EXPECT_EQ(tktest::dialogs().calls()[0].text, "Invalid value!\nResetting to default value: 5");
    EXPECT_EQ(atBox, "5");
}

TEST_F(Element, UnreadableLinkedLimitGoesToTheBackgroundErrorHandler) {
    // The linked limit "12.5" cannot be read as an Int limit. Evaluation then stops: the value and
    // focus stay, the after-evaluation callback is not called and no box opens. The error goes to
    // the background handler and names the text.
    auto r = numberRecord("Entry", "Int");
    auto linked = gui::makeTkVar();
    linked->set("12.5");
    r.maxUpdateVar = linked;
    int after = 0;
    r.afterEvalCB = std::make_shared<gui::AfterEvalCallback>([&](const gui::EvalEvent&) { ++after; });
    auto& e = build(r);
    var->set("40");
    tktest::pressKey(e.widget, "Return");
    EXPECT_EQ(var->get(), "40");
    EXPECT_EQ(focusNow(), e.widget);  // no focus move
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(tktest::dialogs().calls().empty());
    const auto errors = tktest::takeBackgroundErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("12.5"), std::string::npos);
}

TEST_F(Element, EnterButtonEvaluates) {
    // With decVals 2, the enter button rounds 3.14159 to 3.14.
    auto r = numberRecord("Entry", "Float");
    r.withEnter = true;
    r.decVals = 2;
    auto& e = build(r);
    var->set("3.14159");
    tktest::click(e.btnEnter);
    EXPECT_EQ(var->get(), "3.14");
}

TEST_F(Element, PointerEnterTakesTheSnapshotFocusDoesNot) {
    // Taking the focus does not take a snapshot: currVal stays at the default 5 while the variable
    // holds 6, so getValChanged is true. Pointer entry takes the 6 and clears it.
    auto r = numberRecord("Entry", "Int");
    auto& e = build(r);
    var->set("6");
    tktest::focus(e.widget);
    EXPECT_EQ(e.currVal, "5");
    EXPECT_TRUE(e.getValChanged());
    tktest::enter(e.widget);
    EXPECT_EQ(e.currVal, "6");
    EXPECT_FALSE(e.getValChanged());
}

// ---- Arrows -----------------------------------------------------------------------------

TEST_F(Element, ArrowStepsTakesTheFocusAndOwnersBindingRunsFirst) {
    // A binding added with bindAdd runs before the arrow's own step, so the owner sees 5.0 and
    // then the step gives 5.1. The press also moves the focus to the arrow and sets valChanged.
    // Two steps down from 5.1 give 4.9.
    auto r = numberRecord("SelectH", "Float");
    r.step = Number(0.1);
    r.default_ = 5.0;
    r.wdgName = "torqueMax";
    auto& e = build(r);

    std::vector<std::string> seenByOwner;
    tk::Command owner([&](const tk::Args& a) { seenByOwner.push_back(a.at(0) + "=" + var->get()); }, "owner");
    tk::bindAdd(e.btnInc, "<ButtonRelease-1>", owner, {"%W"});

    tktest::click(e.btnInc);
    EXPECT_EQ(var->get(), "5.1");
    ASSERT_EQ(seenByOwner.size(), 1u);
    EXPECT_EQ(seenByOwner[0], e.btnInc + "=5.0");  // the value before the step
    EXPECT_EQ(focusNow(), e.btnInc);
    EXPECT_TRUE(e.valChanged);

    tktest::click(e.btnDec);
    tktest::click(e.btnDec);
    EXPECT_EQ(var->get(), "4.9");
    EXPECT_EQ(focusNow(), e.btnDec);
    // The binding is removed before owner goes out of scope at the end of the test.
    tk::bindRemove(e.btnInc, "<ButtonRelease-1>", owner);
}

TEST_F(Element, FocusOutAfterTheArrowEnforcesASingleLimit) {
    // With the focus in the entry, a click on the arrow writes 11. The entry's focus-out then
    // clamps it back to 10. On the second click the focus is already on the arrow, so no focus-out
    // happens and 11 stays.
    auto r = numberRecord("SelectH", "Int");
    r.maxVal = Number(10LL);
    r.default_ = 10LL;
    auto& e = build(r);
    tktest::focus(e.widget);
    tktest::click(e.btnInc);  // the arrow writes 11; the entry's focus-out brings it back
    EXPECT_EQ(focusNow(), e.btnInc);
    EXPECT_EQ(var->get(), "10");

    tktest::click(e.btnInc);  // focus already on the arrow: nothing evaluates the 11
    EXPECT_EQ(var->get(), "11");
}

TEST_F(Element, OptionArrowsStopAtTheEnds) {
    // Option arrows stop at the ends: Dec on Time stays at Time, and three Inc presses go Ok,
    // Auto, Auto.
    auto r = numberRecord("SelectH", "Values");
    r.opts = std::make_shared<gui::OptionList>(gui::OptionList{"Time", "Ok", "Auto"});
    r.default_ = std::string("Time");
    auto& e = build(r);
    tktest::click(e.btnDec);
    EXPECT_EQ(var->get(), "Time");
    EXPECT_EQ(focusNow(), e.btnDec);
    tktest::click(e.btnInc);
    tktest::click(e.btnInc);
    tktest::click(e.btnInc);
    EXPECT_EQ(var->get(), "Auto");

    // A text outside the list (a value from the controller): each arrow steps into the list,
    // without an error, and takes the focus as any press does.
    var->set("auto");
    tktest::focus(e.btnDec);
    tktest::click(e.btnInc);
    EXPECT_EQ(var->get(), "Time");
    EXPECT_EQ(focusNow(), e.btnInc);
    var->set("7");
    tktest::click(e.btnDec);
    EXPECT_EQ(var->get(), "Auto");
    EXPECT_EQ(focusNow(), e.btnDec);
    EXPECT_TRUE(tktest::takeBackgroundErrors().empty());
}

TEST_F(Element, NoDefaultCallbackLeavesTheArrowsToTheOwner) {
    // With NoDefaultCB set the arrows have no command, so clicks leave the default 5.
    auto r = numberRecord("SelectH", "Int");
    r.NoDefaultCB = 1;
    auto& e = build(r);
    EXPECT_EQ(cget(e.btnInc, "-command"), "");
    tktest::click(e.btnInc);
    tktest::click(e.btnDec);
    EXPECT_EQ(var->get(), "5");
}

TEST_F(Element, ArrowOnAnInvalidNumberResetsWithTheBox) {
    // An unreadable number makes the arrow reset the value to the default 5 before the box opens,
    // and the arrow still takes the focus.
    auto r = numberRecord("SelectH", "Int");
    auto& e = build(r);
    std::string atBox;
    tktest::dialogs().onCall = [&](const tktest::DialogCall&) { atBox = var->get(); };
    var->set("abc");
    tktest::click(e.btnInc);
    EXPECT_EQ(var->get(), "5");
    EXPECT_EQ(atBox, "5");
    EXPECT_EQ(focusNow(), e.btnInc);
}

// ---- State ------------------------------------------------------------------------------

TEST_F(Element, DisableEnableHideAndForget) {
    // Disabling also greys the keyboard button and gives the entry a lightgray disabled
    // background. Enabling restores the palette blue on the keyboard button, not btnsBg. Hide
    // keeps each widget's grid options, so a plain grid call puts it back in its old cell. Forget
    // drops them, so btnInc returns to its default cell inside its parent frame.
    auto r = numberRecord("SelectH", "Int");
    r.withKeyboard = keyboard_NUMPAD;
    r.btnsBg = "gold";
    auto& e = build(r);

    e.disableElementWidgets();
    for (const auto& w : {e.widget, e.btnDec, e.btnInc, e.btnKeyboard}) EXPECT_EQ(cget(w, "-state"), "disabled") << w;
    EXPECT_EQ(cget(e.btnKeyboard, "-background"), "grey");
    EXPECT_EQ(cget(e.widget, "-disabledbackground"), "lightgray");
    e.enableElementWidgets();
    for (const auto& w : {e.widget, e.btnDec, e.btnInc, e.btnKeyboard}) EXPECT_EQ(cget(w, "-state"), "normal") << w;
    EXPECT_EQ(cget(e.btnKeyboard, "-background"), gui::tarvioBlue);

    const std::vector<std::string> parts{e.Label, e.widget, e.btnDec, e.btnInc, e.btnKeyboard};
    std::vector<std::map<std::string, std::string>> places;
    for (const auto& w : parts) places.push_back(gridInfo(w));
    e.hideElementWidgets();
    for (const auto& w : parts) EXPECT_TRUE(gridInfo(w).empty()) << w;
    EXPECT_FALSE(gridInfo(e.container).empty());  // the element's own frame stays
    // Shown again by the owner: every widget returns to its cell with its options.
    for (size_t i = 0; i < parts.size(); ++i) {
        tk::call({"grid", parts[i]});
        EXPECT_EQ(gridInfo(parts[i]), places[i]) << parts[i];
    }

    e.forgetElementWidgets();
    for (const auto& w : parts) EXPECT_TRUE(gridInfo(w).empty()) << w;
    tk::call({"grid", e.btnInc});
    EXPECT_EQ(gridInfo(e.btnInc)["-in"], e.container);
    EXPECT_EQ(gridInfo(e.btnInc)["-column"], "0");  // its old cell was forgotten
    EXPECT_EQ(gridInfo(e.btnInc)["-pady"], "0");
}

TEST_F(Element, DisabledKeyboardKindStaysDisabled) {
    // For the DISABLED kind the keyboard button stays disabled and grey through disable and
    // enable, while the entry comes back to normal.
    auto r = numberRecord("Entry", "Int");
    r.withKeyboard = keyboard_DISABLED;
    auto& e = build(r);
    e.disableElementWidgets();
    e.enableElementWidgets();
    EXPECT_EQ(cget(e.widget, "-state"), "normal");
    EXPECT_EQ(cget(e.btnKeyboard, "-state"), "disabled");
    EXPECT_EQ(cget(e.btnKeyboard, "-background"), "grey");
}

// ---- Threads and lifetime ---------------------------------------------------------------

TEST_F(Element, WorkerEvaluatesThroughTheInvoker) {
    // Calling entryEval from a worker thread throws tk::WrongThread and leaves 30 in the variable.
    // The same call, passed to the main thread through invoke, clamps 30 to the limit 10 and
    // updates the snapshot; resetValChanged then clears the flag.
    auto r = numberRecord("Entry", "Int");
    r.maxVal = Number(10LL);
    auto& e = build(r);
    var->set("30");

    auto direct = std::async(std::launch::async, [&] { e.entryEval(); });
    EXPECT_THROW(direct.get(), tk::WrongThread);
    EXPECT_EQ(var->get(), "30");

    auto viaInvoker = std::async(std::launch::async, [&] {
        tktest::mainThread().invoke([&] {
            e.entryEval();
            e.resetValChanged();
        });
    });
    ASSERT_TRUE(
        tktest::waitUntil([&] { return viaInvoker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    viaInvoker.get();
    EXPECT_EQ(var->get(), "10");
    EXPECT_EQ(e.currVal, "10");
    EXPECT_FALSE(e.valChanged);
}

TEST_F(Element, ADeadElementLeavesItsWidgetsDisarmed) {
    // Destroying the element objects leaves their widgets alive. Clicks, keys and pointer entry on
    // them then do nothing: no background errors, and the variable keeps 5.
    auto r = numberRecord("SelectH", "Int");
    auto& e = build(r);
    const std::string entry = e.widget;
    const std::string inc = e.btnInc;
    elements.clear();
    EXPECT_TRUE(tk::windowExists(entry));
    tktest::click(inc);
    tktest::pressKey(entry, "Return");
    tktest::enter(entry);
    const auto errors = tktest::takeBackgroundErrors();
    // The message after << is built only when the expectation fails, so errors.front() is read
    // only when errors is not empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(var->get(), "5");
}

}  // namespace
