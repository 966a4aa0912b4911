#pragma once
// A shell on the simulator: over TCP directly, over RTU through a pty that libserialport opens
// as the machine's one FTDI adapter (the shim answers its modem-line requests) and a relay to
// the simulator's own terminal. Pauses are recorded, not slept; boxes go to the recorder. The
// program editor stands in the main window, as the program starts.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../../link/transport/line_tap.h"
#include "../../link/transport/pty_relay.h"
#include "../../link/transport/pty_shim.h"
#include "../../link/transport/transport_fakes.h"
#include "../../support/fresh_configuration.h"
#include "app/configuration.h"
#include "app/view/program_editor_side.h"
#include "app/view/shell.h"
#include "link/view/interfacedict.h"
#include "link/transport/libserialport_port.h"
#include "programs/progs.h"
#include "programs/progs_limits.h"
#include "programs/progs_rules.h"
#include "programs/view/progs_gui.h"
#include "programs/view/progs_view.h"
#include "sequences/seqs.h"
#include "settings/opts.h"
#include "settings/optsdict.h"
#include "sim/simulator.h"
#include "tktest.h"

namespace apptest {

using namespace std::chrono_literals;
using Kind = tktest::DialogCall::Kind;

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
        if (tap) return std::make_unique<linktest::TappedPort>(std::move(port), tap);
        return port;
    }
    std::unique_ptr<linktest::PtyRelay> relay;
    // For a test that acts at one point of an exchange (see line_tap.h).
    std::shared_ptr<linktest::LineTap> tap;

private:
    sim::Simulator& sim_;
    transport::LibSerialPortOpener real_;
};

// The "CONTROLLER & SCREWDRIVER" panel of the program editor as the operator reads it.
struct ControllerPanel {
    std::string model, serial, version;
    bool alarm = false;  // red version text, the supported-firmware hint on
    bool operator==(const ControllerPanel&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ControllerPanel& p) {
        return out << "{" << p.model << ", " << p.serial << ", " << p.version << (p.alarm ? ", red" : "") << "}";
    }
};
inline const ControllerPanel kNoController{"None Connected", "0", "0", false};

class ShellTest : public ::testing::Test {
protected:
    // rtu: the USB-serial link reaches the simulator; else no FTDI adapter is plugged in.
    void start(bool rtu = false) {
        freshStores();
        tcpPort = sim.startTcp();
        transport::ConnectionSettings s;
        // Long enough that a loaded machine never times out a good reply.
        s.tcp.timeout = 3s;
        s.serial.readTimeout = 3s;
        s.socketPause = 0ms;
        if (rtu) {
            opener = std::make_shared<RelayOpener>(sim);
            link =
                std::make_shared<transport::Connection>(std::make_shared<PtyAsFtdi>(), opener, app::kIdentityRead, s);
        } else {
            link = std::make_shared<transport::Connection>(
                lister, std::make_shared<linktest::FakeOpener>(std::make_shared<linktest::SerialLog>()),
                app::kIdentityRead, s);
        }
        app::ShellOptions o;
        o.link = link;
        o.pause = [this](std::chrono::milliseconds d) { pauses.push_back(d); };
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
    static void freshStores() { apptest::freshConfiguration(); }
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

    // ---- The program editor in the main window -------------------------------------------
    progs_ProgGui& editor() { return dynamic_cast<app::ProgramEditorGuiSide&>(shell->programEditor()).editor(); }
    wgui_GuiElement& field(const guiElementDictPtr& rec) {
        return *editor().progsParamsWdg.at(static_cast<std::size_t>(*rec->index));
    }
    std::string shown(const guiElementDictPtr& rec) { return field(rec).updateVar->get(); }
    // The field's tab brought to the front, as a click on the tab does.
    void showTab(const guiElementDictPtr& rec) {
        std::string tab = field(rec).widget;
        while (tk::callText({"winfo", "parent", tab}) != editor().tabPanel)
            tab = tk::callText({"winfo", "parent", tab});
        tk::call({editor().tabPanel, "select", tab});
        tktest::update();
    }
    // The text typed into the field's entry, Return.
    void type(const guiElementDictPtr& rec, const std::string& text) {
        const std::string entry = field(rec).widget;
        showTab(rec);
        tktest::focus(entry);
        tk::call({entry, "delete", 0, "end"});
        tktest::typeText(entry, text);
        tktest::pressKey(entry, "Return");
    }
    // The program selector: the number typed, Return.
    void showProgram(int number) {
        const std::string entry = editor().progSelNum->widget;
        tktest::focus(entry);
        tk::call({entry, "delete", 0, "end"});
        tktest::typeText(entry, std::to_string(number));
        tktest::pressKey(entry, "Return");
        ASSERT_EQ(progs_ProgramOnScreen(), number);
    }
    // The texts of the 55 fields, and those a load of program `number` writes in display unit
    // `unit`.
    std::vector<std::string> shownProgram() {
        std::vector<std::string> texts;
        for (const wgui_GuiElement* f : editor().progsParamsWdg) texts.push_back(f->updateVar->get());
        return texts;
    }
    static std::vector<std::string> storedAsShown(int number, int unit) {
        std::vector<std::string> texts;
        for (const progs_FieldText& t :
             progs_DisplayValues(progs_Programs.at(static_cast<std::size_t>(number - 1)).valuesArray, unit)) {
            gui::PlainVar v;
            v.setValue(t.value);
            texts.push_back(v.get());
        }
        return texts;
    }
    // The unit all eight torque labels name, or -1 when they do not agree.
    int labelledUnit() {
        for (int unit = 0; unit < 4; ++unit) {
            bool all = true;
            for (int k : progs_TorqueLabelIndexes()) {
                const std::string label = editor().progsParamsWdg.at(static_cast<std::size_t>(k))->labelTxtVar->get();
                all = all && label.ends_with(progs_TorqueUnitSuffix(unit));
            }
            if (all) return unit;
        }
        return -1;
    }
    // The unit whose model ceiling Torque Max takes (the limits in force), or -1.
    int limitsUnit() {
        const std::optional<gui::Number> max = field(progsdict_TorqueMaxDict).effectiveMax();
        for (int unit = 0; unit < 4; ++unit)
            if (max && gui::compare(*max, NrdNull_LimitsObj._Torques_Max.at(static_cast<std::size_t>(unit))) == 0)
                return unit;
        return -1;
    }
    // The panel as shown. The version's colour and hint go together; without the alarm the
    // colour is the entry's own disabled foreground.
    ControllerPanel controllerPanel() {
        progs_ProgGui& ed = editor();
        const std::string entry = ed.ControllerVersion->widget;
        const std::string colour = tktest::cget(entry, "-disabledforeground");
        const bool red = colour == "red";
        EXPECT_EQ(ed.ControllerVersionTooltip->enabled, red) << "the version's hint against its colour " << colour;
        if (!red) {
            EXPECT_EQ(colour, tk::call({entry, "configure", "-disabledforeground"}).elements().at(3).text());
        }
        return {ed.ScrewdriverModel->updateVar->get(), ed.ScrewdriverSN->updateVar->get(),
                ed.ControllerVersion->updateVar->get(), red};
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
    std::vector<tktest::DialogCall> boxes() { return tktest::dialogs().calls(); }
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
    std::vector<std::chrono::milliseconds> pauses;
    int uploads = 0;
    int downloads = 0;
    // What UPLOAD and DOWNLOAD do besides counting, and whether a transfer runs.
    std::function<void()> onUpload, onDownload;
    std::function<bool()> busy;
};

}  // namespace apptest
