// The tool's handler for errors in Tk callbacks: an error thrown by a button's command or by a
// bound event ends that callback only; the operator sees an "Error" box, one diagnostic line is
// written, and the main window goes on working.

#include <sstream>
#include <stdexcept>

#include "app/view/callback_errors.h"
#include "programs/progsdict.h"
#include "shell_fixture.h"
#include "tk/command.h"
#include "values/diagnostics.h"
#include "values/exception_text.h"

namespace {

using namespace apptest;
using tktest::DialogCall;

class CallbackErrors : public ShellTest {
protected:
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        std::istringstream in(diagnostics.str());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    DialogCall box(const std::string& message) {
        return {DialogCall::Kind::Error, "Error", app::callbackErrorText(message)};
    }

    std::ostringstream diagnostics;
};

TEST_F(CallbackErrors, AButtonCommandOrABindingThatFailsShowsAnErrorBoxAndTheWindowGoesOn) {
    values::ScopedDiagnosticStream capture(diagnostics);
    {
        const app::CallbackErrors handler;
        int runs = 0;
        tk::Command command(
            [&runs] {
                ++runs;
                throw std::runtime_error("the step count is not a number");
            },
            "failingCommand");
        tk::Command bound([] { throw std::runtime_error("no program 65"); }, "failingBinding");
        const std::string button = ".failing";
        tk::call({"button", button, "-text", "Fail", "-command", command.callback()});
        tk::call({"grid", button, "-row", 2, "-column", 0});
        tk::bindAdd(button, "<Key-x>", bound);
        tktest::update();

        tktest::click(button);
        tktest::pressKey(button, "x");
        EXPECT_EQ(tktest::dialogs().calls(),
                  (std::vector<DialogCall>{box("the step count is not a number"), box("no program 65")}));
        EXPECT_EQ(lines(), (std::vector<std::string>{"Error in a callback: the step count is not a number",
                                                     "Error in a callback: no program 65"}));
        EXPECT_TRUE(tktest::takeBackgroundErrors().empty());

        // The editor's navigation meets a field that cannot be saved: the same box, and the
        // program on screen stays.
        progs_ProgGui& ed = editor();
        wgui_GuiElement& angle = field(progsdict_AngleTargDict);
        tktest::focus(shell->widgets().zephrin_BtnOpts);
        angle.updateVar->set("12x");
        tktest::dialogs().clear();
        tktest::click(ed.progSelNum->btnInc);
        ASSERT_EQ(tktest::dialogs().calls().size(), 1u);
        EXPECT_EQ(tktest::dialogs().calls()[0].title, "Error");
        EXPECT_NE(tktest::dialogs().calls()[0].text.find("Angle Target: \"12x\" is not a number"), std::string::npos);
        EXPECT_EQ(progs_ProgramOnScreen(), 1);

        // The window goes on: the button runs again, a pop-up opens, and the mended field lets
        // the arrow move on.
        tktest::dialogs().clear();
        tktest::click(button);
        EXPECT_EQ(runs, 2);
        tktest::click(shell->widgets().zephrin_BtnSeqs);
        EXPECT_TRUE(shell->sequencesEditor());
        shell->closePopup();
        angle.updateVar->set("0");
        tktest::click(ed.progSelNum->btnInc);
        EXPECT_EQ(progs_ProgramOnScreen(), 2);
        EXPECT_EQ(tktest::dialogs().calls(), (std::vector<DialogCall>{box("the step count is not a number")}));
        tk::call({"destroy", button});
    }
    // Gone with its owner: the handler it replaced is back.
    tktest::dialogs().clear();
    tk::reportBackgroundError("after the handler");
    EXPECT_EQ(tktest::takeBackgroundErrors(), std::vector<std::string>{"after the handler"});
    EXPECT_TRUE(tktest::dialogs().calls().empty());
}

// An error that carries no text, a Tcl error without a message or a C++ exception of no known
// kind, reads the same in the box and in the log.
TEST_F(CallbackErrors, AnErrorWithoutTextReadsTheSameWhereverItComesFrom) {
    values::ScopedDiagnosticStream capture(diagnostics);
    const app::CallbackErrors handler;
    tk::Command throwsNoText([] { throw 42; }, "throwsNoText");
    tk::call({"after", 0, tk::Word(throwsNoText.callback())});
    tk::call({"after", 0, tk::list({"error", ""})});
    tktest::update();
    const std::string unknown(values::kUnknownErrorText);
    EXPECT_EQ(tktest::dialogs().calls(), (std::vector<DialogCall>{box(unknown), box(unknown)}));
    EXPECT_EQ(lines(), std::vector<std::string>(2, "Error in a callback: " + unknown));
}

}  // namespace
