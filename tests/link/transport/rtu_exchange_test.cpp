// The RTU exchange ends by the bound its book states, whatever comes: past it the try fails, with a
// line in the diagnostic log, and the next request is answered as before. And every test of this
// binary runs under a guard on the process's CPU time, so that an exchange that loops without end on
// a real port fails the binary in seconds, naming the test, not at CTest's time-out.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <vector>

#include "link/transport/connection.h"
#include "link/transport/errors.h"
#include "link/transport/exchange.h"
#include "rtu_wire.h"
#include "spin_guard.h"
#include "transport_fakes.h"
#include "values/diagnostics.h"
#include "virtual_line.h"

namespace {

using namespace std::chrono_literals;
using linktest::VirtualLine;
namespace rtu = linktest::rtu;

const bool kGuarded = linktest::SpinGuardPerTest::installPerTest();

// A device that chatters without a pause at 115200 baud, faster than the tool reads: every read
// finds more, so the line never falls quiet and, past the catch-up's read time-out, the book reads
// on until one read finds nothing. The exchange ends at its bound instead, as a try that failed;
// once the chatter stops, the next request is answered at once.
TEST(RtuExchangeBound, ALineThatNeverFallsQuietEndsTheTryAtTheBoundWithALineInTheLog) {
    ASSERT_TRUE(kGuarded);
    VirtualLine line;
    line.baud(115200);
    line.clockMoves(1ms);  // a real port's clock moves on while the link reads and decides
    const transport::Bytes passcode = rtu::readRequest(3, 7235, 2);
    line.onRequest = [&](std::span<const std::uint8_t> req, int send) {
        line.arrive(line.now() + 3ms, rtu::reply(req, send), VirtualLine::Origin{send, false});
    };
    transport::ConnectionSettings settings;
    settings.serial.readTimeout = 2000ms;
    settings.serial.baudRate = 115200;
    auto lister = std::make_shared<linktest::FakeLister>();
    lister->ports = {linktest::port("/dev/ttyUSB0", "FTDI")};
    transport::Connection link(lister, std::make_shared<linktest::VirtualOpener>(line), linktest::kMarker, settings);
    ASSERT_TRUE(link.scanUsbSerial().isOpen());
    const std::chrono::nanoseconds bound = transport::OwedReplies(settings.serial.readTimeout, linktest::kMarker,
                                                                  transport::characterTime(settings.serial))
                                               .longestExchange();
    // Bytes of no frame (no slave address among them) for longer than the bound.
    const auto chatter = static_cast<std::size_t>(std::chrono::duration<double>(bound + 10s).count() * 11520);
    line.arrive(line.now(), transport::Bytes(chatter, 0));

    std::ostringstream log;
    transport::RegisterReply reply;
    const auto began = line.now();
    {
        const values::ScopedDiagnosticStream to(log);
        reply = transport::readHoldingRegisters(link, 7235, 2);
    }
    const auto took = line.now() - began;
    EXPECT_EQ(reply.failure, transport::Failure::Unsettled) << reply.detail;
    EXPECT_GE(took, bound);
    EXPECT_LT(took, bound + 100ms) << "the exchange ends at its bound, not a wait later";
    EXPECT_TRUE(line.writes().empty()) << "nothing goes out into a line that never falls quiet";
    EXPECT_NE(log.str().find("Modbus RTU: the exchange ran past its bound of 30.1 s without an answer: the try "
                             "fails\n"),
              std::string::npos)
        << log.str();

    // The chatter over, the request asked again is answered, and nothing is left owed.
    line.advance(15s);
    const transport::RegisterReply again = transport::readHoldingRegisters(link, 7235, 2);
    ASSERT_TRUE(again.ok()) << again.detail;
    EXPECT_EQ(rtu::tag(again.registers), 0);
    EXPECT_EQ(line.writes().size(), 1U);
}

}  // namespace
