#pragma once
// The serial side of the link behind small interfaces, so the FTDI choice and the exchange can be
// tested with fakes and the production code stays on libserialport.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace transport {

class CancelSignal;

using Bytes = std::vector<std::uint8_t>;

// One serial port as the platform lists it.
struct PortInfo {
    std::string device;                       // e.g. "/dev/ttyUSB0"
    std::optional<std::string> manufacturer;  // USB manufacturer string, when the port has one
    std::optional<std::string> product;       // USB product string, when the port has one
    std::string description;                  // the library's human-readable description
};

class PortLister {
public:
    virtual ~PortLister() = default;
    // Every serial port, in the platform's order. Throws SerialError when listing fails.
    virtual std::vector<PortInfo> listPorts() = 0;
};

enum class Parity { None, Odd, Even };

struct SerialSettings {
    int baudRate = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopBits = 1;
    bool rtsCts = false;
    bool dsrDtr = false;
    // How long a reply has to come after its request before the exchange ends without it.
    std::chrono::milliseconds readTimeout{2000};
};

// How long one character takes on a line of these settings: its start bit, data, parity and stop
// bits at the baud rate.
inline std::chrono::nanoseconds characterTime(const SerialSettings& s) {
    const long long bits = 1 + s.dataBits + (s.parity == Parity::None ? 0 : 1) + s.stopBits;
    return std::chrono::nanoseconds(bits * 1'000'000'000LL / std::max(1, s.baudRate));
}

// An opened port. Every operation but isOpen throws SerialError on failure.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // The clock of the port's deadlines and read time-out (a test line keeps a virtual one).
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
    virtual const std::string& device() const = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;                                     // no-op when already closed
    virtual void write(std::span<const std::uint8_t> bytes) = 0;  // blocks until handed over
    virtual void flush() = 0;                                     // waits until written bytes have left
    // What has arrived, up to `count` bytes, as soon as anything has; none once the deadline
    // has passed with nothing (at once when the deadline is past and nothing is there).
    virtual Bytes readAvailable(std::size_t count, std::chrono::steady_clock::time_point deadline) = 0;

    // Every blocking wait (write, read) also wakes on this signal and then fails with
    // CancelledError. nullptr: no cancel. A port that cannot be woken ignores it.
    virtual void setCancel(const CancelSignal* cancel) { static_cast<void>(cancel); }
};

class SerialPortOpener {
public:
    virtual ~SerialPortOpener() = default;
    // Opens `device` with `settings`. Throws SerialError when the port cannot be opened.
    virtual std::unique_ptr<SerialPort> open(const std::string& device, const SerialSettings& settings) = 0;
};

}  // namespace transport
