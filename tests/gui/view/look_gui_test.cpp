// The tool's look on X11: the keyboard pop-ups fit a 1366 x 768 screen with a window frame,
// and buttons and radio buttons made by any later window carry no focus ring and a radio
// indicator that shows on white.
#include "gui/view/keyboard.h"
#include "gui/view/tk_value_var.h"
#include "tk/interp.h"
#include "tk/popup.h"
#include "tktest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A 1366 x 768 screen less a generous window frame: borders and a title bar.
constexpr long long kScreenWidth = 1366;
constexpr long long kScreenHeight = 768;
constexpr long long kFrameSides = 2 * 8;
constexpr long long kFrameTopBottom = 40 + 8;

TEST(Look, EveryKeyboardPopupFitsTheSmallScreen) {
    auto var = gui::makeTkVar();
    for (int kind : {keyboard_QWERTY, keyboard_NUMPAD, keyboard_NUMPAD_MULTIPOINT}) {
        SCOPED_TRACE(kind);
        tk::Popup popup(".", "lookKeyboard");
        popup.setTitle(kind == keyboard_QWERTY ? "Insert Text" : "Set Value");
        keyboard_KeyBoard keyboard(popup.path(), kind, "Float", var);
        tk::call({"update", "idletasks"});
        const long long width = tk::callInt({"winfo", "reqwidth", popup.path()});
        const long long height = tk::callInt({"winfo", "reqheight", popup.path()});
        EXPECT_LE(width + kFrameSides, kScreenWidth);
        EXPECT_LE(height + kFrameTopBottom, kScreenHeight);
        // The text keyboard opens 20 pixels right of its owner: it fits from the screen's left.
        if (kind == keyboard_QWERTY) {
            EXPECT_LE(20 + width + kFrameSides, kScreenWidth);
        }
    }
}

TEST(Look, LaterWindowsInheritTheLook) {
    tk::call({"toplevel", ".lookLater", "-background", "white"});
    tk::call({"radiobutton", ".lookLater.radio", "-text", "Ethernet Interface", "-background", "white"});
    tk::call({"checkbutton", ".lookLater.check", "-text", "On", "-background", "white"});
    tk::call({"button", ".lookLater.button", "-text", "Connect"});
    for (const char* w : {".lookLater.radio", ".lookLater.check", ".lookLater.button"}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(tktest::cget(w, "-highlightthickness"), "0");
        EXPECT_EQ(tktest::cget(w, "-padx"), "1");
        EXPECT_EQ(tktest::cget(w, "-pady"), "1");
    }
    // The indicator's well is not the white of the background it stands on.
    EXPECT_EQ(tktest::cget(".lookLater.radio", "-selectcolor"), "gray85");
    // A widget's own options still win.
    tk::call({"button", ".lookLater.own", "-padx", 5});
    EXPECT_EQ(tktest::cget(".lookLater.own", "-padx"), "5");
}

}  // namespace
