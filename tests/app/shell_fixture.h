#pragma once
// A shell on the simulator: over TCP directly, over RTU through a pty that libserialport opens
// as the machine's one FTDI adapter (the shim answers its modem-line requests) and a relay to
// the simulator's own terminal. Pauses are recorded, not slept; boxes go to the recorder.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../link/pty_relay.h"
#include "../link/pty_shim.h"
#include "../link/transport_fakes.h"
#include "program_editor_stand_in.h"
#include "app/configuration.h"
#include "app/view/shell.h"
#include "link/view/interfacedict.h"
#include "link/transport/libserialport_port.h"
#include "programs/progs.h"
#include "programs/view/progs_view.h"
#include "sequences/seqs.h"
#include "settings/opts.h"
#include "settings/optsdict.h"
#include "sim/simulator.h"
#include "tktest.h"

namespace apptest {

using namespace std::chrono_literals;
using Kind = tk::DialogCall::Kind;

// The pty master, listed as the FTDI adapter.
class PtyAsFtdi : public transport::PortLister {
public:
    std::vector<transport::PortInfo> listPorts() override {
        return {{"/dev/ttyS9", std::nullopt, std::nullopt, "not this one"},
                {"/dev/ptmx", "FTDI", "FT232R USB UART", "pty"}};
    }
};

// Opens the pty with the real serial code, then joins it to the simulator.
class RelayOpener : public transport::SerialPortOpener {
public:
    explicit RelayOpener(sim::Simulator& simulator) : sim_(simulator) {}
    std::unique_ptr<transport::SerialPort> open(const std::string& device,
                                                const transport::SerialSettings& settings) override {
        ptyshim::forget();
        auto port = real_.open(device, settings);
        // Each open makes a new pty: the line to the simulator is laid again.
        sim_.stop();
        relay.reset();
        relay = std::make_unique<linktest::PtyRelay>(ptyshim::lastMaster(), 5ms);
        sim_.startRtuDevice(relay->simulatorPath());
        return port;
    }
    std::unique_ptr<linktest::PtyRelay> relay;

private:
    sim::Simulator& sim_;
    transport::LibSerialPortOpener real_;
};

class ShellTest : public ::testing::Test {
protected:
    // rtu: the USB-serial link reaches the simulator; else no FTDI adapter is plugged in.
    // realEditor: the program editor in its place, as the program starts; else a recording side.
    void start(bool rtu = false, bool realEditor = false) {
        freshStores();
        tcpPort = sim.startTcp();
        transport::ConnectionSettings s;
        // Long enough that a loaded machine never times out a good reply.
        s.tcp.timeout = 3s;
        s.serial.readTimeout = 3s;
        s.socketPause = 0ms;
        if (rtu) {
            opener = std::make_shared<RelayOpener>(sim);
            link = std::make_shared<transport::Connection>(std::make_shared<PtyAsFtdi>(), opener, s);
        } else {
            link = std::make_shared<transport::Connection>(
                lister, std::make_shared<linktest::FakeOpener>(std::make_shared<linktest::SerialLog>()), s);
        }
        app::ShellOptions o;
        o.link = link;
        o.pause = [this](std::chrono::milliseconds d) { pauses.push_back(d); };
        progs_InitData(progs_TkVarFactory());
        progs_CurrentProgramUpdVar->set("1");
        progs_SetProgramOnScreen(1);  // whatever program an earlier test left on screen
        progs_LoadProgramOnScreen();
        if (!realEditor) {
            auto editorSide = std::make_unique<apptest::ProgramTableSide>();
            editor = editorSide.get();
            o.programEditor = std::move(editorSide);
        }
        o.upload = [this] {
            ++uploads;
            if (onUpload) onUpload();
        };
        o.download = [this] {
            ++downloads;
            if (onDownload) onDownload();
        };
        o.busy = [this] { return busy && busy(); };
        shell = std::make_unique<app::Shell>(std::move(o));
        tktest::update();
    }
    void SetUp() override { start(); }
    // The configuration as the program starts with it, through its owner.
    static void freshStores() { app::configuration::reset(); }
    // The value is made where the owner takes it: a Value moved through here trips GCC's
    // maybe-uninitialized warning under the sanitizers.
    template <class T>
    static void setSetting(const guiElementDictPtr& rec, T v) {
        app::configuration::setSetting(*rec, values::Value(std::move(v)));
    }
    static const values::Value& setting(const guiElementDictPtr& rec) { return app::configuration::setting(*rec); }
    void TearDown() override {
        shell.reset();
        sim.stop();
    }

    interface_InterfaceGui& panel() { return shell->panel(); }
    void chooseEthernet(int port = -1) {
        tktest::click(panel().radioEthRadio);
        interfacedict_Eth_IpDict->updateVar->set("127.0.0.1");
        panel()
            .ethWdgs.at(interfacedict_ETH_PORT_IND)
            ->updateVar->setNumber(static_cast<long long>(port < 0 ? tcpPort : port));
        tktest::update();
    }
    void connectEthernet() {
        sim.clearLog();
        tktest::click(panel().btnEthScan);
    }
    void connectUsb() {
        sim.clearLog();
        tktest::click(panel().btnUsbScan);
    }
    std::vector<tk::DialogCall> boxes() { return tktest::dialogs().calls(); }
    bool transferButtonsEnabled() {
        const bool upl = tktest::cget(shell->widgets().zephrin_BtnUpl, "-state") == "normal";
        EXPECT_EQ(upl, tktest::cget(shell->widgets().zephrin_BtnDnwl, "-state") == "normal");
        EXPECT_EQ(tktest::cget(shell->widgets().zephrin_BtnUpl, "-background"), upl ? "steelblue" : "grey");
        EXPECT_EQ(tktest::cget(shell->widgets().zephrin_BtnDnwl, "-background"), upl ? "steelblue" : "grey");
        return upl;
    }
    // Requests the simulator logged at one register address.
    int requestsAt(int address) {
        int n = 0;
        for (const sim::LoggedRequest& r : sim.log()) n += r.address == address;
        return n;
    }

    sim::Simulator sim;
    int tcpPort = 0;
    std::shared_ptr<linktest::FakeLister> lister = std::make_shared<linktest::FakeLister>();
    std::shared_ptr<RelayOpener> opener;
    std::shared_ptr<transport::Connection> link;
    std::unique_ptr<app::Shell> shell;
    apptest::NoProgramEditor* editor = nullptr;
    std::vector<std::chrono::milliseconds> pauses;
    int uploads = 0;
    int downloads = 0;
    // What UPLOAD and DOWNLOAD do besides counting, and whether a transfer runs.
    std::function<void()> onUpload, onDownload;
    std::function<bool()> busy;
};

}  // namespace apptest
