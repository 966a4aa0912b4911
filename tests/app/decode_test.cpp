// What the shell makes of the settings and its records: the torque unit it takes from the
// settings, the passcode lock, the action buttons, and the Unit arrows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/passcode_lock.h"
#include "app/unit_step.h"
#include "app/zephrindict.h"
#include "gui/value_var.h"
#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"

namespace {

// What the Unit field shows is the display unit; a setting it shows as a raw value is cNm.
TEST(TorqueUnit, ASettingOutsideTheUnitListIsCnm) {
    using values::Value;
    // This plain TEST has no fixture, so it sets up the settings records first.
    optsdict_InitModule([] { return std::make_shared<gui::PlainVar>(); });
    struct Case {
        Value setting;
        int unit;
        const char* shows;
    };
    // A setting selects a unit only as an integer from 0 to 3 or as the unit's exact text. The
    // integer 4, the double 2.0 and the text "2" all map to unit 0 and are shown raw.
    for (const Case& c : std::vector<Case>{{Value{0LL}, 0, "cNm"},
                                           {Value{1LL}, 1, "kgf.cm"},
                                           {Value{2LL}, 2, "lbf.in"},
                                           {Value{3LL}, 3, "in.oz"},
                                           {Value{4LL}, 0, "4"},
                                           {Value{-1LL}, 0, "-1"},
                                           {Value{65535LL}, 0, "65535"},
                                           {Value{2.0}, 0, "2.0"},
                                           {Value{1.5}, 0, "1.5"},
                                           {Value{std::string("lbf.in")}, 2, "lbf.in"},
                                           {Value{std::string("2")}, 0, "2"}}) {
        SCOPED_TRACE(values::toText(c.setting));
        EXPECT_EQ(app::configuration::unitOfSetting(c.setting), c.unit);
        EXPECT_EQ(opts_loadText(*optsdict_UnnitSelDict, c.setting), c.shows);
    }
}

// Only a numeric 1, whether integer or double, makes the lock ask. The values 2, -1 and 1.5 do
// not, and neither do the texts "1" and "On".
TEST(PasscodeLock, AsksOnlyWhenEnableIsOnAndOpensOnlyForThePasscode) {
    using values::Value;
    EXPECT_TRUE(app::passcodeLockAsks(Value{1LL}));
    EXPECT_TRUE(app::passcodeLockAsks(Value{1.0}));
    for (const Value& v :
         {Value{0LL}, Value{2LL}, Value{-1LL}, Value{std::string("1")}, Value{std::string("On")}, Value{1.5}})
        EXPECT_FALSE(app::passcodeLockAsks(v));

    // The lock opens only when the entered number equals a passcode stored as a number. No entry
    // never opens it, even against a passcode of 0, and a passcode stored as text never opens it.
    EXPECT_TRUE(app::passcodeLockOpens(Value{1234LL}, 1234));
    EXPECT_TRUE(app::passcodeLockOpens(Value{0LL}, 0));
    EXPECT_FALSE(app::passcodeLockOpens(Value{1234LL}, 1235));
    EXPECT_FALSE(app::passcodeLockOpens(Value{1234LL}, std::nullopt));
    EXPECT_FALSE(app::passcodeLockOpens(Value{0LL}, std::nullopt));
    EXPECT_FALSE(app::passcodeLockOpens(Value{std::string("1234")}, 1234));
}

// Four records, checked in list order; each pair in want gives a record's label text and then its
// button text.
TEST(ActionButtonRecords, FourTextButtonsInOrder) {
    ASSERT_EQ(zephrindict_Dictionaries.size(), 4U);
    const std::vector<std::pair<const char*, const char*>> want = {
        {"Serial Number", "Download"}, {"Serial Number", "Read"}, {"Save", "Save"}, {"Serial Number", "Open"}};
    // The first and last entries are the named Download and Open Terminal records.
    EXPECT_EQ(zephrindict_Dictionaries[0], zephrindict_BtnDownloadDict);
    EXPECT_EQ(zephrindict_Dictionaries[3], zephrindict_BtnOpenTerminalDict);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const guiElementDict& r = *zephrindict_Dictionaries[i];
        EXPECT_EQ(r.labelTxt, want[i].first);
        EXPECT_EQ(r.txtWdg, want[i].second);
        EXPECT_EQ(r.withLabel, false);
        EXPECT_EQ(r.bgLabel, "steelblue");
        EXPECT_EQ(r.fgLabel, "white");
        EXPECT_EQ(r.btnsBg, "steelblue");
        EXPECT_EQ(r.btnActBg, "grey");
        EXPECT_EQ(r.wdgType, "Button");
        EXPECT_EQ(r.wdgContent, "Text");
        // Before InitModule runs, no record has a variable, limits, a default or a size.
        EXPECT_FALSE(r.maxUpdateVar || r.maxVal || r.minUpdateVar || r.minVal || r.default_);
        EXPECT_FALSE(r.widthWdg || r.heightWdg);
    }
    // InitModule gives each record a variable and a size of 10 by 2.
    zephrindict_InitModule([] { return std::make_shared<gui::PlainVar>(); });
    for (const guiElementDictPtr& r : zephrindict_Dictionaries) {
        ASSERT_TRUE(r->updateVar);
        EXPECT_EQ(r->widthWdg, 10);
        EXPECT_EQ(r->heightWdg, 2);
    }
    // Each record gets its own variable rather than a shared one.
    EXPECT_NE(zephrindict_Dictionaries[0]->updateVar, zephrindict_Dictionaries[1]->updateVar);
}

}  // namespace

namespace {

// The right arrow steps up and the left arrow steps down, stopping at 0 and 3. A setting outside
// the list steps into it, to 0 going right and to 3 going left.
TEST(UnitStepping, EachArrowFromEachUnitStopsAtTheEnds) {
    using values::Value;
    // The settings records are set up here because this plain TEST has no fixture.
    optsdict_InitModule([] { return std::make_shared<gui::PlainVar>(); });
    struct Case {
        Value setting;
        long long right, left;
    };
    // The text "cNm" counts as unit 0, but "CNM" is outside the list, so the case of the text
    // matters.
    for (const Case& c : std::vector<Case>{{Value{0LL}, 1, 0},
                                           {Value{1LL}, 2, 0},
                                           {Value{2LL}, 3, 1},
                                           {Value{3LL}, 3, 2},
                                           // Outside the list: into it, as the field steps.
                                           {Value{7LL}, 0, 3},
                                           {Value{-1LL}, 0, 3},
                                           {Value{2.0}, 0, 3},
                                           {Value{std::string("cNm")}, 1, 0},
                                           {Value{std::string("CNM")}, 0, 3}}) {
        SCOPED_TRACE(values::toText(c.setting));
        EXPECT_EQ(app::unitAfterArrow(c.setting, true), c.right);
        EXPECT_EQ(app::unitAfterArrow(c.setting, false), c.left);
    }
}

}  // namespace
