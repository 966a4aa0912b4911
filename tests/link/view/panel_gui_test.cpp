// The connection panel under Xvfb: its layout at start, switching between the links (what is
// gridded, enabled and closed), the Ip Address field, and a connection made through it.

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <string>

#include "gui/view/keyboard.h"
#include "gui/keyboard_kinds.h"
#include "link/modbus.h"
#include "link/view/interface.h"
#include "link/view/interfacedict.h"
#include "record_table_check.h"
#include "link/transport/connection.h"
#include "sim/simulator.h"
#include "tk/data_files.h"
#include "tk/interp.h"
#include "tk/widgets.h"
#include "tktest.h"
#include "transport/transport_fakes.h"

namespace {

using GridInfo = std::map<std::string, std::string>;

using tktest::cget;
using tktest::gridInfo;

// Counts a widget as placed by grid when gridInfo finds any option for it; an empty map is taken
// as not gridded.
bool gridded(const std::string& path) { return !gridInfo(path).empty(); }

// Each test gets a fresh frame and panel on a Connection whose lister and opener are fakes, so
// nothing touches a real port or the network unless a test starts a simulator.
class Panel : public ::testing::Test {
protected:
    // The frame gets a unique child name of the root, so a test's frame path never meets one made
    // by an earlier test in the same interpreter.
    void SetUp() override {
        frame = tk::childPath(".", tk::uniqueName("left"));
        tk::call({"frame", frame});
        tk::call({"grid", frame});
        // The one FTDI port is put on the lister before the panel is built, so anything the panel
        // or a scan asks of the lister finds /dev/ttyUSB0.
        lister->ports = {linktest::port("/dev/ttyUSB0", "FTDI")};
        panel = std::make_unique<interface_InterfaceGui>(frame, ".", tk::dataFolder(), link);
        // Runs pending Tk work so geometry and variable traces have settled before any test reads
        // grid info or option values.
        tktest::update();
    }
    // The panel goes first, while the link and the fakes it was built on are still alive.
    void TearDown() override { panel.reset(); }

    // A real click, so the radio button's command runs as it does for the operator, not just a
    // write to the selection variable.
    void choose(const std::string& radio) { tktest::click(radio); }
    // at() throws on an index past the panel's widget list instead of reading past it.
    const wgui_GuiElement& usb(int i) { return *panel->usbWdgs.at(static_cast<std::size_t>(i)); }
    const wgui_GuiElement& eth(int i) { return *panel->ethWdgs.at(static_cast<std::size_t>(i)); }

    // What the chosen link shows, as the operator sees it.
    void expectUsbShown() {
        // Each link shows two rows of fields; every row must be laid out and enabled for USB, and
        // ungridded, disabled and grey for Ethernet.
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            GridInfo label = gridInfo(usb(i).Label);
            EXPECT_EQ(label["-column"], "0");
            EXPECT_EQ(label["-row"], std::to_string(i));
            EXPECT_EQ(label["-padx"], "1");
            EXPECT_EQ(label["-sticky"], "nesw");
            GridInfo widget = gridInfo(usb(i).widget);
            EXPECT_EQ(widget["-column"], "1");
            EXPECT_EQ(widget["-row"], std::to_string(i));
            EXPECT_EQ(widget["-padx"], "2");
            EXPECT_EQ(widget["-pady"], "1");
            EXPECT_EQ(cget(usb(i).widget, "-state"), "normal");
            EXPECT_EQ(cget(usb(i).widget, "-background"), "white");
            EXPECT_FALSE(gridded(eth(i).Label));
            EXPECT_FALSE(gridded(eth(i).widget));
            EXPECT_EQ(cget(eth(i).widget, "-state"), "disabled");
            EXPECT_EQ(cget(eth(i).widget, "-background"), "grey90");
        }
        // The USB Connect button sits right of the fields in column 2 and spans three rows.
        GridInfo button = gridInfo(panel->btnUsbScan);
        EXPECT_EQ(button["-column"], "2");
        EXPECT_EQ(button["-row"], "0");
        EXPECT_EQ(button["-rowspan"], "3");
        EXPECT_EQ(button["-sticky"], "nesw");
        EXPECT_EQ(cget(panel->btnUsbScan, "-state"), "normal");
        EXPECT_EQ(cget(panel->btnEthScan, "-state"), "disabled");
        EXPECT_FALSE(gridded(eth(interfacedict_ETH_IP_IND).btnKeyboard));
        EXPECT_FALSE(gridded(panel->fakeKeyBoardtn));
        EXPECT_FALSE(gridded(panel->btnEthScan));
    }

    void expectEthShown() {
        // The mirror of expectUsbShown: Ethernet rows laid out and white, USB rows ungridded,
        // disabled and grey.
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            GridInfo label = gridInfo(eth(i).Label);
            EXPECT_EQ(label["-column"], "0");
            EXPECT_EQ(label["-row"], std::to_string(i));
            GridInfo widget = gridInfo(eth(i).widget);
            EXPECT_EQ(widget["-column"], "1");
            EXPECT_EQ(widget["-row"], std::to_string(i));
            EXPECT_EQ(widget["-padx"], "1");
            EXPECT_EQ(widget["-sticky"], "nesw");
            EXPECT_EQ(cget(eth(i).widget, "-state"), "normal");
            EXPECT_EQ(cget(eth(i).widget, "-background"), "white");
            EXPECT_FALSE(gridded(usb(i).Label));
            EXPECT_FALSE(gridded(usb(i).widget));
            EXPECT_EQ(cget(usb(i).widget, "-state"), "disabled");
            EXPECT_EQ(cget(usb(i).widget, "-background"), "grey90");
        }
        GridInfo keyboard = gridInfo(eth(interfacedict_ETH_IP_IND).btnKeyboard);
        EXPECT_EQ(keyboard["-column"], "2");
        EXPECT_EQ(keyboard["-row"], "0");
        GridInfo fake = gridInfo(panel->fakeKeyBoardtn);
        EXPECT_EQ(fake["-column"], "2");
        EXPECT_EQ(fake["-row"], "1");
        EXPECT_EQ(fake["-sticky"], "");
        GridInfo button = gridInfo(panel->btnEthScan);
        EXPECT_EQ(button["-column"], "3");
        EXPECT_EQ(button["-row"], "0");
        EXPECT_EQ(button["-rowspan"], "2");
        EXPECT_EQ(cget(panel->btnEthScan, "-state"), "normal");
        EXPECT_EQ(cget(panel->btnUsbScan, "-state"), "disabled");
        EXPECT_FALSE(gridded(panel->btnUsbScan));
    }

    std::string frame;
    // Shared with the opener; tests read log->calls to show nothing was opened and log->written to
    // show nothing was sent.
    std::shared_ptr<linktest::SerialLog> log = std::make_shared<linktest::SerialLog>();
    std::shared_ptr<linktest::FakeLister> lister = std::make_shared<linktest::FakeLister>();
    std::shared_ptr<linktest::FakeOpener> opener = std::make_shared<linktest::FakeOpener>(log);
    // The link the panel drives; tests check its selected link and Ethernet address to see that
    // the panel passed the operator's choices on.
    std::shared_ptr<transport::Connection> link =
        std::make_shared<transport::Connection>(lister, opener, linktest::kMarker, fastSettings());

    // Default connection settings with socketPause set to zero milliseconds.
    static transport::ConnectionSettings fastSettings() {
        transport::ConnectionSettings s;
        s.socketPause = std::chrono::milliseconds(0);
        return s;
    }
    // Built in SetUp, after every member it is given already exists.
    std::unique_ptr<interface_InterfaceGui> panel;
};

TEST_F(Panel, StartsWithTheUsbLinkShownAndNothingOpen) {
    // The selection variable holds "1" for USB and "2" for Ethernet, matching the radio buttons'
    // -value.
    EXPECT_EQ(panel->selected->get(), "1");
    EXPECT_EQ(link->selected(), interface_USB_SERIAL);
    EXPECT_EQ(tk::callText({"winfo", "class", panel->interfaceSelectionFrame}), "TLabelframe");
    EXPECT_EQ(cget(panel->interfaceSelectionFrame, "-text"), "INTERFACE SELECTION");
    EXPECT_EQ(cget(panel->radioUsbRadio, "-text"), "Usb Serial Interface");
    EXPECT_EQ(cget(panel->radioEthRadio, "-text"), "Ethernet Interface");
    EXPECT_EQ(gridInfo(panel->interfaceSelectionFrame)["-row"], "0");
    expectUsbShown();

    // The Connect buttons carry the names the shell tells them apart by, and no command.
    EXPECT_EQ(tk::lastComponent(panel->btnUsbScan), "btnUsbScan");
    EXPECT_EQ(tk::lastComponent(panel->btnEthScan), "btnEthScan");
    // With no -command, clicking Connect runs nothing; the log still being empty after the click
    // shows no port was opened.
    for (const std::string& button : {panel->btnUsbScan, panel->btnEthScan}) {
        EXPECT_EQ(cget(button, "-text"), "Connect");
        EXPECT_EQ(cget(button, "-command"), "");
    }
    tktest::click(panel->btnUsbScan);
    EXPECT_TRUE(log->calls.empty());

    // Fields: the USB ones empty and display-only, the Ethernet Port 502 and display-only.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tk::callText({"winfo", "class", usb(i).widget}), "Label");
        EXPECT_EQ(usb(i).updateVar->get(), "");
        EXPECT_EQ(cget(usb(i).widget, "-width"), "25");
        EXPECT_EQ(cget(eth(i).widget, "-width"), "20");
    }
    EXPECT_EQ(cget(usb(0).Label, "-text"), "Port");
    EXPECT_EQ(cget(usb(1).Label, "-text"), "Model");
    EXPECT_EQ(cget(eth(0).Label, "-text"), "Ip Address");
    EXPECT_EQ(cget(eth(1).Label, "-text"), "Port");
    EXPECT_EQ(tk::callText({"winfo", "class", eth(1).widget}), "Label");
    // Read through Tcl by the variable's own name, so the check sees the value the Tk side holds,
    // 502.
    EXPECT_EQ(tk::callInt({"set", interfacedict_Eth_PortDict->updateVar->tkName()}), 502);
    EXPECT_EQ(tk::callText({"winfo", "class", eth(0).widget}), "Entry");
    EXPECT_EQ(eth(0).updateVar->get(), interfacedict_DEFAULT_IP);
    EXPECT_EQ(eth(0).withKeyboard, keyboard_NUMPAD_MULTIPOINT);
    EXPECT_FALSE(usb(0).withKeyboard.has_value());

    EXPECT_TRUE(panel->ftdiPorts().empty());
    EXPECT_FALSE(panel->MbConnAlive());
    EXPECT_EQ(link->ethIp(), interfacedict_DEFAULT_IP);
    EXPECT_EQ(link->ethPort(), 502);
    // Nothing is open: an exchange over either link is refused.
    EXPECT_THROW(panel->SendAndReceive(transport::Bytes{1}, 8), transport::LinkError);
    choose(panel->radioEthRadio);
    EXPECT_THROW(panel->SendAndReceive(transport::Bytes{1}, 12), transport::LinkError);
    // Neither refused exchange got as far as the fake opener.
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(Panel, FramesRadioButtonsAndButtonsLookAsBuilt) {
    const wgui_GuiElement& ip = eth(interfacedict_ETH_IP_IND);
    struct Option {
        std::string path;
        const char* option;
        std::string expected;
    };
    const Option options[] = {
        {panel->interfaceSelectionFrame, "-borderwidth", "2"},
        {panel->interfaceSelectionFrame, "-relief", "solid"},
        {panel->interfaceSelectionFrame, "-padding", "10"},
        {panel->interfaceRadioFrame, "-background", "white"},
        {panel->interfaceSelectedFrame, "-background", "white"},
        {panel->radioUsbRadio, "-background", "white"},
        {panel->radioUsbRadio, "-value", "1"},
        {panel->radioUsbRadio, "-variable", panel->selected->name()},
        {panel->radioEthRadio, "-background", "white"},
        {panel->radioEthRadio, "-value", "2"},
        {panel->radioEthRadio, "-variable", panel->selected->name()},
        {panel->btnUsbScan, "-font", "Calibri 12"},
        {panel->btnUsbScan, "-background", "steelblue"},
        {panel->btnUsbScan, "-foreground", "white"},
        {panel->btnEthScan, "-font", "Calibri 12"},
        {panel->btnEthScan, "-background", "steelblue"},
        {panel->btnEthScan, "-foreground", "white"},
        {panel->fakeKeyBoardtn, "-background", "steelblue"},
        {panel->fakeKeyBoardtn, "-state", "disabled"},
        {panel->fakeKeyBoardtn, "-image", cget(ip.btnKeyboard, "-image")},
        {panel->fakeKeyBoardtn, "-width", cget(ip.btnKeyboard, "-width")},
        {panel->fakeKeyBoardtn, "-height", cget(ip.btnKeyboard, "-height")},
        {usb(0).widget, "-justify", "left"},
        {usb(1).widget, "-justify", "left"},
        {eth(0).widget, "-justify", "left"},
        {eth(1).widget, "-justify", "left"},
    };
    for (const Option& o : options) {
        SCOPED_TRACE(o.path + " " + o.option);
        EXPECT_EQ(cget(o.path, o.option), o.expected);
    }
    // Without this, an image missing from both buttons would pass the copy check as two empty
    // strings.
    EXPECT_NE(cget(ip.btnKeyboard, "-image"), "");

    struct Place {
        std::string path;
        const char* key;
        const char* expected;
    };
    // Same shape as the option table, but read from the widget's grid info.
    const Place places[] = {
        {panel->interfaceSelectionFrame, "-column", "0"},
        {panel->interfaceSelectionFrame, "-sticky", "nesw"},
        {panel->interfaceSelectionFrame, "-pady", "10 0"},
        {panel->interfaceRadioFrame, "-row", "0"},
        {panel->interfaceRadioFrame, "-sticky", "nesw"},
        {panel->interfaceRadioFrame, "-pady", "0"},
        {panel->interfaceSelectedFrame, "-row", "1"},
        {panel->interfaceSelectedFrame, "-column", "0"},
        {panel->interfaceSelectedFrame, "-sticky", "nesw"},
        {panel->interfaceSelectedFrame, "-pady", "10"},
        {panel->btnUsbScan, "-columnspan", "1"},
        {panel->btnUsbScan, "-pady", "1"},
        {usb(0).Label, "-pady", "1"},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.path + " " + p.key);
        EXPECT_EQ(gridInfo(p.path)[p.key], p.expected);
    }
    // Radio buttons stacked top to bottom, USB first, against the left edge.
    const auto packed = tk::call({"pack", "slaves", panel->interfaceRadioFrame}).elements();
    ASSERT_EQ(packed.size(), 2U);
    EXPECT_EQ(packed[0].text(), panel->radioUsbRadio);
    EXPECT_EQ(packed[1].text(), panel->radioEthRadio);
    for (const std::string& radio : {panel->radioUsbRadio, panel->radioEthRadio}) {
        const auto info = tk::call({"pack", "info", radio}).elements();
        std::map<std::string, std::string> pack;
        // pack info returns a flat list of option and value; folding pairs into a map lets -side
        // and -anchor be looked up by name.
        for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
            pack[info[i].text()] = info[i + 1].text();
        }
        EXPECT_EQ(pack["-side"], "top");
        EXPECT_EQ(pack["-anchor"], "w");
    }
}

TEST(PanelRecords, UseOnlyNamesTheElementKnows) {
    // All nine records are checked, the four the panel shows and the five it leaves out.
    EXPECT_TRUE(recordcheck::recordNamesKnown(std::vector<guiElementDictPtr>{
        interfacedict_Usb_PortDict, interfacedict_Usb_ModelDict, interfacedict_Eth_IpDict, interfacedict_Eth_PortDict,
        interfacedict_Usb_RtuAddrDict, interfacedict_Usb_SerialNumberDict, interfacedict_Eth_NetMaskDict,
        interfacedict_Eth_GwDict, interfacedict_Eth_DnsDict}));
}

TEST_F(Panel, RecordsGetTheirVariablesWidthsAndPositions) {
    // The top list holds two lists, found by interfacedict_DICT_USBIND and
    // interfacedict_DICT_ETHIND.
    ASSERT_EQ(interfacedict_Dictionaries.size(), 2U);
    EXPECT_EQ(interfacedict_Dictionaries[interfacedict_DICT_USBIND], interfacedict_UsbDictionaries);
    EXPECT_EQ(interfacedict_Dictionaries[interfacedict_DICT_ETHIND], interfacedict_EthDictionaries);
    for (const auto* list : {&interfacedict_UsbDictionaries, &interfacedict_EthDictionaries}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            // A listed record's index must equal its place in its list, since the panel puts field
            // i on grid row i.
            EXPECT_EQ((*list)[i]->index, static_cast<long long>(i));
            EXPECT_EQ((*list)[i]->widthWdg, 20);
            ASSERT_NE((*list)[i]->updateVar, nullptr);
        }
    }
    // The records left out of both lists are never shown, so they carry no variable.
    for (const auto& unlisted : {interfacedict_Usb_RtuAddrDict, interfacedict_Usb_SerialNumberDict,
                                 interfacedict_Eth_NetMaskDict, interfacedict_Eth_GwDict, interfacedict_Eth_DnsDict}) {
        EXPECT_EQ(unlisted->updateVar, nullptr);
        EXPECT_EQ(unlisted->bgLabel, std::string("steelblue"));
    }
    // The RTU address record still carries its default of 55.
    EXPECT_EQ(interfacedict_Usb_RtuAddrDict->default_, values::Value{55LL});
}

TEST_F(Panel, SwitchingShowsOnlyTheChosenLink) {
    choose(panel->radioEthRadio);
    EXPECT_EQ(panel->selected->get(), "2");
    EXPECT_EQ(link->selected(), interface_ETHERNET);
    expectEthShown();
    // Choosing the link already chosen must leave the layout as it is.
    choose(panel->radioEthRadio);  // the one already chosen
    expectEthShown();
    choose(panel->radioUsbRadio);
    EXPECT_EQ(link->selected(), interface_USB_SERIAL);
    expectUsbShown();
    // No dialog appears for any of these switches.
    EXPECT_TRUE(tktest::dialogs().calls().empty());
}

TEST_F(Panel, SwitchingAwayClosesTheLinkLeft) {
    // Opens the fake USB port through the panel's scan.
    ASSERT_TRUE(panel->scanUsbSerial().isOpen());
    choose(panel->radioUsbRadio);  // reselecting keeps the port open
    EXPECT_TRUE(opener->last->isOpen());
    choose(panel->radioEthRadio);
    EXPECT_FALSE(opener->last->isOpen());
    // Switching closes the port but leaves the panel's alive flag set.
    EXPECT_TRUE(panel->MbConnAlive());  // the switch leaves the flag alone
    // Back on USB the port is kept, closed: an exchange gives no result and sends nothing.
    choose(panel->radioUsbRadio);
    log->written.clear();
    // On a closed port the exchange returns no value rather than throwing, and the cleared log
    // shows nothing was written.
    EXPECT_FALSE(panel->SendAndReceive(transport::Bytes{1, 2, 3}, 8).has_value());
    EXPECT_TRUE(log->written.empty());

    // A port that fails to close: an information box titled "Error", and the switch completes.
    ASSERT_TRUE(panel->scanUsbSerial().isOpen());
    // The fake port reports a failure when it is closed.
    opener->last->failClose = true;
    choose(panel->radioEthRadio);
    // The close failure shows exactly one information dialog, its text the device path and the
    // error; the layout still switches to Ethernet.
    const auto& calls = tktest::dialogs().calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].kind, tktest::DialogCall::Kind::Info);
    EXPECT_EQ(calls[0].title, "Error");
    EXPECT_EQ(calls[0].text, "/dev/ttyUSB0: Input/output error");
    expectEthShown();
}

TEST_F(Panel, IpAddressFieldTakesDigitsAndPointsOnly) {
    choose(panel->radioEthRadio);
    const std::string entry = eth(interfacedict_ETH_IP_IND).widget;
    tk::call({entry, "delete", 0, "end"});
    tktest::typeText(entry, "10.a0.b0.7x");
    EXPECT_EQ(eth(0).updateVar->get(), "10.0.0.7");
    EXPECT_EQ(link->ethIp(), "10.0.0.7");
    // Typed after the eight characters already there, the eleven digits would make nineteen; the
    // field keeps the first fifteen.
    tktest::typeText(entry, "12345678901");  // beyond the 15 characters of an address
    EXPECT_EQ(eth(0).updateVar->get().size(), 15U);
    EXPECT_EQ(cget(entry, "-validate"), "key");
    tk::call({entry, "delete", 0, "end"});
    // Every letter is refused, so the emptied field stays empty.
    tktest::typeText(entry, "localhost");
    EXPECT_EQ(eth(0).updateVar->get(), "");
    // No refused key raised a Tcl background error.
    EXPECT_TRUE(tktest::takeBackgroundErrors().empty());
}

TEST_F(Panel, IpAddressOnTheMultiPointPad) {
    choose(panel->radioEthRadio);
    wgui_GuiElement& ip = *panel->ethWdgs[interfacedict_ETH_IP_IND];
    tktest::click(ip.btnKeyboard);
    ASSERT_TRUE(ip.keyboardPopup() && ip.keyboardPopup()->isOpen());
    keyboard_KeyBoard* keyboard = ip.keyboardPopup()->keyboard();
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(keyboard->keyboardType, keyboard_NUMPAD_MULTIPOINT);
    keyboard->delEntryValOnclik();
    // Searches every numpad row for the key whose label is c and clicks it; a missing key fails
    // the test but does not stop it.
    const auto press = [&](char c) {
        for (const auto& row : keyboard->numpadKeys) {
            for (const auto& key : row) {
                if (key->chr == std::string(1, c)) {
                    tktest::click(key->key);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no key " << c;
    };
    for (char c : std::string("10.0.0.9")) {
        press(c);
    }
    // OK closes the pad and puts its text into the field's variable and the link's address.
    tktest::click(keyboard->okKey()->key);
    EXPECT_FALSE(ip.keyboardPopup()->isOpen());
    EXPECT_EQ(ip.updateVar->get(), "10.0.0.9");
    EXPECT_EQ(link->ethIp(), "10.0.0.9");
    EXPECT_TRUE(tktest::dialogs().calls().empty());
}

TEST_F(Panel, ConnectsThroughTheTypedAddressAndExchangesFromAWorker) {
    sim::Simulator controller;
    // The simulator listens on a TCP port of its own, which the panel is then given in place of
    // 502.
    const int port = controller.startTcp();
    controller.setPasscode(777, 1);
    choose(panel->radioEthRadio);
    const std::string entry = eth(interfacedict_ETH_IP_IND).widget;
    tk::call({entry, "delete", 0, "end"});
    tktest::typeText(entry, "127.0.0.1");
    // The simulator is not on 502; the program itself never writes this field.
    interfacedict_Eth_PortDict->updateVar->setNumber(static_cast<long long>(port));
    ASSERT_TRUE(panel->scanEthSocket());
    EXPECT_TRUE(panel->checkInterfaceStatus());

    // The transfer's worker: no Tcl is touched (the Tk layer throws when it is).
    auto worker = std::async(std::launch::async, [this] {
        mb_MbClass mb;
        // Ethernet is chosen, so the frame is built as TCP; RTU would be used only with USB.
        const int type = link->selected() == interface_USB_SERIAL ? mb_MB_TYPE_RTU : mb_MB_TYPE_TCP;
        mb.preparePdu(mb_RD_HD, sim::kPasscodeAddr, 2);
        mb.prepareAdu(type, mb::kRtuSlave);
        const auto reply = panel->SendAndReceive(mb.aduBuf, 13);
        const bool ok = mb.checkMbResponse(type, mb::kRtuSlave, mb_RD_HD, 4, 13, reply) && panel->rescanInterface();
        // The value comes big-endian from reply bytes 9 and 10: 0x03 and 0x09 give 3*256+9 = 777.
        // A failed check returns -1.
        return ok ? (*reply)[9] * 256 + (*reply)[10] : -1;
    });
    EXPECT_EQ(worker.get(), 777);

    // Choosing Ethernet again keeps the connection.
    choose(panel->radioEthRadio);
    EXPECT_TRUE(panel->checkInterfaceStatus());

    // Back to USB the socket is closed: back on Ethernet, no exchange goes out until Connect.
    choose(panel->radioUsbRadio);
    EXPECT_FALSE(panel->checkInterfaceStatus());
    choose(panel->radioEthRadio);
    EXPECT_FALSE(panel->checkInterfaceStatus());
    mb_MbClass mb;
    mb.preparePdu(mb_RD_HD, sim::kPasscodeAddr, 2);
    mb.prepareAdu(mb_MB_TYPE_TCP);
    EXPECT_THROW(panel->SendAndReceive(mb.aduBuf, 13), transport::LinkError);
    EXPECT_TRUE(tktest::dialogs().calls().empty());
}

// A person tabs into the field (which selects the whole address) and hits a wrong key: the
// address stays as it was; a right key replaces the selection.
TEST_F(Panel, ARefusedKeyLeavesTheSelectedAddressAlone) {
    choose(panel->radioEthRadio);
    const std::string entry = eth(interfacedict_ETH_IP_IND).widget;
    const std::string before = eth(0).updateVar->get();
    ASSERT_FALSE(before.empty());
    // Each round, Tab from the radio button moves focus into the field and selects the whole
    // address; a refused key must leave both the variable and the entry text as they were.
    for (const char* key : {"a", "space", "minus", "bracketleft", "dollar"}) {
        SCOPED_TRACE(key);
        tktest::pressKey(panel->radioEthRadio, "Tab");
        ASSERT_EQ(tk::callText({"focus"}), entry);
        ASSERT_TRUE(tk::callInt({entry, "selection", "present"}));
        tktest::pressKey(entry, key);
        EXPECT_EQ(eth(0).updateVar->get(), before);
        EXPECT_EQ(tk::callText({entry, "get"}), before);
    }
    // A digit typed over the selection replaces it, leaving "7"; BackSpace then empties the field.
    tktest::pressKey(panel->radioEthRadio, "Tab");
    tktest::typeText(entry, "7");
    EXPECT_EQ(eth(0).updateVar->get(), "7");
    tktest::pressKey(entry, "BackSpace");
    EXPECT_EQ(eth(0).updateVar->get(), "");
}

// Every way into the variable obeys the field's rule, and the field can be edited back.
TEST_F(Panel, EveryWriteToTheAddressKeepsTheFieldsRule) {
    choose(panel->radioEthRadio);
    wgui_GuiElement& ip = *panel->ethWdgs[interfacedict_ETH_IP_IND];
    const std::string entry = ip.widget;
    tk::call({entry, "delete", 0, "end"});
    tktest::typeText(entry, "10.0.0.1");

    // Direct writes, from C++ and from Tcl.
    const std::string refused[] = {"10.0.0.1x", "[set ::x 1]", "1234567890123456",
                                   std::string("127.0.0.1\0"
                                               "5",
                                               11)};
    for (const std::string& text : refused) {
        // Set from C++, then update runs the traces; the variable goes back to the last accepted
        // address.
        ip.updateVar->set(text);
        tktest::update();
        EXPECT_EQ(ip.updateVar->get(), "10.0.0.1");
        EXPECT_EQ(tk::callText({entry, "get"}), "10.0.0.1");
    }
    // A Tcl set is refused the same way; ::x still not existing shows "[set ::x 1]" was never
    // evaluated.
    tk::call({"set", ip.updateVar->tkName(), "abc"});
    tktest::update();
    EXPECT_EQ(ip.updateVar->get(), "10.0.0.1");
    EXPECT_FALSE(tk::callInt({"info", "exists", "::x"}));

    // The pad's own entry and its keys.
    tktest::click(ip.btnKeyboard);
    ASSERT_TRUE(ip.keyboardPopup() && ip.keyboardPopup()->isOpen());
    keyboard_KeyBoard* pad = ip.keyboardPopup()->keyboard();
    ASSERT_TRUE(pad && pad->entry);
    const std::string padEntry = *pad->entry;
    // The pad's own entry refuses the same text, and the field's value does not change.
    tktest::typeText(padEntry, "x[set ::x q]");
    EXPECT_EQ(ip.updateVar->get(), "10.0.0.1");
    EXPECT_EQ(tk::callText({padEntry, "get"}), "10.0.0.1");
    // Row 2, column 0 of the numpad is the "1" key, as the assert confirms.
    keyboard_Key* one = pad->numpadKeys[2][0].get();
    ASSERT_EQ(one->chr, "1");
    for (int i = 0; i < 10; ++i) {
        tktest::click(one->key);
    }
    // Eight characters plus seven ones make fifteen, so three of the ten clicks are refused; the
    // pad entry and the field show the same text.
    EXPECT_EQ(ip.updateVar->get(), "10.0.0.11111111");
    EXPECT_EQ(tk::callText({padEntry, "get"}), "10.0.0.11111111");
    EXPECT_EQ(tk::callText({entry, "get"}), "10.0.0.11111111");
    tktest::click(pad->okKey()->key);

    // Back in the field, BackSpace and digits still work.
    tk::call({entry, "icursor", "end"});
    for (int i = 0; i < 7; ++i) {
        tktest::pressKey(entry, "BackSpace");
    }
    tktest::typeText(entry, "0");
    EXPECT_EQ(ip.updateVar->get(), "10.0.0.10");
    EXPECT_EQ(link->ethIp(), "10.0.0.10");
    EXPECT_TRUE(tktest::takeBackgroundErrors().empty());
}

// Only a well-formed address reaches the connect step; a text with a NUL byte never connects
// to the part before the NUL.
TEST_F(Panel, AMalformedAddressFailsToConnect) {
    sim::Simulator controller;
    const int port = controller.startTcp();
    choose(panel->radioEthRadio);
    interfacedict_Eth_PortDict->updateVar->setNumber(static_cast<long long>(port));
    const std::string entry = eth(interfacedict_ETH_IP_IND).widget;

    tk::call({entry, "delete", 0, "end"});
    // Only digits and points, so the field accepts it, but it is not an address: the link's
    // address stays empty and connecting fails.
    tktest::typeText(entry, "999.300..1");
    EXPECT_EQ(eth(0).updateVar->get(), "999.300..1");
    EXPECT_EQ(link->ethIp(), "");
    EXPECT_FALSE(panel->scanEthSocket());
    EXPECT_FALSE(panel->MbConnAlive());

    tk::call({entry, "delete", 0, "end"});
    // The field was emptied first, so a refused NUL text leaves the variable empty, and nothing
    // before the NUL is used to connect.
    eth(0).updateVar->set(
        std::string("127.0.0.1\0"
                    "9",
                    11));
    tktest::update();
    EXPECT_EQ(eth(0).updateVar->get(), "");
    EXPECT_FALSE(panel->scanEthSocket());
    EXPECT_FALSE(panel->MbConnAlive());

    tktest::typeText(entry, "127.000.0.01");
    EXPECT_EQ(link->ethIp(), "127.0.0.1");
    EXPECT_TRUE(panel->scanEthSocket());
    // Switching to USB closes the socket, as in the test above, while the simulator is still
    // running.
    choose(panel->radioUsbRadio);
}

// Switching links keeps the window's size, and the focus leaves the field that goes away.
TEST_F(Panel, SwitchingKeepsTheWindowSizeAndTheFocusOnScreen) {
    // Lays out the window before its size is taken as the reference.
    tktest::update();
    const long long width = tk::callInt({"winfo", "width", "."});
    const long long height = tk::callInt({"winfo", "height", "."});
    const std::string entry = eth(interfacedict_ETH_IP_IND).widget;
    // Two rounds, so a second switch each way keeps the size and moves the focus too.
    for (int round = 0; round < 2; ++round) {
        choose(panel->radioEthRadio);
        tktest::pressKey(panel->radioEthRadio, "Tab");
        EXPECT_EQ(tk::callText({"focus"}), entry);
        EXPECT_EQ(tk::callInt({"winfo", "width", "."}), width);
        EXPECT_EQ(tk::callInt({"winfo", "height", "."}), height);
        choose(panel->radioUsbRadio);
        // The field that was hidden must not keep the focus, and the widget that has it must be
        // viewable.
        const std::string focused = tk::callText({"focus"});
        EXPECT_NE(focused, entry);
        ASSERT_FALSE(focused.empty());
        EXPECT_TRUE(tk::callInt({"winfo", "viewable", focused}));
        EXPECT_EQ(tk::callInt({"winfo", "width", "."}), width);
        EXPECT_EQ(tk::callInt({"winfo", "height", "."}), height);
    }
}

}  // namespace
