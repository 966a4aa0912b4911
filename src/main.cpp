// Starts the tool: the root window, the connection panel in the left column, the logo, and the
// Tk main loop. Closing the main window ends the program; nothing is saved.
#include <cstdio>
#include <exception>
#include <memory>

#include "gui/model/palette.h"
#include "link/panel/interface.h"
#include "programs/view/progs_gui.h"
#include "tk/images.h"
#include "tk/interp.h"
#include "tk/look.h"
#include "tk/main_thread.h"
#include "tk/popup.h"

namespace {
constexpr const char* kTitle = "Zephrin LX V1.2.1";

void frame(const char* path)
{
    tk::call({"frame", path, "-background", gui::tarvioCommonBg});
}
}  // namespace

int main(int, char** argv)
{
    try {
        tk::Interp interp(tk::Interp::Mode::Tk, argv[0]);
        tk::MainThread mainThread;
        tk::applyLook();
        interp.call({".", "configure", "-background", gui::tarvioCommonBg, "-borderwidth", 0});
        interp.call({"wm", "title", ".", kTitle});
        interp.call({"wm", "resizable", ".", 0, 0});

        interp.call({"frame", ".main", "-background", "grey"});
        interp.call({"grid", ".main", "-column", 0, "-row", 1, "-pady", tk::list({1, 0})});
        frame(".main.left");
        interp.call({"grid", ".main.left", "-column", 0, "-row", 0, "-columnspan", 1, "-sticky", "nsew"});
        frame(".main.left.frame");
        interp.call({"grid", ".main.left.frame", "-column", 0, "-row", 0, "-columnspan", 1, "-rowspan", 1,
                     "-padx", 10, "-pady", 10, "-sticky", "nsew"});
        auto panel = std::make_unique<interface_InterfaceGui>(".main.left.frame", ".");
        // The program editor in the right column until the shell takes over the main window.
        frame(".main.right");
        interp.call({"grid", ".main.right", "-column", 1, "-row", 0, "-sticky", "nsew"});
        frame(".main.right.prog");
        interp.call({"grid", ".main.right.prog", "-column", 0, "-row", 0, "-padx", 10, "-pady", 10, "-sticky", "nsew"});
        auto editor = std::make_unique<progs_ProgGui>(".main.right.prog", ".");

        tk::Image logo("imgs/QRotan.png");
        interp.call({"label", ".main.left.logo", "-image", logo.name(), "-background", gui::tarvioCommonBg});
        interp.call({"grid", ".main.left.logo", "-column", 0, "-row", 4, "-pady", tk::list({10, 30})});

        // Every ttk labelled frame of the tool (the panel's "INTERFACE SELECTION" among them).
        interp.call({"ttk::style", "configure", "TLabelframe", "-foreground", gui::tarvioBlue,
                     "-background", gui::tarvioCommonBg});
        interp.call({"ttk::style", "configure", "TLabelframe.Label", "-foreground", gui::tarvioBlue,
                     "-background", gui::tarvioCommonBg, "-font", "Calibri 11"});

        tk::trySetIcon(".");
        interp.call({"tkwait", "window", "."});
        mainThread.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephrin: %s\n", e.what());
        return 1;
    }
    return 0;
}
