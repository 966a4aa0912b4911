// The palette: twelve named Tk colours, in order.
#include "gui/palette.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The palette entries must match the expected name and Tk colour at the same index, so their order
// is checked as well as their content. The named constants are checked too; the common background
// is the same colour as white.
TEST(Palette, NamesTheSystemsColours) {
    const std::pair<const char*, const char*> expected[] = {
        {"tarvioDarkBlue", "darkblue"},   {"tarvioBlue", "steelblue"},
        {"tarvioWhite", "white"},         {"tarvioGreen", "SpringGreen3"},
        {"tarvioDarkGreen", "darkgreen"}, {"tarvioOrange", "DarkGoldenrod1"},
        {"tarvioGrey", "grey"},           {"tarvioDarkGrey", "dimgray"},
        {"tarvioYellow", "gold"},         {"tarvioRed", "red"},
        {"tarvioBlack", "black"},         {"tarvioCommonBg", "white"},
    };
    // ASSERT on the size first, so expected[i] below is never read out of range.
    ASSERT_EQ(gui::kPalette.size(), std::size(expected));
    for (size_t i = 0; i < gui::kPalette.size(); ++i) {
        EXPECT_EQ(gui::kPalette[i].name, expected[i].first);
        EXPECT_EQ(gui::kPalette[i].colour, expected[i].second);
    }
    EXPECT_EQ(std::string(CommonGui::tarvioBlue), "steelblue");
    EXPECT_EQ(std::string(gui::tarvioCommonBg), std::string(gui::tarvioWhite));
}

}  // namespace
