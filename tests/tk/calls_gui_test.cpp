// Calls, variables, commands and bindings: text reaches Tcl verbatim and never runs.
#include "tktest.h"
#include "tk/command.h"
#include "tk/interp.h"
#include "tk/var.h"
#include "tk/widgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

// The s suffix keeps the embedded NULs, which a plain literal would cut at the first one. The
// other entries cover Tcl brackets, braces, dollar signs, quotes and comment marks, non-ASCII
// UTF-8, backslashes, percent signs of the kind bind substitutes, empty text, edge spaces and a
// line break.
const std::string kHostile[] = {
    "[exec rm -rf /]",
    "{unbalanced",
    "unbalanced}",
    "$tcl_version",
    "\"; set ::x 1; #",
    "a\0b"s,
    "\0"s,
    "Grüße ✓ 日本語",
    "back\\slash \\n [set ::x 2]",
    "%W %X 50% %%",
    "",
    "  leading and trailing  ",
    "line1\nline2",
};

// Replaces exec and watches ::x so that a fault here can run nothing harmful and is seen.
class Hostile : public testing::Test {
protected:
    // The real exec is moved aside and replaced by a proc that only sets ::execRan. Any text that
    // did get evaluated and called exec leaves that mark instead of running a program. Both
    // markers are unset last, so nothing from an earlier test can show up here.
    void SetUp() override {
        tk::call({"rename", "exec", "zephrinRealExec"});
        tk::call({"proc", "exec", "args", "set ::execRan 1"});
        tk::call({"unset", "-nocomplain", "::x", "::execRan"});
    }
    void TearDown() override {
        // The replacement proc must be deleted (renamed to the empty name) before the real exec is
        // renamed back, because Tcl's rename fails when the target name already exists.
        tk::call({"rename", "exec", ""});
        tk::call({"rename", "zephrinRealExec", "exec"});
    }
    void expectNothingRan() {
        // Only evaluated text can create these variables: ::x comes from the entries that contain
        // "set ::x", and ::execRan from the replacement exec. "0" therefore means no entry ran as
        // a script.
        EXPECT_EQ(tk::callText({"info", "exists", "::x"}), "0");
        EXPECT_EQ(tk::callText({"info", "exists", "::execRan"}), "0");
    }
};

TEST_F(Hostile, VariablesKeepTextVerbatim) {
    tk::Var var;
    for (const std::string& text : kHostile) {
        // Each entry takes three paths: a C++ write read back by C++, a C++ write read by Tcl's
        // own set, and a Tcl write read by C++. A text that only round-trips inside the wrapper
        // still fails one of them.
        var.set(text);
        EXPECT_EQ(var.get(), text);
        // Read back through Tcl itself, and written by Tcl.
        EXPECT_EQ(tk::callText({"set", var.name()}), text);
        tk::call({"set", var.name(), text});
        EXPECT_EQ(var.get(), text);
    }
    expectNothingRan();
}

TEST_F(Hostile, WidgetOptionsAndCommandArgumentsKeepTextVerbatim) {
    const std::string label = tk::childPath(".", tk::uniqueName("label"));
    const std::string button = tk::childPath(".", tk::uniqueName("button"));
    std::vector<tk::Args> seen;
    tk::Command command([&](const tk::Args& args) { seen.push_back(args); }, "hostile");
    tk::call({"label", label});
    tk::call({"button", button});
    tk::call({"pack", label, button});
    tktest::update();
    for (const std::string& text : kHostile) {
        tk::call({label, "configure", "-text", text});
        EXPECT_EQ(tk::callText({label, "cget", "-text"}), text);

        seen.clear();
        // The callback stores the words text and the integer 7 in the button's -command script.
        // The click runs that script through Tcl, and the handler must see two strings back, the
        // number as "7".
        tk::call({button, "configure", "-command", tk::Word(command.callback({text, 7}))});
        tktest::click(button);
        ASSERT_EQ(seen.size(), 1u) << text;
        EXPECT_EQ(seen[0], (tk::Args{text, "7"}));

        seen.clear();
        // Calling the command by its name passes the two words as separate Tcl arguments with no
        // script in between. Both must arrive unchanged.
        tk::call({command.name(), text, text});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], (tk::Args{text, text}));
    }
    tktest::update();
    expectNothingRan();
}

TEST_F(Hostile, BindingWordsArePassedLiterally) {
    const std::string frame = tk::childPath(".", tk::uniqueName("frame"));
    tk::call({"frame", frame, "-width", 50, "-height", 50});
    tk::call({"pack", frame});
    tktest::update();
    std::vector<tk::Args> seen;
    tk::Command command([&](const tk::Args& args) { seen.push_back(args); }, "bound");
    for (const std::string& text : kHostile) {
        // Only the "a\0b" and "\0" entries are skipped.
        if (text.find('\0') != std::string::npos) continue;  // a binding script is C text
        seen.clear();
        // The frame's <Enter> binding is emptied first so that bindAdd, which appends, leaves
        // exactly one call for this pass.
        tk::call({"bind", frame, "<Enter>", ""});
        // Tk must replace "%W" with the frame's path. The entry "%W %X 50% %%" must still reach
        // the handler with every percent sign untouched.
        tk::bindAdd(frame, "<Enter>", command, {"%W", text});
        tktest::enter(frame);
        ASSERT_EQ(seen.size(), 1u) << text;
        EXPECT_EQ(seen[0], (tk::Args{frame, text}));
    }
    expectNothingRan();
}

TEST_F(Hostile, ResultsComeBackVerbatim) {
    // "string range 0 end" returns the whole string, a round trip through Tcl alone. The second
    // loop returns a C++ command's result through the wrapper.
    for (const std::string& text : kHostile) EXPECT_EQ(tk::callText({"string", "range", text, 0, "end"}), text);
    tk::Command echo([](const tk::Args& args) { return args.at(0); }, "echo");
    for (const std::string& text : kHostile) EXPECT_EQ(tk::callText({echo.name(), text}), text);
    expectNothingRan();
}

// A Word keeps its C++ type. A double keeps ".0", so 3.0 shows "3.0" and not "3". A bool shows
// "1". 9007199254740993 is 2^53+1, which a double cannot hold, so it only comes through exactly as
// an integer.
TEST(Numbers, KeepTheirTclType) {
    tk::Var var;
    struct Case {
        tk::Word word;
        const char* shown;
    } cases[] = {{7, "7"},
                 {-12LL, "-12"},
                 {3.0, "3.0"},
                 {0.1, "0.1"},
                 {20.0, "20.0"},
                 {true, "1"},
                 {5699.999999999999, "5699.999999999999"},
                 {9007199254740993LL, "9007199254740993"}};
    for (const Case& c : cases) {
        var.setWord(c.word);
        EXPECT_EQ(var.get(), c.shown);
    }
    var.setNumber(7);
    EXPECT_EQ(var.get(), "7");
    var.setNumber(3.0);
    EXPECT_EQ(var.get(), "3.0");
    const std::string label = tk::childPath(".", tk::uniqueName("label"));
    tk::call({"label", label, "-textvariable", var.name()});
    // The label reads its text from the variable, so Tk shows the double's "3.0" form too.
    EXPECT_EQ(tk::callText({label, "cget", "-text"}), "3.0");
    EXPECT_EQ(tk::callInt({"expr", 6, "*", 7}), 42);
    // A result of "1.5" is not an integer, so callInt throws.
    EXPECT_THROW(tk::callInt({"expr", 1.5}), tk::Error);
    // ~0ULL is 18446744073709551615, above the largest signed 64-bit value, and Word refuses it.
    EXPECT_THROW(tk::Word(~0ULL), tk::Error);
}

TEST(Calls, ErrorsCarryTclText) {
    try {
        tk::call({"winfo", "width", ".no.such.window"});
        FAIL() << "no error";
    } catch (const tk::Error& e) {
        EXPECT_NE(std::string(e.what()).find(".no.such.window"), std::string::npos);
        // Besides the message, the error keeps Tcl's errorInfo text.
        EXPECT_FALSE(e.errorInfo().empty());
    }
}

TEST(Commands, ExceptionsBecomeTclErrors) {
    // A std::exception's what() becomes the Tcl error text verbatim, brackets and the unbalanced
    // brace included. Any other thrown type, an int here, gives "unknown error".
    tk::Command throwing([]() -> std::string { throw std::runtime_error("boom [x] {y"); }, "throwing");
    tk::Command strange([] { throw 42; }, "strange");
    try {
        tk::call({throwing.name()});
        FAIL() << "no error";
    } catch (const tk::Error& e) {
        EXPECT_STREQ(e.what(), "boom [x] {y");
    }
    try {
        tk::call({strange.name()});
        FAIL() << "no error";
    } catch (const tk::Error& e) {
        EXPECT_STREQ(e.what(), "unknown error");
    }

    // From the event loop the error reaches the background-error handler.
    tk::call({"after", 0, tk::Word(throwing.callback())});
    // The after 0 script runs inside update and has no caller to return an error to. Its error
    // therefore goes to the background handler, whose messages the harness collects.
    tktest::update();
    EXPECT_EQ(tktest::takeBackgroundErrors(), std::vector<std::string>{"boom [x] {y"});
}

TEST(Commands, AreDeletedWithTheirOwner) {
    std::string name;
    {
        tk::Command command([] {}, "short");
        name = command.name();
        EXPECT_EQ(tk::callText({"info", "commands", name}), name);
        // The Tcl command follows the move, so moved answers to the same name. Only after both
        // objects leave the block is the name gone, and calling it is then an error.
        tk::Command moved = std::move(command);
        EXPECT_EQ(moved.name(), name);
        EXPECT_FALSE(command.valid());
    }
    EXPECT_EQ(tk::callText({"info", "commands", name}), "");
    EXPECT_THROW(tk::call({name}), tk::Error);
}

TEST(Commands, MayDestroyThemselvesWhileRunning) {
    // The owner lives on the heap so the callback can reset it in the middle of its own call.
    // captured is held by value, runs counts after the reset, and info commands afterwards shows
    // the command was deleted once the call ended.
    auto owner = std::make_unique<tk::Command>();
    int runs = 0;
    std::string captured = "still here";
    *owner = tk::Command(
        [&owner, &runs, captured]() {
            owner.reset();  // e.g. a Close button that deletes its window object
            ++runs;
            return captured;  // the callable is still alive until it returns
        },
        "selfDestroy");
    const std::string name = owner->name();
    EXPECT_EQ(tk::callText({name}), "still here");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(tk::callText({"info", "commands", name}), "");
}

TEST(Bindings, AddToExistingOnesAndRemoveOnlyTheirOwn) {
    const std::string frame = tk::childPath(".", tk::uniqueName("frame"));
    tk::call({"frame", frame, "-width", 40, "-height", 40});
    tk::call({"pack", frame});
    tktest::update();
    tk::Var tclSide;
    tk::call({"bind", frame, "<Enter>", "set " + tclSide.name() + " seen"});  // the widget's own binding
    int first = 0, second = 0;
    tk::Command a([&] { ++first; }, "a");
    tk::Command b([&] { ++second; }, "b");
    // Words with line breaks make a binding span several lines of the tag's script.
    tk::bindAdd(frame, "<Enter>", a, {"two\nlines", "%W"});
    tk::bindAdd(frame, "<Enter>", b, {"x\ny"});
    tktest::enter(frame);
    EXPECT_EQ(tclSide.get(), "seen");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // bindRemove takes out only a's part, even though a's words spanned two lines. b and the Tcl
    // script still run.
    tk::bindRemove(frame, "<Enter>", a);
    tclSide.set("");
    tktest::enter(frame);
    EXPECT_EQ(tclSide.get(), "seen");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    tk::bindRemove(frame, "<Enter>", b);
    // With both commands removed, the binding is again exactly the original script.
    EXPECT_EQ(tk::callText({"bind", frame, "<Enter>"}), "set " + tclSide.name() + " seen");
}

TEST(Bindings, BreakStopsTheClassBinding) {
    const std::string button = tk::childPath(".", tk::uniqueName("button"));
    int commandRuns = 0, bindingRuns = 0;
    tk::Command command([&] { ++commandRuns; }, "pressed");
    tk::Command stop(
        [&] {
            ++bindingRuns;
            throw tk::Break{};
        },
        "stop");
    tk::call({"button", button, "-text", "B", "-command", tk::Word(command.callback())});
    tk::call({"pack", button});
    tktest::update();
    tktest::click(button);
    EXPECT_EQ(commandRuns, 1);
    // Tk runs a widget's own binding before its Button class binding. Throwing tk::Break there
    // ends the event, so the class binding that invokes -command is skipped on this click.
    tk::bindAdd(button, "<ButtonRelease-1>", stop);
    tktest::click(button);
    EXPECT_EQ(bindingRuns, 1);
    EXPECT_EQ(commandRuns, 1);
}

TEST(Variables, TracesSeeEveryWriteAndEndWithTheirHandle) {
    tk::Var var;
    std::vector<std::string> seen;
    // Writes from C++, from Tcl's set and from setNumber all reach the trace.
    tk::TraceHandle trace = var.traceWrite([&] { seen.push_back(var.get()); });
    var.set("a");
    tk::call({"set", var.name(), "b"});
    // After the unset, the next write (setNumber) is still recorded.
    var.unset();  // a widget or a script may unset it: the trace stays
    EXPECT_FALSE(var.exists());
    var.setNumber(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "3"}));
    // Resetting the handle ends the trace, so "d" is not recorded.
    trace.reset();
    var.set("d");
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Variables, ATraceThatThrowsReportsAndTheWriteStands) {
    tk::Var var;
    auto trace = var.traceWrite([] { throw std::runtime_error("bad value"); });
    // The trace's exception does not undo the write. Its message goes to the background errors,
    // and "unknown error" stands in for a type that is not a std::exception.
    var.set("kept");
    EXPECT_EQ(var.get(), "kept");
    EXPECT_EQ(tktest::takeBackgroundErrors(), std::vector<std::string>{"bad value"});
    trace.reset();
    auto strange = var.traceWrite([] { throw 42; });
    var.set("kept too");
    EXPECT_EQ(var.get(), "kept too");
    EXPECT_EQ(tktest::takeBackgroundErrors(), std::vector<std::string>{"unknown error"});
}

TEST(Variables, ATraceMayRemoveItselfWhileRunning) {
    tk::Var var;
    auto trace = std::make_unique<tk::TraceHandle>();
    int runs = 0;
    *trace = var.traceWrite([&] {
        ++runs;
        // The trace resets its own handle while running, so the second set finds no trace and runs
        // stays 1.
        trace.reset();
    });
    var.set("1");
    var.set("2");
    EXPECT_EQ(runs, 1);
}

TEST(Variables, OwnedNamesAreUnsetAndBoundNamesStay) {
    std::string owned;
    {
        // A Var made without a name owns its variable and unsets it when destroyed. A Var given a
        // name only binds to that variable and leaves it in place.
        tk::Var a;
        owned = a.name();
        tk::Var b("zephrinTestBound");
        b.set("x");
    }
    EXPECT_EQ(tk::callText({"info", "exists", owned}), "0");
    EXPECT_EQ(tk::callText({"set", "zephrinTestBound"}), "x");
    tk::call({"unset", "zephrinTestBound"});
    // Reading a named variable that no longer exists gives empty text.
    EXPECT_EQ(tk::Var("zephrinTestBound").get(), "");
}

}  // namespace
