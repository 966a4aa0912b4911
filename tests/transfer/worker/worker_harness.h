/*
 * Stands in for the display side of the transfer workers. Each Host callback either appends what
 * it was given to a public field that tests read afterwards, or forwards to app::configuration for
 * the stores themselves. The passcode field is the record: uploadDone sets it, resetRecord clears
 * it, and recordPasscode returns it. RecordedPauses gives the workers a pause that logs each
 * duration instead of sleeping, so tests can check timing totals without waiting.
 */
#pragma once
// A host for the transfer workers without a display: it records what the operator would see,
// records what the firmware gate read over the link, and keeps the record's passcode.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/connected_system.h"
#include "app/constants.h"
#include "programs/progs.h"
#include "programs/progs_limits.h"
#include "sequences/seqs.h"
#include "settings/opts.h"
#include "transfer/worker/worker.h"

namespace transfertest {

// One message box as shown; the defaulted comparison lets a test compare a whole vector of boxes
// in one expectation.
struct ShownBox {
    transfer::Box kind;
    std::string title;
    std::string text;
    bool operator==(const ShownBox&) const = default;
};

class RecordingHost : public transfer::Host {
public:
    explicit RecordingHost(transport::Connection& link) : link_(link) {}

    void box(transfer::Box kind, std::string_view title, std::string_view text) override {
        boxes.push_back({kind, std::string(title), std::string(text)});
    }
    void progress(int value) override { progressValues.push_back(value); }
    void closeProgress() override { ++progressClosed; }
    // Only the outcome of the read is kept.
    void firmwareRead(const transfer::FirmwareRead& read) override { firmwareOutcomes.push_back(read.outcome); }
    void versionRead(const std::string& v) override { version = v; }
    // Once cleared, recordPasscode returns empty until the next uploadDone.
    void resetRecord() override {
        ++resets;
        passcode.reset();
    }
    std::optional<std::uint16_t> recordPasscode() override { return passcode; }
    // Counts the call and runs the limit check over the programs' values, then returns a
    // default-constructed Prepared.
    Prepared prepareUpload() override {
        ++prepared;
        Prepared p;
        progs_checkAllProgramsValuesWithLimits();
        return p;
    }
    transfer_Snapshot uploadSnapshot() override { return app::configuration::uploadSnapshot(); }
    // Keeps the first value as the record's passcode; the second is ignored.
    void uploadDone(std::uint16_t pw, std::uint16_t) override { passcode = pw; }
    transfer_Snapshot current() override { return app::configuration::current(); }
    Installed install(transfer_Snapshot snapshot) override {
        // Whatever unit the install refreshes lands in refreshedUnit, so a test can tell which
        // unit was shown.
        const app::configuration::DownloadChecks checks =
            app::configuration::install(std::move(snapshot), [this](int u) { refreshedUnit = u; });
        return {checks.sockets, checks.barcodes, checks.optionsOk};
    }
    void keepRead(transfer_Snapshot snapshot) override {
        app::configuration::keepRead(std::move(snapshot), [this](int u) { refreshedUnit = u; });
    }
    void turnOffInvalidOptions() override { app::configuration::turnOffInvalidOptions(); }

    std::vector<ShownBox> boxes;
    std::vector<int> progressValues;
    int progressClosed = 0;
    int resets = 0;
    int prepared = 0;
    std::optional<std::string> version;
    std::optional<std::uint16_t> passcode;
    std::optional<int> refreshedUnit;
    std::vector<transfer::FirmwareRead::Outcome> firmwareOutcomes;

private:
    transport::Connection& link_;
};

// Records every pause and returns at once.
struct RecordedPauses {
    std::vector<std::chrono::milliseconds> pauses;
    // The returned pause captures this, so this object must outlive every call of it.
    transfer::Pause pause() {
        return [this](std::chrono::milliseconds d) { pauses.push_back(d); };
    }
    // Sums the recorded pauses, giving 0 ms when none were made; pauses of 50 ms and 20 ms give 70
    // ms.
    std::chrono::milliseconds total() const {
        std::chrono::milliseconds t{0};
        for (auto d : pauses) t += d;
        return t;
    }
};

}  // namespace transfertest
