/*
 * Runs UPLOAD and DOWNLOAD. Each pop-up action checks, on the Tk main thread, the record (and for
 * an upload the passcode, the saved program and the clash lists). It then opens the progress
 * window and calls start, which launches one worker thread that drives the transfer through a
 * ShellHost. ShellHost hands each worker request that touches the record, the editor, the dialogs
 * or the configuration stores to the main thread through the invoker. running_ is set before the
 * worker exists and cleared by the worker as its last act, after lastResult_. shutdown cancels the
 * link and then serves or closes the invoker so that a blocked worker can be joined.
 */
#include "app/view/transfers.h"

#include <chrono>
#include <exception>
#include <functional>

#include "app/configuration.h"
#include "app/constants.h"
#include "app/texts.h"
#include "programs/progs.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/popup.h"

namespace app {

namespace {

// The worker's view of the tool: every call runs on the main thread and waits for it.
class ShellHost : public transfer::Host {
public:
    // Holds references only: side_ refers to the Transfers member, which outlives the worker
    // because the destructor's shutdown joins it first.
    ShellHost(const TransferSide& side, tk::MainThread& main) : side_(side), main_(main) {}

    void box(transfer::Box kind, std::string_view title, std::string_view text) override {
        // Capturing by reference is enough because invoke returns only after the lambda has run on
        // the main thread.
        main_.invoke([&] {
            tk::Dialogs& d = tk::dialogs();
            switch (kind) {
                case transfer::Box::Info: d.info(title, text); break;
                case transfer::Box::Warning: d.warning(title, text); break;
                case transfer::Box::Error: d.error(title, text); break;
            }
        });
    }
    void progress(int value) override {
        main_.invoke([&] { side_.progress.setProgress(value); });
    }
    void closeProgress() override {
        main_.invoke([&] { side_.progress.closeProgress(); });
    }
    // Not sent through the invoker, because showFirmwareRead is declared callable from any thread.
    void firmwareRead(const transfer::FirmwareRead& read) override { side_.marks.showFirmwareRead(read); }
    void versionRead(const std::string& version) override {
        main_.invoke([&] {
            side_.record.controllerVersion = version;
            side_.editor.showControllerVersion(displayText(version));
        });
    }
    void resetRecord() override {
        main_.invoke([&] { side_.marks.resetConnectedSystemData(); });
    }
    std::optional<std::uint16_t> recordPasscode() override {
        // The record is main-thread only, so even this plain read goes through the invoker; it
        // yields nullopt when no passcode is stored.
        return main_.invoke([&] { return side_.record.guestPwValue; });
    }
    Prepared prepareUpload() override {
        return main_.invoke([&] {
            Prepared p;
            ProgramEditorSide& editor = side_.editor;
            // The limits, every stored program within them, then the program on screen saved.
            editor.useTorqueUnit(configuration::displayUnit());
            const ProgramEditorSide::Saved saved = editor.saveDisplayedProgram();
            // Prepared carries copies of the save outcome out of the main-thread lambda; saved
            // false tells the worker the program on screen could not be saved.
            p.saved = saved.ok;
            p.labelTxt = saved.labelTxt;
            p.program = saved.program;
            return p;
        });
    }
    void uploadDone(std::uint16_t passcode, std::uint16_t enable) override {
        main_.invoke([&] {
            side_.editor.reloadDisplayedProgram();
            // The controller now holds the passcode just written: the next upload checks it.
            ConnectedSystemData& record = side_.record;
            // A reset during the transfer may have emptied the record; the new passcode is then
            // not written into an unidentified record.
            if (record.identified()) {
                record.guestPwValue = passcode;
                record.guestPwEnable = enable;
            }
        });
    }
    transfer_Snapshot current() override {
        return main_.invoke([] { return configuration::current(); });
    }
    transfer_Snapshot uploadSnapshot() override {
        return main_.invoke([] { return configuration::uploadSnapshot(); });
    }
    Installed install(transfer_Snapshot snapshot) override {
        return main_.invoke([&] {
            // Only the three check results go back to the worker; the editor refresh runs inside
            // configuration::install, still on the main thread.
            const configuration::DownloadChecks checks = configuration::install(std::move(snapshot), refreshEditor());
            return Installed{checks.sockets, checks.barcodes, checks.optionsOk};
        });
    }
    void keepRead(transfer_Snapshot snapshot) override {
        main_.invoke([&] { configuration::keepRead(std::move(snapshot), refreshEditor()); });
    }
    void turnOffInvalidOptions() override {
        main_.invoke([] { configuration::turnOffInvalidOptions(); });
    }

private:
    // What a download's end shows in the program editor, whole or stopped part-way.
    std::function<void(int unit)> refreshEditor() const {
        // Captures this and is only called inside the install and keepRead lambdas, so
        // showDownloaded runs on the main thread.
        return [this](int unit) { side_.editor.showDownloaded(unit); };
    }

    const TransferSide& side_;
    tk::MainThread& main_;
};

}  // namespace

Transfers::Transfers(TransferSide side, transfer::Timing timing, transfer::Pause pause)
    : side_(side), timing_(timing), pause_(std::move(pause)) {}

Transfers::~Transfers() { shutdown(); }

std::optional<transfer::Result> Transfers::lastResult() const {
    // -1 is the value before any worker has finished; any other value is a stored Result.
    const int r = lastResult_.load();
    if (r < 0) return std::nullopt;
    return static_cast<transfer::Result>(r);
}

void Transfers::join() {
    if (worker_.joinable()) worker_.join();
}

void Transfers::shutdown() {
    // Nothing to do when no worker was started or it was already joined.
    if (!worker_.joinable()) return;
    transport::Connection& link = side_.link;
    if (running_) {
        // The worker's blocked exchange or pause ends at once; what it still asks of the main
        // thread is served here, so it leaves through its error path.
        link.cancel();
        // Pumps Tk events for at most 900 ms, 1 ms apart, so the invokes the cancelled worker
        // still makes are served and it can clear running_.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
        while (running_ && std::chrono::steady_clock::now() < deadline) {
            try {
                tk::update();
            } catch (const std::exception&) {
                // the interpreter is going away: the close below still frees the worker
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (running_) {
            // Still running after the deadline: closing the invoker frees a worker that is waiting
            // in an invoke.
            if (tk::MainThread* main = tk::MainThread::currentOrNull()) main->close();
        }
    }
    worker_.join();
    // The cancel is cleared only after the join, so the worker sees it until it ends and later
    // connections use an uncancelled link.
    link.resetCancel();
}

void Transfers::zephrin_UploadToUnitPopup() {
    // A press while a transfer runs does nothing and shows no box.
    if (running_) return;
    tk::Dialogs& boxes = tk::dialogs();
    const ConnectedSystemData& record = side_.record;
    if (!record.identified()) {
        boxes.error(transfer::text::kComError, transfer::text::kNoController);
        return;
    }
    // Only enable value 1 prompts; a cancelled prompt, no stored passcode or a different number
    // all show the same incorrect-passcode error.
    if (record.guestPwEnable == 1) {
        const std::optional<long long> answer =
            boxes.askInteger(transfer::text::kPasscodeLock, transfer::text::kPasscodePrompt, true);
        if (!answer || !record.guestPwValue || *answer != *record.guestPwValue) {
            boxes.error(transfer::text::kPasscodeLock, transfer::text::kIncorrectPasscode);
            return;
        }
    }
    // The editor shows its own box when the program on screen cannot be saved.
    if (!side_.editor.saveCurrent()) return;
    // The clash checks run after the save, so they see the program on screen as just saved; the
    // clashing entries go into the error text.
    if (const std::vector<int> clash = progs_PrgSocket_Check(); !clash.empty()) {
        boxes.error(transfer::text::kError, transfer::text::uploadSocketClash(clash));
        return;
    }
    if (const std::vector<int> clash = progs_PrgBarcode_Check(); !clash.empty()) {
        boxes.error(transfer::text::kError, transfer::text::uploadBarcodeClash(clash));
        return;
    }
    if (!boxes.yesNo(transfer::text::kConfirmTitle, transfer::text::kConfirm)) return;
    // The progress window is open before the worker starts, so its first progress call finds a
    // window.
    side_.progress.openProgress("Uploading");
    start(true);
}

void Transfers::zephrin_DownloadFromUnitPopup() {
    // A download needs no passcode, save or confirmation, only an identified controller.
    if (running_) return;
    if (!side_.record.identified()) {
        tk::dialogs().error(transfer::text::kComError, transfer::text::kNoController);
        return;
    }
    side_.progress.openProgress("Downloading");
    start(false);
}

void Transfers::start(bool upload) {
    // This reaps the previous worker, which has already cleared running_; assigning over a
    // joinable std::thread would call std::terminate.
    if (worker_.joinable()) worker_.join();  // the last one has ended: running_ is false
    // Set before the thread exists so that a press during start-up is already refused.
    running_ = true;
    transport::Connection& link = side_.link;
    // A pause given at construction wins; otherwise the link's own pause is used, which the link
    // cancel in shutdown cuts short.
    transfer::Pause pause = pause_ ? pause_ : transfer::linkPause(link);
    tk::MainThread& main = tk::MainThread::current();
    try {
        worker_ = std::thread([this, upload, &link, &main, pause = std::move(pause)] {
            ShellHost host(side_, main);
            const transfer::Result r = upload ? transfer::zephrin_UploadToUnit(link, host, timing_, pause)
                                              : transfer::zephrin_DownloadFromUnit(link, host, timing_, pause);
            // lastResult_ is stored before running_ is cleared, so a reader that sees running()
            // false finds this result.
            lastResult_ = static_cast<int>(r);
            running_ = false;
        });
    } catch (...) {
        running_ = false;
        side_.progress.closeProgress();
        throw;
    }
}

}  // namespace app
