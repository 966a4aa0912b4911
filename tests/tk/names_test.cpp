// Generated widget names and path helpers (no display needed).
#include "tk/widgets.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Each stem must yield a name starting with its expected prefix. The cases show letters and digits
// kept and the first letter lowercased. An empty stem or one starting with a digit gets a leading
// "w". For example, "Ä.b-c_d" gives "bcd".
TEST(UniqueName, IsAValidUniqueChildNameWithoutUnderscore) {
    struct Case {
        const char* stem;
        const char* prefix;
    } cases[] = {{"Torque Targ", "torqueTarg"}, {"btn_Inc", "btnInc"}, {"", "w"},
                 {"9lives", "w9lives"},         {"Ä.b-c_d", "bcd"},    {"popup", "popup"},
                 {"UPLOAD", "uPLOAD"}};
    std::set<std::string> seen;
    for (const Case& c : cases) {
        const std::string name = tk::uniqueName(c.stem);
        EXPECT_EQ(name.rfind(c.prefix, 0), 0u) << c.stem << " -> " << name;
        EXPECT_EQ(name.find('_'), std::string::npos) << name;
        EXPECT_EQ(name.find('.'), std::string::npos) << name;
        EXPECT_TRUE(name[0] >= 'a' && name[0] <= 'z') << name;
        // Names from different stems, and from the same stem twice ("popup" again in the loop
        // below), must never collide.
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    // A thousand more names from one stem repeat no name made so far, including the earlier
    // "popup".
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(seen.insert(tk::uniqueName("popup")).second);
}

TEST(Paths, JoinAndSplit) {
    EXPECT_EQ(tk::childPath(".", "a"), ".a");
    EXPECT_EQ(tk::childPath(".a", "b"), ".a.b");
    EXPECT_EQ(tk::lastComponent(".a.b.wdg_btnDec"), "wdg_btnDec");
    EXPECT_EQ(tk::lastComponent(".btnUsbScan"), "btnUsbScan");
    // The root path "." has an empty last component.
    EXPECT_EQ(tk::lastComponent("."), "");
}

}  // namespace
