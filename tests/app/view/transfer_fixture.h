#pragma once
// The shell with UPLOAD and DOWNLOAD wired to the transfer, on the simulator over TCP. Pauses
// are not slept unless a test wants to watch the window.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/view/transfers.h"
#include "shell_fixture.h"

namespace apptest {

class TransferGui : public ShellTest {
protected:
    void SetUp() override { startTransfers(); }
    void startTransfers(bool rtu = false) {
        start(rtu);
        transfers = std::make_unique<app::Transfers>(shell->transferSide(), transfer::Timing{},
                                                     [this](std::chrono::milliseconds d) {
                                                         // Real time only while a test wants to watch the window.
                                                         if (slow) std::this_thread::sleep_for(3 * d);
                                                     });
        onUpload = [this] { transfers->zephrin_UploadToUnitPopup(); };
        onDownload = [this] { transfers->zephrin_DownloadFromUnitPopup(); };
        busy = [this] { return transfers->running(); };
    }
    void TearDown() override {
        if (transfers) transfers->shutdown();
        transfers.reset();
        ShellTest::TearDown();
    }
    void connect(std::uint16_t passcode = 0, std::uint16_t enable = 0) {
        sim.setPasscode(passcode, enable);
        setSetting(optsdict_GuestPwSetDict, static_cast<long long>(passcode));
        chooseEthernet();
        connectEthernet();
        ASSERT_TRUE(shell->connectedSystem().identified());
        tktest::dialogs().clear();
        sim.clearLog();
    }
    void finish() {
        ASSERT_TRUE(tktest::waitUntil([this] { return !transfers->running(); }, 60000));
        transfers->join();
        tktest::update();
    }
    int writes() {
        int n = 0;
        for (const sim::LoggedRequest& r : sim.log()) n += r.function == 16;
        return n;
    }
    bool progressOpen() { return shell->openPopup(); }

    std::unique_ptr<app::Transfers> transfers;
    std::atomic<bool> slow{false};
};

}  // namespace apptest
