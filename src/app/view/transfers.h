#pragma once
// UPLOAD and DOWNLOAD: the actions on the Tk main thread (checks, passcode prompt, confirmation,
// progress window) and the worker thread they start. They reach the tool only through a
// TransferSide; the worker reaches it and the stores only through the main-thread invoker, in
// coarse calls.
//
// One transfer at a time: while one runs, UPLOAD, DOWNLOAD and Connect refuse to start and the
// progress window refuses to close, whatever the grab does. Closing the tool cancels the link,
// closes the invoker and joins the worker.

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "app/view/transfer_side.h"
#include "transfer/worker/worker.h"

namespace app {

class Transfers {
public:
    // pause null: the link's own pause, which a cancel cuts short.
    explicit Transfers(TransferSide side, transfer::Timing timing = {}, transfer::Pause pause = {});
    ~Transfers();
    Transfers(const Transfers&) = delete;
    Transfers& operator=(const Transfers&) = delete;

    void zephrin_UploadToUnitPopup();
    void zephrin_DownloadFromUnitPopup();

    bool running() const { return running_.load(); }
    // The last worker's end (nullopt before the first ends).
    std::optional<transfer::Result> lastResult() const;
    // Waits for the worker to end (tests; the worker needs the event loop to go on).
    void join();
    // The tool is closing: the link's waits cancelled, the invoker closed, the worker joined.
    void shutdown();

private:
    void start(bool upload);

    TransferSide side_;
    transfer::Timing timing_;
    transfer::Pause pause_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<int> lastResult_{-1};
};

}  // namespace app
