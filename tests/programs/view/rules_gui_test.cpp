// The parameter rules on real fields: clicks on the arrows move the widgets' states, values and
// limits, typed limits move the targets, and a disabled arrow runs no rule.
#include "gui/view/element.h"
#include "programs/view/progs_rules_gui.h"
#include "programs/view/progs_view.h"
#include "tk/data_files.h"
#include "tk/interp.h"
#include "tk/widgets.h"
#include "tktest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ProgRuleBindings : public ::testing::Test {
protected:
    static void SetUpTestSuite() { progs_InitData(progs_TkVarFactory()); }

    void SetUp() override {
        progs_TorqueLimitInd = 0;
        top = tk::childPath(".", tk::uniqueName("rules"));
        tk::call({"toplevel", top});
        for (std::size_t i = 0; i < progsdict_Dictionaries.size(); ++i) {
            owned.push_back(std::make_unique<wgui_GuiElement>(top, static_cast<long long>(i % 28),
                                                              static_cast<long long>(i / 28) * 6,
                                                              *progsdict_Dictionaries[i], top, tk::dataFolder()));
            fields.push_back(owned.back().get());
        }
        progs_Programs.clear();
        progs_CreatePrograms();
        progs_Programs[0].LoadAllValues(progs_ElementsOf(fields));
        bindings = progs_BindRules(fields, {[this] { return onScreen; }, [] { return progs_TorqueLimitInd.load(); }});
        progs_RunFirstRules(fields);
        progs_setPrgLimits(fields, 0);
        tktest::update();
    }

    void TearDown() override {
        bindings.reset();
        owned.clear();
        fields.clear();
        tk::call({"destroy", top});
    }

    wgui_GuiElement& F(int i) { return *fields.at(static_cast<std::size_t>(i)); }
    std::string value(int i) { return F(i).updateVar->get(); }
    std::string state(int i) { return tktest::cget(F(i).widget, "-state"); }
    static progs_ProgData& prog(int n) { return progs_Programs.at(static_cast<std::size_t>(n - 1)); }

    std::string top;
    std::vector<std::unique_ptr<wgui_GuiElement>> owned;
    std::vector<wgui_GuiElement*> fields;
    std::unique_ptr<progs_RuleBindings> bindings;
    std::optional<int> onScreen = 12;
};

TEST_F(ProgRuleBindings, SwitchArrowsMoveTheirFieldsAndTheLimits) {
    EXPECT_EQ(state(25), "disabled");  // Ramp On/Off starts "Off"
    tktest::click(F(14).btnInc);
    EXPECT_EQ(value(14), "On");
    EXPECT_EQ(state(25), "normal");
    EXPECT_EQ(tktest::cget(F(25).btnInc, "-state"), "normal");
    F(25).updateVar->set("1.5");
    tktest::click(F(14).btnDec);
    EXPECT_EQ(value(14), "Off");
    EXPECT_EQ(state(25), "disabled");
    EXPECT_EQ(value(25), "0.3");

    // Run Time on: Max Time fixed at 20, Min Time below Run Time.
    F(28).updateVar->set("9.0");
    tktest::click(F(15).btnInc);
    EXPECT_EQ(value(15), "On");
    EXPECT_EQ(value(28), "20");
    EXPECT_EQ(state(26), "normal");
    EXPECT_EQ(F(27).maxUpdateVar, F(26).updateVar);
    tktest::click(F(15).btnDec);
    EXPECT_EQ(value(26), "0.0");
    EXPECT_EQ(F(27).maxUpdateVar, F(28).updateVar);
}

// Under angle control the running-torque selector is locked: a release on its disabled arrow
// neither steps it nor unlocks its fields.
TEST_F(ProgRuleBindings, TaControlAndADisabledArrow) {
    tktest::click(F(12).btnInc);
    EXPECT_EQ(value(12), "Angle Control");
    EXPECT_EQ(state(0), "disabled");
    EXPECT_EQ(state(3), "normal");
    EXPECT_EQ(value(48), "Off");
    EXPECT_EQ(tktest::cget(F(48).btnInc, "-state"), "disabled");
    for (int i : {49, 50, 53, 54}) EXPECT_EQ(state(i), "disabled") << i;

    tktest::click(F(48).btnInc);
    EXPECT_EQ(value(48), "Off");
    for (int i : {49, 50, 51, 52, 53, 54}) EXPECT_EQ(state(i), "disabled") << i;

    tktest::click(F(12).btnDec);
    EXPECT_EQ(value(12), "Torque Control");
    tktest::click(F(48).btnInc);
    EXPECT_EQ(value(48), "Time - Avg - Compensate");
    for (int i : {49, 50, 53, 54}) EXPECT_EQ(state(i), "normal") << i;
    EXPECT_EQ(state(51), "disabled");

    tktest::click(F(13).btnInc);  // angle count from the lever
    EXPECT_EQ(state(6), "disabled");
    tktest::click(F(11).btnDec);  // downshift by torque
    EXPECT_EQ(state(9), "normal");
    EXPECT_EQ(state(10), "disabled");
    EXPECT_TRUE(tktest::dialogs().calls().empty());
}

// A limit typed below the disabled target drags it along, in the program on screen only.
TEST_F(ProgRuleBindings, TypedLimitsMoveTheTargetOfTheProgramOnScreen) {
    progs_CurrentProgramUpdVar->set("3");  // the selector's text plays no part
    F(3).updateVar->set("360");
    F(5).updateVar->set("50");
    tktest::focus(F(4).widget);
    tk::call({F(4).widget, "delete", 0, "end"});
    tktest::typeText(F(4).widget, "100");
    tktest::pressKey(F(4).widget, "Return");
    EXPECT_EQ(value(4), "100");
    EXPECT_EQ(value(3), "100");
    EXPECT_EQ(prog(12).valuesArray[3], values::Value(100LL));
    EXPECT_EQ(prog(3).valuesArray[3], values::Value(0LL));

    // The left arrow of Angle Max at the target pushes the target down first.
    tktest::click(F(4).btnDec);
    EXPECT_EQ(value(3), "99");
    EXPECT_EQ(value(4), "99");

    // Without a program on screen nothing moves.
    onScreen.reset();
    F(3).updateVar->set("360");
    tktest::focus(F(4).widget);
    tktest::pressKey(F(4).widget, "Return");
    EXPECT_EQ(value(3), "360");
}

TEST_F(ProgRuleBindings, LabelsAndRemovedBindings) {
    progs_updateTorqueLabelsWithUnit(fields, 3);
    tktest::update();
    EXPECT_EQ(tktest::cget(F(6).Label, "-text"), "   Starting At Value [ozf.in]");
    EXPECT_EQ(tktest::cget(F(54).Label, "-text"), "   RT Torque Max [ozf.in]");
    progs_updateTorqueLabelsWithUnit(fields, 0);
    EXPECT_EQ(F(0).labelTxtVar->get(), "Torque Target [cNm]");

    // Once the bindings are gone only the fields' own steps remain.
    bindings.reset();
    tktest::click(F(14).btnInc);
    EXPECT_EQ(value(14), "On");
    EXPECT_EQ(state(25), "disabled");
    F(3).updateVar->set("360");
    F(4).updateVar->set("100");
    tktest::focus(F(4).widget);
    tktest::pressKey(F(4).widget, "Return");
    EXPECT_EQ(value(3), "360");
    EXPECT_TRUE(tktest::takeBackgroundErrors().empty());
}

}  // namespace
