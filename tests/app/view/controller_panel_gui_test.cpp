// The version field's text colour on this platform's Tk.

#include <gtest/gtest.h>

#include "app/view/controller_panel.h"
#include "tk/interp.h"
#include "tk/widgets.h"
#include "tktest.h"

namespace {

// The entry is disabled, so its text uses -disabledforeground, and normal is the entry's own value
// for it. The throw shows that this platform's Tk does not accept the name SystemDisabledText as a
// colour.
TEST(VersionField, RedForAnUnsupportedFirmwareElseTheEntrysOwnDisabledColour) {
    const std::string entry = tk::childPath(".", tk::uniqueName("version"));
    tk::call({"entry", entry, "-state", "disabled"});
    const std::string normal = tktest::cget(entry, "-disabledforeground");
    EXPECT_THROW(tk::call({entry, "configure", "-disabledforeground", "SystemDisabledText"}), tk::Error);

    // An alarm sets red, and clearing it restores the saved value, which Tk can resolve as a
    // colour.
    app::setVersionTextAlarm(entry, true);
    EXPECT_EQ(tktest::cget(entry, "-disabledforeground"), "red");
    app::setVersionTextAlarm(entry, false);
    EXPECT_EQ(tktest::cget(entry, "-disabledforeground"), normal);
    EXPECT_NO_THROW(tk::call({"winfo", "rgb", entry, normal}));
    // Clearing an alarm that is already cleared leaves the colour unchanged.
    app::setVersionTextAlarm(entry, false);
    EXPECT_EQ(tktest::cget(entry, "-disabledforeground"), normal);
}

}  // namespace
