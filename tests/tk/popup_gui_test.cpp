// Modal pop-ups: fixed size, placed by position, the icon of the main window, and the grab
// always comes back to the window that held it.
#include "image_copy.h"
#include "tktest.h"
#include "tk/command.h"
#include "tk/data_files.h"
#include "tk/images.h"
#include "tk/popup.h"
#include "tk/widgets.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>

namespace {

TEST(Popup, IsAModalFixedSizeToplevel) {
    tk::Popup popup;
    EXPECT_EQ(tk::callText({"winfo", "class", popup.path()}), "Toplevel");
    EXPECT_EQ(tk::callText({"winfo", "parent", popup.path()}), ".");
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(tk::lastComponent(popup.path())[0])));
    EXPECT_EQ(tk::callText({"wm", "resizable", popup.path()}), "0 0");
    EXPECT_EQ(tktest::grabHolder(), popup.path());
    EXPECT_EQ(tk::callText({"grab", "status", popup.path()}), "local");
    popup.setTitle("Settings [x]");
    EXPECT_EQ(tk::callText({"wm", "title", popup.path()}), "Settings [x]");
}

TEST(Popup, IconFailuresAreIgnored) {
    const std::string tool = tk::dataFolder();
    tk::Popup popup;
    EXPECT_NO_THROW(tk::trySetIcon(popup.path(), "imgs/no-such-icon.ico", tool));
    EXPECT_NO_THROW(tk::trySetIcon(popup.path(), "scripts/test.sh", tool));
    EXPECT_NO_THROW(tk::trySetIcon(".no.such.window", tk::kIconFile, tool));
    EXPECT_NO_THROW(tk::trySetIcon(popup.path(), tk::kIconFile, tool));  // the real icon, through its PNG
    // Start-up uses the form that reports a missing icon.
    EXPECT_THROW(tk::setIcon(popup.path(), "imgs/no-such-icon.ico", tool), tk::Error);
    EXPECT_NO_THROW(tk::setIcon(popup.path(), tk::kIconFile, tool));
}

// A pop-up reads no icon of its own: it shows the one the main window was given. That one comes
// from another folder than the tool's, with a favicon of another size: a pop-up that read the
// icon file itself would show the tool's 64 x 64 one.
TEST(Popup, ShowsTheIconOfTheMainWindow) {
    const tktest::ImageCopy images;
    const std::string drawn = tk::callText({"image", "create", "photo", "-width", 40, "-height", 24});
    tk::call({drawn, "put", "red", "-to", 0, 0, 40, 24});
    tk::call({drawn, "write", images.file("favicon.png"), "-format", "png"});
    tk::call({"image", "delete", drawn});

    tk::setIcon(".", tk::kIconFile, images.folder());
    tk::Popup popup;
    EXPECT_EQ(tktest::iconSize(popup.path()), (std::pair<long, long>{40, 24}));
}

TEST(Popup, AFailureWhileOpeningLeavesNoWindow) {
    const std::string before = tk::callText({"winfo", "children", "."});
    tk::call({"rename", "grab", "zephrinRealGrab"});
    tk::call(
        {"proc", "grab", "args", "if {[lindex $args 0] eq {set}} {error {grab failed}}; zephrinRealGrab {*}$args"});
    EXPECT_THROW(tk::Popup(), tk::Error);
    tk::call({"rename", "grab", ""});
    tk::call({"rename", "zephrinRealGrab", "grab"});
    EXPECT_EQ(tk::callText({"winfo", "children", "."}), before);
}

TEST(Popup, IsPlacedRelativeToItsOwner) {
    const std::string owner = tk::childPath(".", tk::uniqueName("owner"));
    tk::call({"toplevel", owner, "-width", 900, "-height", 600});
    tk::call({"wm", "geometry", owner, "+100+50"});
    tktest::update();
    tk::Popup popup;
    popup.placeRelativeTo(owner, 20, 20);
    tktest::update();
    EXPECT_EQ(tk::callInt({"winfo", "x", popup.path()}), 120);
    EXPECT_EQ(tk::callInt({"winfo", "y", popup.path()}), 70);
}

TEST(Popup, GrabComesBackWhenAnInnerPopupCloses) {
    tk::Popup outer;
    auto inner = std::make_unique<tk::Popup>(".", "keyboard");
    EXPECT_EQ(tktest::grabHolder(), inner->path());
    inner.reset();
    EXPECT_EQ(tktest::grabHolder(), outer.path());

    // Destroyed from Tcl (or by a child's button) works the same.
    tk::Popup second(outer.path(), "barcode");
    EXPECT_EQ(tktest::grabHolder(), second.path());
    tk::call({"destroy", second.path()});
    EXPECT_EQ(tktest::grabHolder(), outer.path());

    // And through the window manager's close request.
    tk::Popup third;
    tktest::requestClose(third.path());
    EXPECT_FALSE(third.exists());
    EXPECT_EQ(tktest::grabHolder(), outer.path());
}

TEST(Popup, GrabFollowsTheChainWhenWindowsCloseOutOfOrder) {
    auto a = std::make_unique<tk::Popup>();
    auto b = std::make_unique<tk::Popup>();
    auto c = std::make_unique<tk::Popup>();
    const std::string aPath = a->path();
    b.reset();  // the middle one goes while c holds the grab: c keeps it
    EXPECT_EQ(tktest::grabHolder(), c->path());
    c.reset();  // c's holder is gone: the grab goes to the one before it
    EXPECT_EQ(tktest::grabHolder(), aPath);

    auto d = std::make_unique<tk::Popup>();
    a.reset();  // the outer one goes first: the inner keeps the grab
    EXPECT_EQ(tktest::grabHolder(), d->path());
    d.reset();  // nobody is left to take it back
    EXPECT_EQ(tktest::grabHolder(), "");
}

TEST(Popup, ClosingTheOuterPopupTakesItsChildren) {
    tk::Popup outer;
    auto inner = std::make_unique<tk::Popup>(outer.path(), "child");
    const std::string innerPath = inner->path();
    outer.close();
    EXPECT_FALSE(tk::windowExists(innerPath));
    EXPECT_FALSE(inner->exists());
    inner.reset();  // its owner object dies after the window did
    EXPECT_EQ(tktest::grabHolder(), "");
}

TEST(Popup, CloseHandlerMayDestroyThePopup) {
    auto popup = std::make_unique<tk::Popup>();
    const std::string path = popup->path();
    int calls = 0;
    popup->onClose([&] {
        ++calls;
        popup.reset();
    });
    tktest::requestClose(path);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(tk::windowExists(path));
}

}  // namespace
