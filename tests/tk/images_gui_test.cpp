// Photo images read from the tool's files: every image loads, a missing one throws, and a
// relative name is read inside the folder given.
#include "tktest.h"
#include "tk/data_files.h"
#include "tk/images.h"
#include "tk/obj.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Images, LoadEveryImageOfTheTool) {
    struct Case {
        const char* file;
        int width, height;
    } cases[] = {
        {"imgs/arrow_left_white_25x25.gif", 25, 25},
        {"imgs/arrow_right_white_25x25.gif", 25, 25},
        {"imgs/enter_white_25x25.gif", 25, 25},
        {"imgs/keyboardicon39x25.gif", 39, 25},
        {"imgs/toggle_switch_off.png", 60, 30},
        {"imgs/toggle_switch_on.png", 60, 30},
        {"imgs/QRotan.png", 320, 100},
        {"imgs/favicon.png", 64, 64},
    };
    for (const Case& c : cases) {
        tk::Image image(c.file, tk::dataFolder());
        EXPECT_EQ(image.width(), c.width) << c.file;
        EXPECT_EQ(image.height(), c.height) << c.file;
    }
    // The arrows are white on transparent.
    tk::Image arrow("imgs/arrow_left_white_25x25.gif", tk::dataFolder());
    EXPECT_EQ(tk::callText({arrow.name(), "transparency", "get", 0, 0}), "1");
    EXPECT_EQ(tk::callText({arrow.name(), "get", 12, 12}), "255 255 255");
}

TEST(Images, MissingFilesThrowTheToolkitsError) {
    try {
        tk::Image image("imgs/missing.gif", tk::dataFolder());
        FAIL() << "no error";
    } catch (const tk::Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.gif"), std::string::npos) << e.what();
    }
    auto a = tk::Image::shared("imgs/enter_white_25x25.gif", tk::dataFolder());
    auto b = tk::Image::shared("imgs/enter_white_25x25.gif", tk::dataFolder());
    EXPECT_EQ(a.get(), b.get());
    const std::string name = a->name();
    a.reset();
    b.reset();
    EXPECT_EQ(tk::callText({"lsearch", "-exact", tk::Word(tk::call({"image", "names"})), name}), "-1");
}

// A relative name is read inside the folder given; an absolute one as it is. Shared images are
// one per file read, whatever the name it was asked by.
TEST(Images, AreReadInsideTheFolderGiven) {
    const std::string imgs = tk::dataFolder() + "/imgs";
    tk::Image inside("enter_white_25x25.gif", imgs);
    EXPECT_EQ(tk::callText({inside.name(), "cget", "-file"}), imgs + "/enter_white_25x25.gif");
    tk::Image absolute(imgs + "/enter_white_25x25.gif", "/no/such/folder");
    EXPECT_EQ(absolute.width(), 25);
    EXPECT_THROW(tk::Image("imgs/enter_white_25x25.gif", "/no/such/folder"), tk::Error);

    auto shared = tk::Image::shared("imgs/enter_white_25x25.gif", tk::dataFolder());
    EXPECT_EQ(tk::Image::shared("enter_white_25x25.gif", imgs).get(), shared.get());
    EXPECT_THROW(tk::Image::shared("imgs/enter_white_25x25.gif", "/no/such/folder"), tk::Error);
}

}  // namespace
