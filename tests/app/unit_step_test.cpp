// The Unit setting after an arrow of the settings pop-up's Unit field.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/unit_step.h"
#include "gui/value_var.h"
#include "settings/optsdict.h"

namespace {

// Each case gives a Unit setting and the unit that the right arrow (true) and the left arrow
// (false) lead to. Within the list 0 to 3 an arrow moves by one and stops at the ends, so right
// from 3 stays 3 and left from 0 stays 0.
TEST(UnitStepping, EachArrowFromEachUnitStopsAtTheEnds) {
    using values::Value;
    // The settings module is set up first, with the given factory making plain variables for it.
    optsdict_InitModule([] { return std::make_shared<gui::PlainVar>(); });
    struct Case {
        Value setting;
        long long right, left;
    };
    // Outside the list, 7 and -1 both go right to 0 and left to 3. The double 2.0 counts as
    // outside. The text "cNm" steps as unit 0 does, while "CNM" counts as outside, so the match is
    // case-sensitive.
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
        // Each failure is labelled with the setting as text.
        SCOPED_TRACE(values::toText(c.setting));
        EXPECT_EQ(app::unitAfterArrow(c.setting, true), c.right);
        EXPECT_EQ(app::unitAfterArrow(c.setting, false), c.left);
    }
}

}  // namespace
