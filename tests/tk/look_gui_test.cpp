// The tool's look on X11: buttons and radio buttons made by any later window carry no focus ring
// and a radio indicator that shows on white.
#include "tktest.h"
#include "tk/interp.h"

#include <gtest/gtest.h>

namespace {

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
