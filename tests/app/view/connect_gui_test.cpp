// Connect and identify under Xvfb, as the operator does it: choose the link, press Connect,
// read the boxes. Against the simulator over TCP and, through a pty, over RTU.

#include <string>
#include <vector>

#include "app/constants.h"
#include "shell_fixture.h"

namespace {

using namespace apptest;
using tktest::DialogCall;

// Builds an expected box of the given kind, title and text, copying the views into strings so the
// call outlives them.
DialogCall error(std::string_view title, std::string_view text) {
    return {Kind::Error, std::string(title), std::string(text)};
}
DialogCall info(std::string_view title, std::string_view text) {
    return {Kind::Info, std::string(title), std::string(text)};
}
// The one box a fully successful TCP connection ends with; later tests compare against it to tell
// success.
const DialogCall kEthOk = info("OK", "Connection Established");

using ConnectTcp = ShellTest;

// A Unit setting of 2 and a program value above its limit show that the scan also applies the
// controller's limits, not only reads its identity.
TEST_F(ConnectTcp, ACompatibleControllerIsIdentifiedAndUnlocksTheTransfer) {
    sim.setIdentity("QR20", "SN-0042");
    sim.setPasscode(1234, 1);
    setSetting(optsdict_UnnitSelDict, 2LL);
    // Value 25 of program 9 is set past its limit so that the clamp to 3.0 can be seen after the
    // scan.
    progs_Programs[9].valuesArray[25].emplace<double>(9.5);  // a ramp above its 3 s
    chooseEthernet();
    connectEthernet();

    EXPECT_EQ(boxes(), std::vector<DialogCall>{kEthOk});
    const app::ConnectedSystemData& rec = shell->connectedSystem();
    EXPECT_EQ(rec.screwdriverModel, "QR20");
    EXPECT_EQ(rec.screwdriverSN, "SN-0042");
    // The record keeps all ten bytes of the version, trailing NULs included, while the panel shows
    // "01.00.15" without them.
    EXPECT_EQ(rec.controllerVersion, std::string("01.00.15\0\0", 10));
    EXPECT_EQ(rec.guestPwValue, 1234);
    EXPECT_EQ(rec.guestPwEnable, 1);
    // These fields are not filled by this scan and stay unset.
    EXPECT_FALSE(rec.fatC || rec.controllerSN || rec.stationName);
    EXPECT_TRUE(transferButtonsEnabled());
    // Panel fields in order: model, serial number, version text and whether the version is shown
    // as an alarm.
    EXPECT_EQ(controllerPanel(), (ControllerPanel{"QR20", "SN-0042", "01.00.15", false}));
    // The unit of the Unit setting, with its limits on the fields.
    EXPECT_EQ(progs_TorqueLimitInd, 2);
    // Both the torque limit index and the unit of the field limits follow the Unit setting of 2.
    EXPECT_EQ(limitsUnit(), 2);
    // Every stored program is brought within the limits.
    const values::Value& ramp = progs_Programs[9].valuesArray[25];
    // If the value were no longer a double, -1.0 makes the check fail instead of throwing from
    // std::get.
    EXPECT_EQ(std::holds_alternative<double>(ramp) ? std::get<double>(ramp) : -1.0, 3.0);

    // Identity, firmware, passcode; a pause after each read exchange, none after the firmware read.
    std::vector<std::pair<int, int>> reads;
    // The simulator logs each request's function and address in order. Exactly three entries means
    // no read was retried and no fallback firmware read was made.
    for (const sim::LoggedRequest& r : sim.log()) reads.emplace_back(r.function, r.address);
    EXPECT_EQ(reads, (std::vector<std::pair<int, int>>{{4, 125}, {4, 688}, {3, 7235}}));
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(2, app::zephrin_TcpSleep));

    // With the transfer unlocked, one click on each button leads to exactly one upload and one
    // download as counted by the fixture.
    tktest::click(shell->widgets().zephrin_BtnUpl);
    tktest::click(shell->widgets().zephrin_BtnDnwl);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(downloads, 1);
}

// Each case arranges faults, connects, then checks the boxes, whether the controller is
// identified, whether the link stayed open, and how often the identity read was sent.
TEST_F(ConnectTcp, EveryFailureShowsItsBoxAndLeavesRecordAndLinkAsItShould) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<DialogCall> boxes;
        bool identified;
        bool linkOpen;
    };
    // Returns an arrange step that injects fault f for the next `times` requests at address; with
    // the default of one, only the first such request fails.
    const auto at = [this](sim::Fault f, int address, int times = 1) {
        return [=, this] { sim.inject(sim::FaultPlan{.fault = f, .times = times, .address = address}); };
    };
    // From the expectations: the identity read is tried at most four times, a lost link or a
    // failed passcode read closes the link, and an incompatible or unread firmware still ends in
    // kEthOk but keeps the transfer locked.
    const std::vector<Case> cases = {
        {"identity invalid four times",
         at(sim::Fault::WrongFunction, 125, 4),
         {error("Communication Error", "Failed to get Screwdriver Data.\nScan again or try a different interface.")},
         false,
         true},
        {"identity valid at the third attempt", at(sim::Fault::WrongFunction, 125, 2), {kEthOk}, true, true},
        {"link lost during the identity read",
         at(sim::Fault::DropConnection, 125),
         {error("Communication Error", "Connection interrupted, please check your connection.\nExiting now.")},
         false,
         false},
        {"passcode invalid four times",
         at(sim::Fault::Exception, 7235, 4),
         {error("Communication Error", "Failed to get Controller Data.\nPlease check your connection.")},
         false,
         false},
        {"link lost during the passcode read",
         at(sim::Fault::DropConnection, 7235),
         {error("Communication Error", "Connection interrupted, please check your connection.\nExiting now.")},
         false,
         false},
        {"incompatible firmware",
         [this] { sim.setFirmware("02.01.03  "); },
         {error("Communication Error",
                "QXR-LX controller version (02.01.03  ) is incompatible with this Zephrin-LX version:\n"
                "Zephrin LX V1.2.1 - QXR-LX v. xx.00.14-19\nZephrin LX v1.0 - QXR-LX v. xx.00.13 and prior"),
          kEthOk},
         true,
         true},
        {"no firmware answer",
         [=] {
             // Both the firmware read and its fallback fail, so no version is known, yet the
             // controller stays identified.
             at(sim::Fault::WrongFunction, 688)();
             at(sim::Fault::ShortReply, 596)();
         },
         {error("Communication Error",
                "Failed to get QXR-LX controller version.\nYou may have a controller version incompatible with this "
                "Zephrin version:\nZephrin LX V1.2.1 - QXR-LX v. xx.00.14-19\nZephrin LX v1.0 - QXR-LX v. xx.00.13 "
                "and prior"),
          kEthOk},
         true,
         true},
    };
    // The link is chosen once. Each case starts from reset registers, no faults and an empty
    // dialog record, so boxes() holds only that case's boxes.
    chooseEthernet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.resetRegisters();
        sim.clearFaults();
        c.arrange();
        tktest::dialogs().clear();
        connectEthernet();
        EXPECT_EQ(boxes(), c.boxes);
        // A controller that is not identified must leave the record completely empty, not partly
        // filled.
        EXPECT_EQ(shell->connectedSystem().identified(), c.identified);
        if (!c.identified) {
            EXPECT_TRUE(shell->connectedSystem().empty());
        }
        // Tells whether the link is still open after the case.
        EXPECT_EQ(link->checkInterfaceStatus(), c.linkOpen);
        // Only a complete scan of a compatible controller unlocks the transfer.
        EXPECT_EQ(transferButtonsEnabled(), c.boxes == std::vector<DialogCall>{kEthOk});
        // Four for four failed attempts; three for two failures and then a success; one for every
        // other case.
        EXPECT_EQ(requestsAt(125), c.name == std::string("identity invalid four times")           ? 4
                                   : c.name == std::string("identity valid at the third attempt") ? 3
                                                                                                  : 1);
    }
}

// The identity count is 3 after the second connect, not 7, so the request counts start again with
// each connect.
TEST_F(ConnectTcp, TheCountsOfEachReadAndWhatAnUnreadVersionLeaves) {
    chooseEthernet();
    sim.inject(sim::FaultPlan{.fault = sim::Fault::WrongFunction, .times = 4, .address = 125});
    connectEthernet();
    EXPECT_EQ(requestsAt(125), 4);
    // After four failed identity reads, the firmware is never asked.
    EXPECT_EQ(requestsAt(688), 0);

    sim.clearFaults();
    sim.inject(sim::FaultPlan{.fault = sim::Fault::WrongFunction, .times = 2, .address = 125});
    connectEthernet();
    EXPECT_EQ(requestsAt(125), 3);
    // Identified at the third attempt, the passcode is then read once.
    EXPECT_EQ(requestsAt(7235), 1);

    // An incompatible version is kept in the record, shown in red, not in the field.
    sim.setFirmware("02.01.03  ");
    // The raw text, with its two trailing spaces, stays in the record. The panel shows "0" in the
    // version field with the alarm on, and model and serial through displayText.
    connectEthernet();
    EXPECT_EQ(shell->connectedSystem().controllerVersion, "02.01.03  ");
    const app::ConnectedSystemData& rec = shell->connectedSystem();
    EXPECT_EQ(controllerPanel(), (ControllerPanel{app::displayText(*rec.screwdriverModel),
                                                  app::displayText(*rec.screwdriverSN), "0", true}));
    EXPECT_TRUE(shell->connectedSystem().identified());
}

TEST_F(ConnectTcp, AnUnreachableControllerOrAMissingAdapterShowsOneBoxAndSendsNothing) {
    // A refused TCP connect gives its box before any request is sent, so the simulator logs none.
    chooseEthernet(1);  // nothing listens on port 1
    connectEthernet();
    EXPECT_EQ(boxes(), std::vector<DialogCall>{error("Error", "Cant't Establish Connection")});
    EXPECT_EQ(sim.requestCount(), 0U);

    tktest::dialogs().clear();
    // This fixture has no serial adapter, so choosing USB and connecting gives the missing-port
    // box and leaves the record empty.
    tktest::click(panel().radioUsbRadio);
    connectUsb();
    EXPECT_EQ(boxes(), std::vector<DialogCall>{error("Error", "No FTDI Serial Port Found")});
    EXPECT_TRUE(shell->connectedSystem().empty());
}

TEST_F(ConnectTcp, OnlyTheReleaseOfTheFirstButtonConnects) {
    chooseEthernet();
    // Only the key press is sent, and the wait is longer than the delay before Tk invokes the
    // button, yet nothing is sent and no box opens.
    tktest::pressKey(panel().btnEthScan, "space");
    // The condition is never true, so this just runs the event loop for 300 ms.
    tktest::waitUntil([] { return false; }, 300);  // Tk invokes a button 100 ms after the key
    EXPECT_EQ(sim.requestCount(), 0U);
    EXPECT_TRUE(boxes().empty());

    // Without a button only the reset happens.
    connectEthernet();
    ASSERT_TRUE(shell->connectedSystem().identified());
    sim.clearLog();
    // With no button given, the scan only empties the record and locks the transfer. The log was
    // cleared just before, so the zero counts only this call.
    shell->zephrin_ScanForScrewDriver(std::nullopt);
    EXPECT_TRUE(shell->connectedSystem().empty());
    EXPECT_FALSE(transferButtonsEnabled());
    EXPECT_EQ(sim.requestCount(), 0U);
}

TEST_F(ConnectTcp, SwitchingTheLinkForgetsTheControllerIdentifiedOverTheOldOne) {
    chooseEthernet();
    connectEthernet();
    ASSERT_TRUE(shell->connectedSystem().identified());
    ASSERT_TRUE(transferButtonsEnabled());
    ASSERT_NE(controllerPanel(), kNoController);

    // Choosing the other link empties the record, locks the transfer and blanks the panel, and an
    // upload click then starts nothing.
    tktest::click(panel().radioUsbRadio);
    EXPECT_TRUE(shell->connectedSystem().empty());
    EXPECT_FALSE(transferButtonsEnabled());
    EXPECT_EQ(controllerPanel(), kNoController);
    tktest::click(shell->widgets().zephrin_BtnUpl);
    EXPECT_EQ(uploads, 0);

    // Choosing the same link again changes nothing.
    chooseEthernet();
    // Clicking the radio of the link already chosen keeps the controller identified.
    connectEthernet();
    tktest::click(panel().radioEthRadio);
    EXPECT_TRUE(shell->connectedSystem().identified());

    // The red version of an unsupported firmware goes with the controller.
    sim.setFirmware("02.01.03  ");
    // The alarm colour of an incompatible version is cleared together with the rest of the panel
    // when the link changes.
    connectEthernet();
    ASSERT_TRUE(controllerPanel().alarm);
    tktest::click(panel().radioUsbRadio);
    EXPECT_EQ(controllerPanel(), kNoController);
}

// The model looks like a Tcl command, and the serial number and firmware hold bytes that are not
// text, including embedded NULs.
TEST_F(ConnectTcp, ControllerBytesThatAreNotTextAreShownAsText) {
    sim.setIdentity("[exit 1]", std::string("\xFF\x01 $x\0SN\x80", 9));
    sim.setFirmware(std::string("\xE9\x00\xFF[exit]\x1B", 10));
    chooseEthernet();
    connectEthernet();
    // Two boxes: the incompatible-version box built from the shown form of the firmware, then
    // kEthOk.
    ASSERT_EQ(boxes().size(), 2U);
    EXPECT_EQ(boxes()[0], error("Communication Error", app::incompatibleVersionText("\xC3\xA9\xC3\xBF[exit]")));
    EXPECT_EQ(boxes()[1], kEthOk);
    EXPECT_EQ(shell->connectedSystem().screwdriverModel, "[exit 1]");
    // The record keeps seven of the serial number's nine bytes, and the firmware whole at all ten
    // bytes.
    EXPECT_EQ(shell->connectedSystem().screwdriverSN, std::string("\x01 $x\0SN", 7));
    EXPECT_EQ(shell->connectedSystem().controllerVersion, std::string("\xE9\x00\xFF[exit]\x1B", 10));
    // The panel shows the command-like model as it is and a shortened serial, and marks the
    // version as an alarm.
    EXPECT_EQ(controllerPanel(), (ControllerPanel{"[exit 1]", " $xSN", "0", true}));
    // The interpreter is still alive after showing text that looks like Tcl commands and
    // variables.
    EXPECT_TRUE(tk::Interp::current().tkAlive());
}

TEST_F(ConnectTcp, AUnitSettingOutsideTheListGivesCnm) {
    chooseEthernet();
    // Pairs of Unit setting and expected unit: 3 and 1 are kept, while 4 and -1, outside the list,
    // give 0.
    for (const auto& [slot, unit] : std::vector<std::pair<long long, int>>{{3, 3}, {4, 0}, {-1, 0}, {1, 1}}) {
        setSetting(optsdict_UnnitSelDict, slot);
        connectEthernet();
        EXPECT_EQ(progs_TorqueLimitInd, unit) << slot;
        EXPECT_EQ(limitsUnit(), unit) << slot;
    }
}

// Over RTU: the real serial code on a pty, the simulator behind a relay.
class ConnectRtu : public ShellTest {
protected:
    // Starts the fixture in its serial form, so connectUsb reaches the simulator through the pty.
    void SetUp() override { start(true); }

    // What connecting to a controller whose 596 holds "02.01.03" shows, 596 asked twice.
    void expectIncompatible() {
        // The fallback text is stored padded to ten bytes with NULs. The count of 2 at 596 is the
        // fallback read being sent again.
        const std::string version("02.01.03\0\0", 10);
        EXPECT_EQ(boxes(),
                  (std::vector<DialogCall>{error("Communication Error", app::incompatibleVersionText("02.01.03")),
                                           info("OK", "FTDI Serial Port Open")}));
        EXPECT_EQ(shell->connectedSystem().controllerVersion, version);
        EXPECT_TRUE(controllerPanel().alarm);
        EXPECT_FALSE(transferButtonsEnabled());
        EXPECT_EQ(requestsAt(596), 2);
    }
};

TEST_F(ConnectRtu, TheGateMeetsItsThreeOutcomes) {
    sim.setIdentity("QR20", "SN7");
    sim.setPasscode(77, 0);
    connectUsb();
    EXPECT_EQ(boxes(), std::vector<DialogCall>{info("OK", "FTDI Serial Port Open")});
    // The port field shows the pty's device path, and the model field shows the adapter model the
    // fixture gives.
    EXPECT_EQ(panel().usbWdgs.at(interfacedict_USB_PORT_IND)->updateVar->get(), "/dev/ptmx");
    EXPECT_EQ(panel().usbWdgs.at(interfacedict_USB_MODEL_IND)->updateVar->get(), "Q-Rotan");
    EXPECT_EQ(shell->connectedSystem().screwdriverModel, "QR20");
    EXPECT_EQ(shell->connectedSystem().guestPwValue, 77);
    EXPECT_EQ(shell->connectedSystem().guestPwEnable, 0);  // not empty: connected
    EXPECT_TRUE(transferButtonsEnabled());
    // Over RTU the pauses use zephrin_RtuSleep instead of the TCP one, still two of them.
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(2, app::zephrin_RtuSleep));

    // The gate alone, as the transfer calls it, on the open link.
    sim.setFirmware("02.01.03  ");
    // The version check returns the raw text, and for an incompatible version it locks the
    // transfer and turns the version red.
    EXPECT_EQ(shell->zephrin_getIOfwVersionFromController(), "02.01.03  ");
    EXPECT_FALSE(transferButtonsEnabled());
    EXPECT_TRUE(controllerPanel().alarm);

    // A silent controller: two reads (688, then 596), each ending at the read time-out.
    sim.clearLog();
    // Two silent replies to function 4 make both the firmware read and its fallback time out.
    sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .times = 2, .function = 4});
    EXPECT_EQ(shell->zephrin_getIOfwVersionFromController(), std::nullopt);
    EXPECT_EQ(requestsAt(688), 1);
    EXPECT_EQ(requestsAt(596), 1);
    EXPECT_FALSE(transferButtonsEnabled());
    // No version was read, so the check returns nullopt and locks the transfer, but the version is
    // not shown as an alarm.
    EXPECT_FALSE(controllerPanel().alarm);

    // A compatible version padded with NULs is returned as it is and unlocks the transfer again.
    sim.setFirmware(std::string("01.00.19\0\0", 10));
    EXPECT_EQ(shell->zephrin_getIOfwVersionFromController(), std::string("01.00.19\0\0", 10));
    EXPECT_TRUE(transferButtonsEnabled());
}

// Wrong-slave replies fail all four identity attempts without closing the port. Four silent
// passcode reads then close the port and empty the record.
TEST_F(ConnectRtu, IdentityFailuresAndAnIncompatibleControllerOverTheSerialLink) {
    sim.inject(sim::FaultPlan{.fault = sim::Fault::WrongSlave, .times = 4, .address = 125});
    connectUsb();
    EXPECT_EQ(boxes(),
              std::vector<DialogCall>{error(
                  "Communication Error", "Failed to get Screwdriver Data.\nScan again or try a different interface.")});
    EXPECT_EQ(requestsAt(125), 4);
    EXPECT_TRUE(link->checkInterfaceStatus());  // a failed identity read leaves the port open

    tktest::dialogs().clear();
    sim.clearFaults();
    sim.setFirmware("02.01.03  ");
    connectUsb();
    ASSERT_EQ(boxes().size(), 2U);
    EXPECT_EQ(boxes()[1], info("OK", "FTDI Serial Port Open"));
    EXPECT_FALSE(transferButtonsEnabled());
    // An incompatible firmware still leaves the controller identified, with its box first and the
    // port-open box second, and the transfer locked.
    EXPECT_TRUE(shell->connectedSystem().identified());

    tktest::dialogs().clear();
    sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .times = 4, .address = 7235});
    connectUsb();
    EXPECT_EQ(boxes().back(),
              error("Communication Error", "Failed to get Controller Data.\nPlease check your connection."));
    EXPECT_TRUE(shell->connectedSystem().empty());
    EXPECT_FALSE(link->checkInterfaceStatus());
}

// The controller answers the firmware read at 688 only after the time-out, just after the
// fallback read at 596 went out (the simulator holds the reply until that request comes). The two
// replies cannot be told apart: 596 is asked again once 688's reply can no longer come, and the
// fallback read gets 596's own text: this controller is incompatible.
TEST_F(ConnectRtu, ALateFirmwareReplyNeverAnswersTheFallbackRead) {
    // The version at 688 is compatible, but it comes too late to count. The fallback text is
    // incompatible, so the test ends as incompatible only if the late reply is never taken as
    // 596's answer.
    sim.setFirmware("01.00.15");
    sim.setFallbackFirmware("02.01.03");
    sim.inject(sim::FaultPlan{.fault = sim::Fault::LateReply, .function = 4, .address = sim::kFirmwareAddr});
    connectUsb();
    expectIncompatible();
}

// The same controller answering out of order: 596's reply comes first, 688's late one after it.
TEST_F(ConnectRtu, ALateFirmwareReplyAfterTheFallbacksOwnNeverAnswersTheFallbackRead) {
    sim.setFirmware("01.00.15");
    sim.setFallbackFirmware("02.01.03");
    sim.inject(sim::FaultPlan{
        .fault = sim::Fault::LateReply, .function = 4, .address = sim::kFirmwareAddr, .overtaken = true});
    // The tap lets the held reply go only after the answer to the 596 request, and checks that a
    // reply was actually held.
    opener->tap = linktest::releaseAfterTheAnswer(linktest::requestOf(4, 596), 5 + 2 * 5,
                                                  [this] { EXPECT_TRUE(sim.releaseHeldReply()); });
    connectUsb();
    expectIncompatible();
    // No reply is left held at the end.
    EXPECT_FALSE(sim.holding());
}

}  // namespace
