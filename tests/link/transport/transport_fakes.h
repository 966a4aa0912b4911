#pragma once
// Scripted serial ports and port lists for the link's exchange tests.

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/transport/errors.h"
#include "link/transport/owed_replies.h"
#include "link/transport/serial_port.h"

namespace linktest {

// The read that settles an RTU line, as the application hands it to the link: its identity read.
inline constexpr transport::MarkerRead kMarker{4, 125, 15};
// One character's time on the tool's line (9600 baud, 8N1).
inline const std::chrono::nanoseconds kCharacterTime = transport::characterTime({});

// Shared record of what the fakes were asked to do, in order.
struct SerialLog {
    std::vector<std::string> calls;
    std::vector<transport::Bytes> written;
};

class FakeSerialPort : public transport::SerialPort {
public:
    FakeSerialPort(std::string device, std::shared_ptr<SerialLog> log)
        : device_(std::move(device)), log_(std::move(log)) {}

    const std::string& device() const override { return device_; }
    bool isOpen() const override { return open_; }
    void close() override {
        log_->calls.push_back("close " + device_);
        open_ = false;
        if (failClose) {
            throw transport::SerialError(device_ + ": Input/output error");
        }
    }
    // Each request brings the next scripted reply onto the line (an empty one: silence).
    void write(std::span<const std::uint8_t> bytes) override {
        step("write");
        log_->written.emplace_back(bytes.begin(), bytes.end());
        if (!replies.empty()) {
            incoming_.insert(incoming_.end(), replies.front().begin(), replies.front().end());
            replies.pop_front();
        }
    }
    void flush() override { step("flush"); }
    transport::Bytes readAvailable(std::size_t count, std::chrono::steady_clock::time_point deadline) override {
        step("readAvailable");
        if (incoming_.empty()) std::this_thread::sleep_until(deadline);  // a silent line
        return take(count);
    }

    std::deque<transport::Bytes> replies;
    std::string failOn;  // the call that raises the library's error
    bool failClose = false;

private:
    transport::Bytes take(std::size_t count) {
        const std::size_t n = std::min(count, incoming_.size());
        transport::Bytes out(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(n));
        incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(n));
        return out;
    }
    void step(const std::string& call) {
        log_->calls.push_back(call);
        if (call.rfind(failOn, 0) == 0 && !failOn.empty()) {
            throw transport::SerialError(device_ + ": Input/output error");
        }
    }

    std::string device_;
    std::shared_ptr<SerialLog> log_;
    bool open_ = true;
    transport::Bytes incoming_;
};

class FakeOpener : public transport::SerialPortOpener {
public:
    explicit FakeOpener(std::shared_ptr<SerialLog> log) : log_(std::move(log)) {}

    std::unique_ptr<transport::SerialPort> open(const std::string& device,
                                                const transport::SerialSettings& settings) override {
        log_->calls.push_back("open " + device);
        lastSettings = settings;
        if (!failWith.empty()) {
            throw transport::SerialError(failWith);
        }
        auto port = std::make_unique<FakeSerialPort>(device, log_);
        last = port.get();
        if (prepare) {
            prepare(*port);
        }
        return port;
    }

    std::string failWith;
    std::function<void(FakeSerialPort&)> prepare;
    FakeSerialPort* last = nullptr;  // owned by the connection
    transport::SerialSettings lastSettings;

private:
    std::shared_ptr<SerialLog> log_;
};

class FakeLister : public transport::PortLister {
public:
    std::vector<transport::PortInfo> listPorts() override {
        if (!failWith.empty()) {
            throw transport::SerialError(failWith);
        }
        return ports;
    }
    std::vector<transport::PortInfo> ports;
    std::string failWith;
};

inline transport::PortInfo port(std::string device, std::optional<std::string> manufacturer) {
    return {std::move(device), std::move(manufacturer), std::nullopt, "USB serial"};
}

}  // namespace linktest
