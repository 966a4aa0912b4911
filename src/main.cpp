// Starts the tool: the shell builds the main window, and the event loop runs until the window
// is closed. Nothing is saved.
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "app/view/callback_errors.h"
#include "app/view/shell.h"
#include "app/view/transfers.h"
#include "tk/interp.h"
#include "tk/look.h"
#include "tk/main_thread.h"

int main(int, char** argv) {
    try {
        tk::Interp interp(tk::Interp::Mode::Tk, argv[0]);
        tk::MainThread mainThread;
        tk::applyLook();
        {
            // An error in any callback is shown in a box; the window stays usable.
            const app::CallbackErrors callbackErrors;
            std::unique_ptr<app::Transfers> transfers;
            app::ShellOptions options;
            options.upload = [&transfers] {
                if (transfers) transfers->zephrin_UploadToUnitPopup();
            };
            options.download = [&transfers] {
                if (transfers) transfers->zephrin_DownloadFromUnitPopup();
            };
            options.busy = [&transfers] { return transfers && transfers->running(); };
            app::Shell shell(std::move(options));
            transfers = std::make_unique<app::Transfers>(shell.transferSide());
            // However the loop ends, a transfer still running is cancelled and joined while the
            // shell and its link still stand.
            struct Shutdown {
                std::unique_ptr<app::Transfers>& t;
                ~Shutdown() { t->shutdown(); }
            } shutdown{transfers};
            shell.run();
        }
        mainThread.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephrin: %s\n", e.what());
        return 1;
    }
    return 0;
}
