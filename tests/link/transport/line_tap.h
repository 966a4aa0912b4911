#pragma once
// The real serial port with a tap on what the link does with it, for a test that must act at one
// point of an exchange: release a held reply once the link has read a reply and goes on (to wait
// for a late one, or to write the next request), without racing a timer.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "link/transport/serial_port.h"

namespace linktest {

enum class LineCall { Write, ReadAvailable };

struct LineTap {
    // Before a write or a read of the link; a read's deadline (a write's: none).
    std::function<void(LineCall, std::optional<std::chrono::steady_clock::time_point>)> before;
    // After it, with the bytes written or read.
    std::function<void(LineCall, std::span<const std::uint8_t>)> after;
};

class TappedPort : public transport::SerialPort {
public:
    TappedPort(std::unique_ptr<transport::SerialPort> inner, std::shared_ptr<LineTap> tap)
        : inner_(std::move(inner)), tap_(std::move(tap)) {}

    std::chrono::steady_clock::time_point now() const override { return inner_->now(); }
    const std::string& device() const override { return inner_->device(); }
    bool isOpen() const override { return inner_->isOpen(); }
    void close() override { inner_->close(); }
    void write(std::span<const std::uint8_t> bytes) override {
        notifyBefore(LineCall::Write, std::nullopt);
        inner_->write(bytes);
        notifyAfter(LineCall::Write, bytes);
    }
    void flush() override { inner_->flush(); }
    transport::Bytes readAvailable(std::size_t count, std::chrono::steady_clock::time_point deadline) override {
        notifyBefore(LineCall::ReadAvailable, deadline);
        transport::Bytes got = inner_->readAvailable(count, deadline);
        notifyAfter(LineCall::ReadAvailable, got);
        return got;
    }
    void setCancel(const transport::CancelSignal* cancel) override { inner_->setCancel(cancel); }

private:
    void notifyBefore(LineCall call, std::optional<std::chrono::steady_clock::time_point> deadline) {
        if (tap_->before) tap_->before(call, deadline);
    }
    void notifyAfter(LineCall call, std::span<const std::uint8_t> bytes) {
        if (tap_->after) tap_->after(call, bytes);
    }

    std::unique_ptr<transport::SerialPort> inner_;
    std::shared_ptr<LineTap> tap_;
};

class TappedOpener : public transport::SerialPortOpener {
public:
    TappedOpener(std::shared_ptr<transport::SerialPortOpener> inner, std::shared_ptr<LineTap> tap)
        : inner_(std::move(inner)), tap_(std::move(tap)) {}
    std::unique_ptr<transport::SerialPort> open(const std::string& device,
                                                const transport::SerialSettings& settings) override {
        return std::make_unique<TappedPort>(inner_->open(device, settings), tap_);
    }

private:
    std::shared_ptr<transport::SerialPortOpener> inner_;
    std::shared_ptr<LineTap> tap_;
};

// Whether a frame written is the RTU request of `function` at `address`: what arms a tap below.
inline std::function<bool(std::span<const std::uint8_t>)> requestOf(int function, int address) {
    return [function, address](std::span<const std::uint8_t> frame) {
        return frame.size() > 3 && frame[1] == function && ((frame[2] << 8) | frame[3]) == address;
    };
}

// Releases the simulator's held reply once the link, after writing the request `armedBy`, has
// read a whole reply (`replyBytes`) and makes its next move: a write or a read. `release` is
// called once.
inline std::shared_ptr<LineTap> releaseAfterTheAnswer(std::function<bool(std::span<const std::uint8_t>)> armedBy,
                                                      std::size_t replyBytes, std::function<void()> release) {
    auto tap = std::make_shared<LineTap>();
    struct State {
        bool armed = false;
        bool done = false;
        std::size_t read = 0;
    };
    auto state = std::make_shared<State>();
    tap->before = [state, replyBytes, release](LineCall, auto) {
        if (state->armed && !state->done && state->read >= replyBytes) {
            state->done = true;
            release();
        }
    };
    tap->after = [state, armedBy](LineCall call, std::span<const std::uint8_t> bytes) {
        if (call == LineCall::Write && !state->done && armedBy(bytes)) {
            state->armed = true;
            state->read = 0;
        } else if (call == LineCall::ReadAvailable) {
            state->read += bytes.size();
        }
    };
    return tap;
}

// Releases the simulator's held reply once the link, after writing the request `armedBy`, has
// waited out its time-out in silence and waits on the line again: the reply then comes inside its
// window, as from a controller a little slower than the time-out. `release` is called once.
inline std::shared_ptr<LineTap> releaseAfterTheTimeOut(std::function<bool(std::span<const std::uint8_t>)> armedBy,
                                                       std::function<void()> release) {
    auto tap = std::make_shared<LineTap>();
    struct State {
        bool armed = false;
        bool timedOut = false;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    tap->before = [state, release](LineCall call, std::optional<std::chrono::steady_clock::time_point> deadline) {
        // A read that waits: not the look at what is there already before the exchange gives up.
        if (state->timedOut && !state->done && call == LineCall::ReadAvailable && deadline &&
            *deadline > std::chrono::steady_clock::now()) {
            state->done = true;
            release();
        }
    };
    tap->after = [state, armedBy](LineCall call, std::span<const std::uint8_t> bytes) {
        if (call == LineCall::Write && !state->armed && armedBy(bytes)) {
            state->armed = true;
        } else if (state->armed && bytes.empty() && call == LineCall::ReadAvailable) {
            state->timedOut = true;
        }
    };
    return tap;
}

}  // namespace linktest
