// The records of the four action buttons: their table, and what zephrindict_InitModule completes.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "app/zephrindict.h"
#include "gui/value_var.h"

namespace {

// The two loops must stay in this order: the first reads the table as declared, where every bound,
// default, width and height is still unset, and only then does zephrindict_InitModule fill in
// width 10, height 2 and an updateVar for each of the four records.
TEST(ActionButtonRecords, FourTextButtonsInOrder) {
    ASSERT_EQ(zephrindict_Dictionaries.size(), 4U);
    const std::vector<std::pair<const char*, const char*>> want = {
        {"Serial Number", "Download"}, {"Serial Number", "Read"}, {"Save", "Save"}, {"Serial Number", "Open"}};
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
        EXPECT_FALSE(r.maxUpdateVar || r.maxVal || r.minUpdateVar || r.minVal || r.default_);
        EXPECT_FALSE(r.widthWdg || r.heightWdg);
    }
    // The factory builds a new PlainVar on each call, so the final check that records 0 and 1 hold
    // different vars shows each record gets its own variable rather than one shared instance.
    zephrindict_InitModule([] { return std::make_shared<gui::PlainVar>(); });
    for (const guiElementDictPtr& r : zephrindict_Dictionaries) {
        ASSERT_TRUE(r->updateVar);
        EXPECT_EQ(r->widthWdg, 10);
        EXPECT_EQ(r->heightWdg, 2);
    }
    EXPECT_NE(zephrindict_Dictionaries[0]->updateVar, zephrindict_Dictionaries[1]->updateVar);
}

}  // namespace
