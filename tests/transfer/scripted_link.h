#pragma once
// The link over a scripted FTDI adapter, opened as connect opens it, for the tests of the reads
// connecting and the workers make (the firmware check, the read loop).

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "../link/transport/transport_fakes.h"
#include "link/modbus.h"
#include "link/transport/connection.h"
#include "link/transport/errors.h"
#include "link/transport/serial_port.h"
#include "values/pause.h"

namespace scripted {

using mb::Bytes;

// The FTDI adapter as a scripted port: each request brings the next reply (an empty one is
// silence), and a lost link at one exchange. Its clock is virtual: waiting for a reply that does
// not come moves it to the deadline at once.
class ScriptedPort : public transport::SerialPort {
public:
    std::chrono::steady_clock::time_point now() const override { return now_; }
    const std::string& device() const override { return device_; }
    bool isOpen() const override { return true; }
    void close() override {}
    void write(std::span<const std::uint8_t> bytes) override {
        sent.emplace_back(bytes.begin(), bytes.end());
        if (static_cast<int>(sent.size()) - 1 == throwAt) throw transport::SerialError("Broken pipe");
        if (!replies.empty()) {
            line = replies.front();
            replies.pop_front();
        }
    }
    void flush() override {}
    Bytes readAvailable(std::size_t, std::chrono::steady_clock::time_point deadline) override {
        if (line.empty()) now_ = std::max(now_, deadline);
        return std::exchange(line, {});
    }

    std::deque<Bytes> replies;
    Bytes line;        // what waits on the line
    int throwAt = -1;  // exchange number (0-based) that raises
    std::vector<Bytes> sent;

private:
    std::string device_ = "/dev/ttyUSB0";
    std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
};

class ScriptedOpener : public transport::SerialPortOpener {
public:
    std::unique_ptr<transport::SerialPort> open(const std::string&, const transport::SerialSettings&) override {
        auto p = std::make_unique<ScriptedPort>();
        port = p.get();
        return p;
    }
    ScriptedPort* port = nullptr;  // owned by the link
};

// A link over the scripted port, opened as connect opens it.
struct Scripted {
    Scripted() {
        lister->ports = {linktest::port("/dev/ttyUSB0", "FTDI")};
        link.setSelected(interface_USB_SERIAL);
        EXPECT_TRUE(link.scanUsbSerial().isOpen());
    }
    ScriptedPort& port() { return *opener->port; }
    values::Pause pause() {
        return [this](std::chrono::milliseconds d) { pauses.push_back(d); };
    }
    std::shared_ptr<linktest::FakeLister> lister = std::make_shared<linktest::FakeLister>();
    std::shared_ptr<ScriptedOpener> opener = std::make_shared<ScriptedOpener>();
    transport::Connection link{lister, opener, linktest::kMarker};
    std::vector<std::chrono::milliseconds> pauses;
};

// A valid RTU reply of slave 55 to a read of function fc carrying data.
Bytes rtuReply(int fc, const Bytes& data, int slave = 55) {
    Bytes r;
    r.reserve(data.size() + 5);
    r.push_back(static_cast<std::uint8_t>(slave));
    r.push_back(static_cast<std::uint8_t>(fc));
    r.push_back(static_cast<std::uint8_t>(data.size()));
    for (std::uint8_t b : data) r.push_back(b);
    const std::uint16_t crc = mb_MbClass::Crc16(r, r.size());
    r.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    r.push_back(static_cast<std::uint8_t>(crc >> 8));
    return r;
}

}  // namespace scripted
