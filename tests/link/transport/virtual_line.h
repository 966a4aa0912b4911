#pragma once
// A serial line on a virtual clock, for the rule of owed RTU replies: time moves only when the
// link waits, so a schedule of replies runs in microseconds and the same way every time. The
// controller at the far end is the test's: at every request written it puts replies on the line
// (arrive), each at a time of its choosing. Frames arrive whole, at one instant.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "link/transport/serial_port.h"

namespace linktest {

class VirtualLine : public transport::SerialPort {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // One frame on its way: its bytes, when it comes, and the request (by its send number) it
    // answers, or -1.
    struct Arrival {
        Time at;
        transport::Bytes bytes;
        int send = -1;
    };

    explicit VirtualLine(std::chrono::milliseconds readTimeout) : readTimeout_(readTimeout) {}

    // Called at every request written, with its bytes and its send number (0, 1, ...).
    std::function<void(std::span<const std::uint8_t> request, int send)> onRequest;

    void arrive(Time at, transport::Bytes bytes, int send = -1) {
        const auto it =
            std::upper_bound(pending_.begin(), pending_.end(), at, [](Time t, const Arrival& a) { return t < a.at; });
        pending_.insert(it, Arrival{at, std::move(bytes), send});
    }
    void advance(Duration d) { now_ += d; }

    // When each request went out, by send number.
    const std::vector<Time>& sends() const { return sends_; }
    // The frames handed to the link, in order, with the time it read them.
    struct Delivery {
        Arrival arrival;
        Time readAt;
    };
    const std::vector<Delivery>& delivered() const { return delivered_; }
    // The last read that returned bytes: the frames in it (the link answers from the last one).
    const std::vector<Delivery>& lastRead() const { return lastRead_; }

    Time now() const override { return now_; }
    const std::string& device() const override { return device_; }
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    void resetOutput() override {}
    void resetInput() override {
        while (!pending_.empty() && pending_.front().at <= now_) pending_.erase(pending_.begin());
    }
    void write(std::span<const std::uint8_t> bytes) override {
        const int send = static_cast<int>(sends_.size());
        sends_.push_back(now_);
        if (onRequest) onRequest(bytes, send);
    }
    void flush() override {}
    transport::Bytes read(std::size_t count) override {
        const Time deadline = now_ + readTimeout_;
        transport::Bytes got;
        while (got.size() < count) {
            const transport::Bytes more = readAvailable(count - got.size(), deadline);
            if (more.empty()) break;
            got.insert(got.end(), more.begin(), more.end());
        }
        return got;
    }
    // Whole frames only: a frame that does not fit in `count` waits for the next read.
    transport::Bytes readAvailable(std::size_t count, Time deadline) override {
        if (pending_.empty() || pending_.front().at > now_) {
            if (pending_.empty() || pending_.front().at > deadline) {
                now_ = std::max(now_, deadline);
                return {};
            }
            now_ = pending_.front().at;
        }
        transport::Bytes got;
        lastRead_.clear();
        while (!pending_.empty() && pending_.front().at <= now_ &&
               (got.empty() || got.size() + pending_.front().bytes.size() <= count)) {
            got.insert(got.end(), pending_.front().bytes.begin(), pending_.front().bytes.end());
            lastRead_.push_back({pending_.front(), now_});
            delivered_.push_back(lastRead_.back());
            pending_.erase(pending_.begin());
        }
        return got;
    }
    std::size_t drainUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) override {
        const Time end = now_ + limit;
        std::size_t dropped = 0;
        for (;;) {
            const Time quietBy = std::min(now_ + quiet, end);
            if (pending_.empty() || pending_.front().at > quietBy) {
                now_ = quietBy;
                return dropped;
            }
            now_ = std::max(now_, pending_.front().at);
            dropped += pending_.front().bytes.size();
            pending_.erase(pending_.begin());
            if (now_ >= end) return dropped;
        }
    }

private:
    std::chrono::milliseconds readTimeout_;
    std::string device_ = "virtual";
    bool open_ = true;
    Time now_ = Time{} + std::chrono::hours(1);
    std::vector<Arrival> pending_;  // by arrival time; frames of one instant in the order put
    std::vector<Time> sends_;
    std::vector<Delivery> delivered_;
    std::vector<Delivery> lastRead_;
};

}  // namespace linktest
