// Starts the tool: the shell builds the main window, and the event loop runs until the window
// is closed. Nothing is saved.
#include <cstdio>
#include <exception>

#include "app/shell.h"
#include "tk/interp.h"
#include "tk/look.h"
#include "tk/main_thread.h"

int main(int, char** argv)
{
    try {
        tk::Interp interp(tk::Interp::Mode::Tk, argv[0]);
        tk::MainThread mainThread;
        tk::applyLook();
        {
            app::Shell shell;
            shell.run();
        }
        mainThread.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephrin: %s\n", e.what());
        return 1;
    }
    return 0;
}
