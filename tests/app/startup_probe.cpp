// Starts like the tool (or as a bare Tk window of a given size), says "mapped W H" on standard
// output once its main window is on screen and idle, then waits for a line on standard input
// and ends. The start-up benchmark runs it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/view/shell.h"
#include "tk/interp.h"
#include "tk/look.h"
#include "tk/main_thread.h"

int main(int argc, char** argv) {
    try {
        tk::Interp interp(tk::Interp::Mode::Tk, argv[0]);
        tk::MainThread mainThread;
        tk::applyLook();
        std::unique_ptr<app::Shell> shell;
        if (argc == 4 && std::string(argv[1]) == "bare") {
            tk::call({"wm", "geometry", ".", std::string(argv[2]) + "x" + argv[3] + "+0+0"});
        } else {
            shell = std::make_unique<app::Shell>();
            tk::call({"wm", "geometry", ".", "+0+0"});
        }
        tk::call({"tkwait", "visibility", "."});
        tk::call({"update", "idletasks"});
        std::printf("mapped %lld %lld\n", tk::callInt({"winfo", "width", "."}), tk::callInt({"winfo", "height", "."}));
        std::fflush(stdout);
        char line[16];
        (void)!std::fgets(line, sizeof line, stdin);
        shell.reset();
        mainThread.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "probe: %s\n", e.what());
        return 1;
    }
    return 0;
}
