// The screenshot helper captures what a person would see on the virtual screen.
#include "tktest.h"
#include "tk/data_files.h"
#include "tk/images.h"
#include "tk/widgets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>

namespace {

TEST(Screenshot, SavesTheVirtualScreenAsPng) {
    const std::string red = tk::childPath(".", tk::uniqueName("red"));
    tk::call({"toplevel", red, "-bg", "red", "-width", 60, "-height", 40});
    // Without the window manager's placement and frame, the geometry puts the red window exactly
    // at 300,200.
    tk::call({"wm", "overrideredirect", red, 1});
    tk::call({"wm", "geometry", red, "+300+200"});
    const std::string logo = tk::childPath(".", tk::uniqueName("logo"));
    tk::Image image("imgs/QRotan.png", tk::dataFolder());
    tk::call({"toplevel", logo});
    tk::call({"wm", "overrideredirect", logo, 1});
    tk::call({"wm", "geometry", logo, "+400+200"});
    tk::call({"label", tk::childPath(logo, "l"), "-image", image.name(), "-bd", 0});
    tk::call({"pack", tk::childPath(logo, "l")});
    // The screenshot only shows mapped windows, so wait until the logo is viewable before taking
    // it.
    ASSERT_TRUE(tktest::waitUntil([&] { return tk::callText({"winfo", "viewable", logo}) == "1"; }));

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zephrin-shot-" + std::to_string(::getpid()) + ".png");
    tktest::screenshot(file.string());
    tk::Image shot(file.filename().string(), file.parent_path().string());
    std::filesystem::remove(file);
    EXPECT_EQ(shot.width(), tk::callInt({"winfo", "screenwidth", "."}));
    EXPECT_EQ(shot.height(), tk::callInt({"winfo", "screenheight", "."}));
    // 330,220 lies inside the red window, which covers x 300 to 359 and y 200 to 239.
    EXPECT_EQ(tk::callText({shot.name(), "get", 330, 220}), "255 0 0");
    // The label has no border and is packed at the logo window's corner, so screen 560,250 is
    // image pixel 560-400, 250-200, that is 160,50.
    EXPECT_EQ(tk::callText({shot.name(), "get", 560, 250}), tk::callText({image.name(), "get", 160, 50}));
}

}  // namespace
