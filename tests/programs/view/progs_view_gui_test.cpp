// The program data on Tk variables and real fields: the focused field is evaluated before a
// save (also when a worker asks for the save), load errors reach the operator, and controller
// text survives the Tk variables.
#include "gui/view/element.h"
#include "programs/view/progs_view.h"
#include "tk/data_files.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"
#include "tktest.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

class ProgramFields : public ::testing::Test {
protected:
    static void SetUpTestSuite() { progs_InitData(progs_TkVarFactory()); }

    void SetUp() override {
        progs_TorqueLimitInd = 0;
        frame = tk::childPath(".", tk::uniqueName("params"));
        tk::call({"frame", frame});
        tk::call({"grid", frame});
        for (std::size_t i = 0; i < progsdict_Dictionaries.size(); ++i) {
            owned.push_back(std::make_unique<wgui_GuiElement>(
                frame, static_cast<long long>(i % 28), static_cast<long long>(i / 28) * 6, *progsdict_Dictionaries[i],
                std::nullopt, tk::dataFolder()));
            fields.push_back(owned.back().get());
        }
        progs_Programs.clear();
        progs_CreatePrograms();
        hooks = std::make_unique<progs_ViewHooks>(fields);
        progs_Programs[0].LoadAllValues(elements());
        tktest::update();
        tktest::focus(frame);
    }

    void TearDown() override {
        hooks.reset();
        owned.clear();
        fields.clear();
        tk::call({"destroy", frame});
    }

    progs_ParamElements elements() const { return progs_ElementsOf(fields); }
    wgui_GuiElement& speed() { return *fields[7]; }
    static progs_ProgData& prog(int n) { return progs_Programs.at(static_cast<std::size_t>(n - 1)); }

    // Clears the field's entry and types text into it, leaving the focus there.
    void typeInto(wgui_GuiElement& f, const std::string& text) {
        tktest::focus(f.widget);
        tk::call({f.widget, "delete", 0, "end"});
        tktest::typeText(f.widget, text);
    }

    std::string frame;
    std::vector<std::unique_ptr<wgui_GuiElement>> owned;
    std::vector<wgui_GuiElement*> fields;
    std::unique_ptr<progs_ViewHooks> hooks;
};

// A click on a button does not move the focus: what is still being typed must be brought within
// its limits before it is stored, on the main thread and when a worker asks for the save.
TEST_F(ProgramFields, TheFocusedFieldIsEvaluatedBeforeTheSave) {
    speed().minVal = gui::Number{20LL};  // the limits the editor installs
    speed().maxVal = gui::Number{850LL};
    typeInto(speed(), "5000");
    EXPECT_EQ(hooks->focusedField(), &speed());
    EXPECT_EQ(prog(1).SaveAllValues(elements()), progs_SaveValueOk);
    EXPECT_EQ(speed().updateVar->get(), "850");
    EXPECT_EQ(prog(1).valuesArray[7], values::Value(850LL));

    typeInto(speed(), "12x");
    auto worker = std::async(std::launch::async, [this] {
        return tk::MainThread::current().invoke([this] { return prog(1).SaveAllValues(elements()); });
    });
    ASSERT_TRUE(
        tktest::waitUntil([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(worker.get(), progs_SaveValueOk);
    EXPECT_EQ(prog(1).valuesArray[7], values::Value(300LL));
    const auto& calls = tktest::dialogs().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "Error");
    EXPECT_EQ(calls[0].text, "Invalid value!\nResetting to default value: 300");
}

// Only a typed entry is evaluated: the focus on an arrow button or outside the fields changes
// nothing, and without the hooks the save does not reach for the view at all.
TEST_F(ProgramFields, NothingElseIsEvaluated) {
    speed().maxVal = gui::Number{850LL};
    speed().updateVar->set("5000");
    tktest::focus(speed().btnInc);
    EXPECT_EQ(hooks->focusedField(), nullptr);
    prog(1).SaveAllValues(elements());
    EXPECT_EQ(prog(1).valuesArray[7], values::Value(5000LL));
    typeInto(speed(), "6000");
    hooks.reset();
    prog(1).SaveAllValues(elements());
    EXPECT_EQ(prog(1).valuesArray[7], values::Value(6000LL));
    EXPECT_TRUE(tktest::dialogs().calls().empty());
}

TEST_F(ProgramFields, ALoadWithBadEntriesTellsTheOperator) {
    prog(9).valuesArray[44] = 12LL;
    prog(9).LoadAllValues(elements());
    EXPECT_EQ(fields[44]->updateVar->get(), "0");
    const auto& calls = tktest::dialogs().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, tktest::DialogCall::Kind::Error);
    EXPECT_EQ(calls[0].title, "Error");
    EXPECT_EQ(calls[0].text,
              "Program 9 holds values that cannot be shown:\nVNKX88/DLM880: option 12 is not in its list\n"
              "These fields show their default values.");
}

// Bytes above 127 and NULs inside a text reach the entry and come back as they came.
TEST_F(ProgramFields, ControllerTextSurvivesTheTkVariables) {
    const std::string code = std::string("\xC4\x01Z\xFF") + std::string(12, '\0');
    const std::string desc = std::string("A\0B", 3) + std::string(27, ' ');
    prog(2).valuesArray[43] = code;
    prog(2).valuesArray[46] = desc;
    prog(2).LoadAllValues(elements());
    EXPECT_EQ(tk::callText({fields[43]->widget, "get"}), "\xC3\x84\x01Z\xC3\xBF");
    EXPECT_EQ(fields[46]->updateVar->get(), std::string("A\0B", 3));
    EXPECT_EQ(prog(2).SaveAllValues(elements()), progs_SaveValueOk);
    EXPECT_EQ(prog(2).valuesArray[43], values::Value(code));
    EXPECT_EQ(prog(2).valuesArray[46], values::Value(desc));
    // Torques shown in kgf.cm go back unchanged.
    prog(2).valuesArray[0] = 5000LL;
    progs_TorqueLimitInd = 1;
    prog(2).LoadAllValues(elements());
    EXPECT_EQ(tk::callText({fields[0]->widget, "get"}), "0.05");
    tktest::focus(fields[0]->widget);
    tktest::focus(frame);  // in and out: the field's own evaluation runs
    prog(2).SaveAllValues(elements());
    EXPECT_EQ(prog(2).valuesArray[0], values::Value(5000LL));
}

}  // namespace
