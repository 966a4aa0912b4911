// Starts the tool: the root window and the Tk main loop.
#include <cstdio>
#include <exception>

#include "gui/palette.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/popup.h"

namespace {
constexpr const char* kTitle = "Zephrin LX V1.2.1";
}

int main(int, char** argv)
{
    try {
        tk::Interp interp(tk::Interp::Mode::Tk, argv[0]);
        tk::MainThread mainThread;
        interp.call({".", "configure", "-background", gui::tarvioCommonBg, "-borderwidth", 0});
        interp.call({"wm", "title", ".", kTitle});
        interp.call({"wm", "resizable", ".", 0, 0});
        tk::trySetIcon(".");
        interp.call({"tkwait", "window", "."});
        mainThread.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephrin: %s\n", e.what());
        return 1;
    }
    return 0;
}
