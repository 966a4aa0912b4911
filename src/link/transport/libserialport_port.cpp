/*
 * Puts libserialport behind the PortLister, SerialPortOpener and SerialPort interfaces. The opener
 * looks the device up, opens it read-write and applies the settings, returning a LibSerialPort.
 * That object owns the sp_port and frees it when destroyed, closing it first if it is still open.
 * Reads and writes use the library's non-blocking calls and wait in poll() on the port's
 * descriptor together with the cancel signal's descriptor, so a raised cancel wakes a blocked
 * operation. Each library failure becomes a SerialError whose text starts with the device name.
 */
#include "link/transport/libserialport_port.h"

#include <libserialport.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstring>
#include <limits>

#include "link/transport/cancel.h"
#include "link/transport/errors.h"
#include "values/exception_text.h"

namespace transport {
namespace {

using Clock = std::chrono::steady_clock;

// The library's own text for a failed call. Only SP_ERR_FAIL carries an OS message.
std::string libraryText(sp_return result) {
    // SP_OK, or any code not listed, gives the generic unknown-error text.
    switch (result) {
        case SP_ERR_FAIL: {
            char* message = sp_last_error_message();
            std::string text = message != nullptr ? message : "";
            sp_free_error_message(message);
            // Trailing newlines, carriage returns and spaces are trimmed from the OS message. If
            // nothing is left, "Input/output error" stands in.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
                text.pop_back();
            }
            return text.empty() ? "Input/output error" : text;
        }
        case SP_ERR_ARG: return "Invalid argument";
        case SP_ERR_MEM: return "Out of memory";
        case SP_ERR_SUPP: return "Operation not supported";
        case SP_OK: break;
    }
    return std::string(values::kUnknownErrorText);
}

[[noreturn]] void fail(const std::string& device, sp_return result) {
    throw SerialError(device + ": " + libraryText(result));
}

sp_parity toLibrary(Parity parity) {
    switch (parity) {
        case Parity::Odd: return SP_PARITY_ODD;
        case Parity::Even: return SP_PARITY_EVEN;
        case Parity::None: break;
    }
    return SP_PARITY_NONE;
}

// Keeps a missing string (nullopt) apart from an empty one.
std::optional<std::string> optionalText(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(text);
}

class LibSerialPort : public SerialPort {
public:
    LibSerialPort(sp_port* port, std::string device) : port_(port), device_(std::move(device)) {}
    ~LibSerialPort() override {
        // open_ is set only by markOpen after a successful sp_open, so a port that failed to open
        // is freed without a close.
        if (open_) {
            sp_close(port_);
        }
        sp_free_port(port_);
    }
    LibSerialPort(const LibSerialPort&) = delete;
    LibSerialPort& operator=(const LibSerialPort&) = delete;

    const std::string& device() const override { return device_; }
    bool isOpen() const override { return open_; }

    void close() override {
        if (!open_) {
            return;
        }
        // Linux releases the descriptor even when close() reports an error: the port is closed.
        open_ = false;
        check(sp_close(port_));
    }

    void write(std::span<const std::uint8_t> bytes) override {
        requireOpen();
        // Blocks until every byte is handed over, as a blocking write without a time-out, but in
        // poll, where a cancel can wake it.
        std::size_t done = 0;
        while (done < bytes.size()) {
            const sp_return n = sp_nonblocking_write(port_, bytes.data() + done, bytes.size() - done);
            // A negative result throws before the cast, so done only grows by the byte count
            // actually written.
            check(n);
            done += static_cast<std::size_t>(n);
            if (done < bytes.size()) {
                // No deadline: waits as long as the port stays unwritable, unless the cancel
                // fires.
                wait(POLLOUT, std::nullopt);
            }
        }
    }

    void flush() override {
        requireOpen();
        if (cancel_ != nullptr) {
            // A raised cancel stops the flush before the drain starts.
            cancel_->check();
        }
        check(sp_drain(port_));
    }

    void setCancel(const CancelSignal* cancel) override { cancel_ = cancel; }

    Bytes readAvailable(std::size_t count, Clock::time_point deadline) override {
        requireOpen();
        Bytes buffer(count);
        // A zero count returns at once without waiting. A deadline that passes with nothing
        // readable also gives an empty result.
        if (count == 0 || !wait(POLLIN, deadline)) {
            return {};
        }
        // Reads at most count bytes of what is waiting: with count 8 and 5 bytes waiting, the
        // buffer shrinks to 5.
        const sp_return n = sp_nonblocking_read(port_, buffer.data(), count);
        check(n);
        buffer.resize(static_cast<std::size_t>(n));
        return buffer;
    }

    // Called by the opener right after sp_open succeeds.
    void markOpen() { open_ = true; }

private:
    // Waits for `events` on the port until the deadline (none: no limit). False on time-out;
    // CancelledError once the cancel is raised; the library's error text when the port fails.
    bool wait(short events, std::optional<Clock::time_point> deadline) {
        int fd = -1;
        if (sp_get_port_handle(port_, &fd) != SP_OK || fd < 0) {
            throw SerialError(device_ + ": Attempting to use a port that is not open");
        }
        for (;;) {
            if (cancel_ != nullptr) {
                cancel_->check();
            }
            // -1 makes poll wait without limit.
            int timeout = -1;
            if (deadline) {
                // Past the deadline the port is still looked at once: what is there is read.
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
                // The +1 rounds up the truncated milliseconds, so poll does not wake just before
                // the deadline: 2.4 ms left truncates to 2 and waits 3. The cap keeps the value
                // within int. A deadline already past gives 0, a single look.
                timeout = left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 1'000'000'000));
            }
            // With no cancel the second descriptor is -1, which poll ignores.
            pollfd p[2] = {{fd, events, 0}, {cancel_ != nullptr ? cancel_->fd() : -1, POLLIN, 0}};
            const int ready = ::poll(p, 2, timeout);
            if (ready < 0) {
                if (errno == EINTR) {
                    // An interrupted poll starts over with the timeout computed anew from the
                    // deadline.
                    continue;
                }
                throw SerialError(device_ + ": " + std::strerror(errno));
            }
            // A hang-up or error shows when the port is read or written.
            if (ready > 0 && p[0].revents != 0) {
                return true;
            }
            // When poll times out with a nonzero timeout, the loop comes back with 0 for one last
            // look. When only the cancel descriptor woke, the loop goes on so cancel_->check()
            // throws.
            if (timeout == 0 && (ready == 0 || p[1].revents == 0)) {
                return false;
            }
        }
    }

    void requireOpen() const {
        if (!open_) {
            throw SerialError(device_ + ": Attempting to use a port that is not open");
        }
    }
    void check(sp_return result) const {
        if (result < 0) {
            fail(device_, result);
        }
    }

    sp_port* port_;
    std::string device_;
    const CancelSignal* cancel_ = nullptr;
    bool open_ = false;
};

// Frees the config on every exit from open(), including the throws of fail().
class ConfigGuard {
public:
    explicit ConfigGuard(sp_port_config* config) : config_(config) {}
    ~ConfigGuard() { sp_free_config(config_); }
    ConfigGuard(const ConfigGuard&) = delete;
    ConfigGuard& operator=(const ConfigGuard&) = delete;
    sp_port_config* get() const { return config_; }

private:
    sp_port_config* config_;
};

}  // namespace

std::vector<PortInfo> LibSerialPortLister::listPorts() {
    sp_port** list = nullptr;
    const sp_return result = sp_list_ports(&list);
    if (result < 0) {
        throw SerialError("Cannot list serial ports: " + libraryText(result));
    }
    std::vector<PortInfo> ports;
    // The list ends at a null entry.
    for (sp_port** p = list; p != nullptr && *p != nullptr; ++p) {
        PortInfo info;
        info.device = sp_get_port_name(*p);
        const char* description = sp_get_port_description(*p);
        info.description = description != nullptr ? description : "";
        // Manufacturer and product are read only for USB ports; other ports leave them unset.
        if (sp_get_port_transport(*p) == SP_TRANSPORT_USB) {
            info.manufacturer = optionalText(sp_get_port_usb_manufacturer(*p));
            info.product = optionalText(sp_get_port_usb_product(*p));
        }
        ports.push_back(std::move(info));
    }
    sp_free_port_list(list);
    return ports;
}

std::unique_ptr<SerialPort> LibSerialPortOpener::open(const std::string& device, const SerialSettings& settings) {
    sp_port* raw = nullptr;
    const sp_return found = sp_get_port_by_name(device.c_str(), &raw);
    // A lookup refused as an invalid argument is reported as a missing device.
    if (found == SP_ERR_ARG) {
        throw SerialError(device + ": Device not found");
    }
    if (found < 0) {
        fail(device, found);
    }
    // Wrapped before sp_open, so a failed open still frees the sp_port through the destructor.
    auto port = std::make_unique<LibSerialPort>(raw, device);
    if (const sp_return opened = sp_open(raw, SP_MODE_READ_WRITE); opened < 0) {
        fail(device, opened);
    }
    port->markOpen();

    sp_port_config* rawConfig = nullptr;
    if (const sp_return made = sp_new_config(&rawConfig); made < 0) {
        fail(device, made);
    }
    const ConfigGuard config(rawConfig);
    // The setters only fill the config; the port changes when sp_set_config applies it.
    sp_set_config_baudrate(config.get(), settings.baudRate);
    sp_set_config_bits(config.get(), settings.dataBits);
    sp_set_config_parity(config.get(), toLibrary(settings.parity));
    sp_set_config_stopbits(config.get(), settings.stopBits);
    sp_set_config_xon_xoff(config.get(), SP_XONXOFF_DISABLED);
    // Without RTS/CTS flow control, RTS is held on and CTS ignored, and the same holds for
    // DTR/DSR. XON/XOFF is always off.
    sp_set_config_rts(config.get(), settings.rtsCts ? SP_RTS_FLOW_CONTROL : SP_RTS_ON);
    sp_set_config_cts(config.get(), settings.rtsCts ? SP_CTS_FLOW_CONTROL : SP_CTS_IGNORE);
    sp_set_config_dtr(config.get(), settings.dsrDtr ? SP_DTR_FLOW_CONTROL : SP_DTR_ON);
    sp_set_config_dsr(config.get(), settings.dsrDtr ? SP_DSR_FLOW_CONTROL : SP_DSR_IGNORE);
    if (const sp_return set = sp_set_config(raw, config.get()); set < 0) {
        fail(device, set);  // the port object closes itself
    }
    return port;
}

}  // namespace transport
