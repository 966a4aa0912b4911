// The link's exchange logic over scripted ports: the FTDI choice, scans, the serial exchange,
// closing and status, without hardware.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "link/transport/connection.h"
#include "link/transport/errors.h"
#include "link/transport/libserialport_port.h"
#include "transport_fakes.h"

namespace {

using linktest::FakeLister;
using linktest::FakeOpener;
using linktest::port;
using linktest::SerialLog;
using transport::Connection;
using transport::UsbScanResult;

TEST(FtdiChoice, TakesTheFirstPortWhoseManufacturerIsExactlyFtdi) {
    struct Case {
        const char* name;
        std::vector<transport::PortInfo> ports;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {"none listed", {}, std::nullopt},
        {"exact match", {port("/dev/ttyS0", std::nullopt), port("/dev/ttyUSB0", "FTDI")}, "/dev/ttyUSB0"},
        {"first of two", {port("/dev/ttyUSB3", "FTDI"), port("/dev/ttyUSB1", "FTDI")}, "/dev/ttyUSB3"},
        {"letter case differs", {port("/dev/ttyUSB0", "ftdi"), port("/dev/ttyUSB1", "Ftdi")}, std::nullopt},
        {"further words", {port("/dev/ttyUSB0", "FTDI Ltd"), port("/dev/ttyUSB1", " FTDI")}, std::nullopt},
        {"no manufacturer", {port("/dev/ttyUSB0", std::nullopt), port("/dev/ttyACM0", "")}, std::nullopt},
        {"after other makers", {port("/dev/ttyACM0", "Prolific"), port("/dev/ttyUSB7", "FTDI")}, "/dev/ttyUSB7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = transport::firstFtdiPort(c.ports);
        ASSERT_EQ(found.has_value(), c.chosen.has_value());
        if (found) {
            EXPECT_EQ(found->device, *c.chosen);
        }
    }
}

class UsbLink : public ::testing::Test {
protected:
    std::shared_ptr<SerialLog> log = std::make_shared<SerialLog>();
    std::shared_ptr<FakeLister> lister = std::make_shared<FakeLister>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>(log);
    Connection link{lister, opener, linktest::kMarker};

    UsbScanResult openFtdi(const std::string& device = "/dev/ttyUSB0") {
        lister->ports = {port(device, "FTDI")};
        return link.scanUsbSerial();
    }
};

TEST_F(UsbLink, ScanOpensOnlyTheFirstFtdiPortWithTheFixedSettings) {
    lister->ports = {port("/dev/ttyS0", std::nullopt), port("/dev/ttyUSB2", "FTDI"), port("/dev/ttyUSB5", "FTDI")};
    EXPECT_TRUE(link.ftdiPorts().empty());
    const UsbScanResult result = link.scanUsbSerial();
    EXPECT_TRUE(result.isOpen());
    EXPECT_EQ(result.text(), "True");
    EXPECT_TRUE(link.MbConnAlive());
    ASSERT_EQ(link.ftdiPorts().size(), 1U);
    EXPECT_EQ(link.ftdiPorts()[0].device, "/dev/ttyUSB2");
    EXPECT_EQ(log->calls, std::vector<std::string>{"open /dev/ttyUSB2"});
    const transport::SerialSettings& s = opener->lastSettings;
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.parity, transport::Parity::None);
    EXPECT_EQ(s.stopBits, 1);
    EXPECT_FALSE(s.rtsCts);
    EXPECT_FALSE(s.dsrDtr);
    EXPECT_EQ(s.readTimeout, std::chrono::seconds(2));
    EXPECT_TRUE(link.checkInterfaceStatus());
}

TEST_F(UsbLink, NoFtdiPortGivesTheMessageAndLeavesAnEarlierPortOpen) {
    ASSERT_TRUE(openFtdi().isOpen());
    lister->ports = {port("/dev/ttyUSB0", "ftdi")};
    const UsbScanResult result = link.scanUsbSerial();
    EXPECT_EQ(result.kind, UsbScanResult::Kind::Message);
    EXPECT_EQ(result.text(), "No FTDI Serial Port Found");
    EXPECT_FALSE(link.MbConnAlive());
    EXPECT_TRUE(link.ftdiPorts().empty());
    EXPECT_TRUE(opener->last->isOpen());
    EXPECT_FALSE(link.rescanInterface());
}

TEST_F(UsbLink, SecondScanClosesThePortBeforeOpeningItAgain) {
    ASSERT_TRUE(openFtdi().isOpen());
    ASSERT_TRUE(openFtdi().isOpen());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"open /dev/ttyUSB0", "close /dev/ttyUSB0", "open /dev/ttyUSB0"}));
    EXPECT_TRUE(link.MbConnAlive());
}

TEST_F(UsbLink, LibraryErrorsComeBackAsTheirText) {
    // Opening fails: the text is returned and the earlier (now closed) port is kept: an exchange
    // gives no result instead of being raised, as it is without any port.
    ASSERT_TRUE(openFtdi().isOpen());
    opener->failWith = "/dev/ttyUSB0: Device or resource busy";
    UsbScanResult result = openFtdi();
    EXPECT_EQ(result.kind, UsbScanResult::Kind::Message);
    EXPECT_EQ(result.text(), "/dev/ttyUSB0: Device or resource busy");
    EXPECT_FALSE(opener->last->isOpen());
    EXPECT_FALSE(link.SendAndReceive(transport::Bytes{1, 2}, 8).has_value());
    EXPECT_FALSE(link.MbConnAlive());
    EXPECT_FALSE(link.checkInterfaceStatus());

    // Closing the old port fails: its text, and nothing new is opened.
    opener->failWith.clear();
    ASSERT_TRUE(openFtdi().isOpen());
    opener->last->failClose = true;
    log->calls.clear();
    result = openFtdi();
    EXPECT_EQ(result.text(), "/dev/ttyUSB0: Input/output error");
    EXPECT_EQ(log->calls, std::vector<std::string>{"close /dev/ttyUSB0"});

    // Listing fails: the operator is told instead of the scan raising.
    lister->failWith = "Cannot list serial ports: Permission denied";
    result = link.scanUsbSerial();
    EXPECT_EQ(result.text(), "Cannot list serial ports: Permission denied");
}

TEST_F(UsbLink, ExchangeTakesTheReplyWithoutItsSurplusAndMarksTheLinkAlive) {
    opener->prepare = [](linktest::FakeSerialPort& p) {
        p.replies.push_back({0x37, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02, 0x7C, 0x31, 0xEE});
    };
    ASSERT_TRUE(openFtdi().isOpen());
    link.closeInterface();
    ASSERT_TRUE(openFtdi().isOpen());
    log->calls.clear();
    const transport::Bytes frame{0x37, 0x03, 0x1C, 0x43, 0x00, 0x02, 0x37, 0xD9};
    const auto reply = link.SendAndReceive(frame, 9);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->size(), 9U);
    EXPECT_EQ(log->written.back(), frame);
    // What waits read first (a frame's start there would be waited for), the frame written and
    // drained, the reply read as it came: nothing is discarded, so a reply that is back before this
    // thread runs again stays for the read.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"readAvailable", "write", "flush", "readAvailable"}));
    EXPECT_TRUE(link.MbConnAlive());

    // A silent controller: empty reply, the link still counts as alive.
    const auto silent = link.SendAndReceive(frame, 9);
    ASSERT_TRUE(silent.has_value());
    EXPECT_TRUE(silent->empty());
    EXPECT_TRUE(link.MbConnAlive());
}

TEST_F(UsbLink, ExchangeWithoutAnOpenPort) {
    // Never opened: raised, so the transfer reconnects.
    EXPECT_THROW(link.SendAndReceive(transport::Bytes{1, 2}, 8), transport::LinkError);
    // Opened, then closed: no result, nothing sent.
    ASSERT_TRUE(openFtdi().isOpen());
    link.closeInterface();
    log->calls.clear();
    EXPECT_FALSE(link.SendAndReceive(transport::Bytes{1, 2}, 8).has_value());
    EXPECT_TRUE(log->calls.empty());
    EXPECT_FALSE(link.MbConnAlive());
    // A second close does nothing.
    link.closeInterface();
    EXPECT_TRUE(log->calls.empty());
}

TEST(UsbLinkErrors, PortErrorsDuringAnExchangeReachTheCaller) {
    for (const char* failing : {"write", "flush", "read"}) {
        SCOPED_TRACE(failing);
        // A link of its own each: a request that may have gone out stays owed, and the next
        // exchange on that link would not begin on a clean line.
        auto log = std::make_shared<SerialLog>();
        auto lister = std::make_shared<FakeLister>();
        auto opener = std::make_shared<FakeOpener>(log);
        Connection link{lister, opener, linktest::kMarker};
        lister->ports = {port("/dev/ttyUSB0", "FTDI")};
        opener->prepare = [failing](linktest::FakeSerialPort& p) { p.failOn = failing; };
        ASSERT_TRUE(link.scanUsbSerial().isOpen());
        EXPECT_THROW(link.SendAndReceive(transport::Bytes{1}, 8), transport::SerialError);
    }
}

TEST_F(UsbLink, CloseErrorsOfTheSerialPortReachTheCaller) {
    ASSERT_TRUE(openFtdi().isOpen());
    opener->last->failClose = true;
    EXPECT_THROW(link.closeInterface(), transport::SerialError);
    EXPECT_FALSE(link.MbConnAlive());
}

TEST(EthLink, ExchangeWithoutAConnectionIsRaised) {
    Connection link{std::make_shared<FakeLister>(), std::make_shared<FakeOpener>(std::make_shared<SerialLog>()),
                    linktest::kMarker};
    link.setSelected(interface_ETHERNET);
    EXPECT_THROW(link.SendAndReceive(transport::Bytes{1}, 12), transport::LinkError);
    link.closeInterface();
    link.closeInterface();
    EXPECT_THROW(link.SendAndReceive(transport::Bytes{1}, 12), transport::LinkError);
    EXPECT_FALSE(link.checkInterfaceStatus());
}

TEST(EthLink, AddressesThatAreNotNumericIpv4FailWithoutALookup) {
    transport::ConnectionSettings settings;
    settings.socketPause = std::chrono::milliseconds(0);
    Connection link{std::make_shared<FakeLister>(), std::make_shared<FakeOpener>(std::make_shared<SerialLog>()),
                    linktest::kMarker, settings};
    link.setSelected(interface_ETHERNET);
    for (const char* ip : {"192.168.1.1.5", "localhost", "controller.example.com", "", "300.1.1.1", "192.168.001.010",
                           " 192.168.1.10", "192.168.1"}) {
        SCOPED_TRACE(ip);
        link.setEthAddress(ip, 502);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(link.scanEthSocket());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_FALSE(link.MbConnAlive());
        EXPECT_FALSE(link.checkInterfaceStatus());
        EXPECT_FALSE(link.rescanInterface());
    }
    for (long long badPort : {0LL, -1LL, 65536LL}) {
        link.setEthAddress("127.0.0.1", badPort);
        EXPECT_FALSE(link.scanEthSocket());
    }
}

TEST(SelectedLink, OnlyTheSelectedTransportIsActedOn) {
    auto log = std::make_shared<SerialLog>();
    auto lister = std::make_shared<FakeLister>();
    lister->ports = {port("/dev/ttyUSB0", "FTDI")};
    Connection link{lister, std::make_shared<FakeOpener>(log), linktest::kMarker};
    ASSERT_TRUE(link.scanUsbSerial().isOpen());
    // With Ethernet selected, closing leaves the serial port alone.
    link.setSelected(interface_ETHERNET);
    link.closeInterface();
    EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "close /dev/ttyUSB0"), 0);
    // Any other selection: no exchange, no status, no scan.
    link.setSelected(0);
    EXPECT_FALSE(link.SendAndReceive(transport::Bytes{1}, 8).has_value());
    EXPECT_FALSE(link.checkInterfaceStatus());
    EXPECT_FALSE(link.rescanInterface());
    // The switch to Ethernet closes the port and keeps it (an exchange gives no result instead
    // of being raised); a second close does nothing.
    link.closeSerialForSwitch();
    link.closeSerialForSwitch();
    EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "close /dev/ttyUSB0"), 1);
    link.setSelected(interface_USB_SERIAL);
    EXPECT_FALSE(link.SendAndReceive(transport::Bytes{1}, 8).has_value());
}

TEST(LibSerialPort, ListsDevicesAndReportsTheLibrarysErrors) {
    for (const transport::PortInfo& p : transport::LibSerialPortLister().listPorts()) {
        EXPECT_EQ(p.device.rfind("/dev/", 0), 0U) << p.device;
    }
    transport::LibSerialPortOpener opener;
    try {
        opener.open("/dev/ttyUSB-none", transport::SerialSettings{});
        FAIL() << "opened a port that does not exist";
    } catch (const transport::SerialError& e) {
        EXPECT_STREQ(e.what(), "/dev/ttyUSB-none: Device not found");
    }
}

}  // namespace
