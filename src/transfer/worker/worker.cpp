#include "transfer/worker/worker.h"

#include <exception>
#include <span>
#include <utility>
#include <variant>

#include "link/modbus.h"
#include "link/transport/exchange.h"
#include "link/transport/retry.h"
#include "programs/progs.h"
#include "sequences/seqs.h"
#include "transfer/program_codec.h"
#include "transfer/sequence_codec.h"
#include "transfer/settings_codec.h"
#include "values/diagnostics.h"
#include "values/exception_text.h"

namespace transfer {

const char* name(Result result) {
    switch (result) {
        case Result::Done: return "Done";
        case Result::Warned: return "Warned";
        case Result::VersionRefused: return "VersionRefused";
        case Result::Refused: return "Refused";
        case Result::Failed: return "Failed";
        case Result::Error: return "Error";
        case Result::Cancelled: return "Cancelled";
    }
    return "?";
}

Pause linkPause(transport::Connection& link) {
    return [&link](milliseconds d) { link.pause(d); };
}

namespace {

// The tool is closing: leave without a box.
struct Cancelled {};
// A request met a lost link once more after the last reconnect.
struct LinkGone {};
// A failure whose box is shown, record reset and link closed.
struct Failure {
    std::string_view title;
    std::string text;
};
// Ends the worker after a box, record and link left as they are.
struct Stop {
    Result result;
};

class Worker {
public:
    Worker(transport::Connection& link, Host& host, const Timing& timing, const Pause& pause)
        : link_(link), host_(host), timing_(timing), pause_(pause), rtu_(link.framing() == mb_MB_TYPE_RTU) {}

    // The retry rule of a block: up to `attempts` failed replies, up to tryMax reconnects after a
    // lost link (the warning before the first), the pause after each exchange.
    transport::Retry retry(int attempts) {
        transport::Retry r;
        r.rtu = rtu_;
        r.attempts = attempts;
        r.reconnects = timing_.tryMax;
        r.afterExchange = [this] { pauseAfterExchange(); };
        r.beforeReconnect = [this](int n) {
            if (n == 1) host_.box(Box::Warning, text::kWarning, text::kReconnect);
            pause(timing_.trySleep);
        };
        r.sent = [this](const transport::RegisterReply& reply) { check(reply); };
        return r;
    }
    transport::RegisterReply request(int attempts, const std::function<transport::RegisterReply()>& send) {
        const transport::Retried done = transport::retried(link_, retry(attempts), send);
        if (done.gone) throw LinkGone{};
        return done.reply;
    }

    // A block write: up to errMax failed attempts, each with its reconnects and the pause.
    bool writeBlock(int address, std::span<const std::uint16_t> registers) {
        return request(timing_.errMax, [&] { return transport::writeRegisters(link_, address, registers); }).ok();
    }

    // One write, no reconnect, no pause (the first two settings requests).
    bool writeOnce(const transfer_WriteRequest& request) {
        const transport::RegisterReply reply = transport::writeRegisters(link_, request.address, request.registers);
        check(reply);
        return reply.ok();
    }

    // A block read of `attempts` tries (the callers count their failures differently).
    transport::RegisterReply readBlock(int address, int count, int attempts = 1) {
        return request(attempts, [&] { return transport::readHoldingRegisters(link_, address, count); });
    }

    // The passcode read again: the rule of connecting (no reconnect; a lost link fails).
    std::optional<std::uint16_t> readPasscode() {
        transport::Retry r = retry(timing_.errMax);
        r.reconnects = 0;
        const transport::Retried done = transport::retried(link_, r, [&] {
            return transport::readHoldingRegisters(link_, transfer_PASSCODE_ADDR, transfer_PASSCODE_REGS);
        });
        if (done.gone) throw Failure{text::kCommError, std::string(text::kLinkLost)};
        if (!done.reply.ok()) return std::nullopt;
        return done.reply.registers.at(0);
    }

    void pause(milliseconds d) {
        if (link_.cancelled()) throw Cancelled{};
        pause_(d);
    }
    void pauseAfterExchange() { pause(rtu_ ? timing_.rtuSleep : timing_.tcpSleep); }

    // The common failure end.
    void fail(std::string_view title, std::string_view message) {
        host_.box(Box::Error, title, std::string(message) + afterFailure_);
        host_.resetRecord();
        try {
            link_.closeInterface();
        } catch (const std::exception&) {
            // the link is being given up anyway
        }
        host_.closeProgress();
    }

    // The firmware gate of both workers, over the link; false after its box.
    bool firmwareAccepted() {
        const FirmwareRead read = readFirmwareVersion(link_);
        if (link_.cancelled()) throw Cancelled{};
        host_.firmwareRead(read);
        if (const std::string refusal = read.refusal(); !refusal.empty()) {
            host_.box(Box::Error, text::kCommError, refusal);
            host_.closeProgress();
            return false;
        }
        host_.versionRead(*read.version);
        return true;
    }

    // A download that stops part-way keeps what it read. The tool closing ends that quietly;
    // any other error goes to the diagnostic log and into the failure box that follows.
    void keepRead(transfer_Snapshot snapshot) {
        try {
            host_.keepRead(std::move(snapshot));
        } catch (...) {
            if (link_.cancelled()) return;  // the tool is closing
            const std::string reason = values::exceptionText(std::current_exception());
            values::writeDiagnosticLine("Download stopped; what was read could not be kept: " + reason);
            afterFailure_ = text::keepReadFailed(reason);
        }
    }
    // What the failure box says after its own text (empty but for keepRead's error).
    const std::string& afterFailure() const { return afterFailure_; }

    Host& host() { return host_; }
    transport::Connection& link() { return link_; }
    const Timing& timing() const { return timing_; }

private:
    void check(const transport::RegisterReply& reply) const {
        if (reply.failure == transport::Failure::Cancelled || link_.cancelled()) throw Cancelled{};
    }

    transport::Connection& link_;
    Host& host_;
    const Timing& timing_;
    const Pause& pause_;
    bool rtu_;
    std::string afterFailure_;
};

// Ends a worker run whatever was thrown: the failure end, the general warning, or quietly when
// the tool is closing.
template <class Body>
Result guarded(Worker& w, std::string_view linkLostTitle, std::string_view generalText, Body&& body) {
    try {
        try {
            return body();
        } catch (const LinkGone&) {
            w.fail(linkLostTitle, text::kLinkLost);
            return Result::Failed;
        } catch (const Failure& f) {
            w.fail(f.title, f.text);
            return Result::Failed;
        } catch (const Stop& s) {
            return s.result;
        } catch (const Cancelled&) {
            return Result::Cancelled;
        } catch (...) {
            if (w.link().cancelled()) return Result::Cancelled;
            w.host().box(Box::Warning, text::kWarning, std::string(generalText) + w.afterFailure());
            w.host().closeProgress();
            return Result::Error;
        }
    } catch (...) {
        // a box or the window could not be reached: the tool is closing
        return w.link().cancelled() ? Result::Cancelled : Result::Error;
    }
}

}  // namespace

Result zephrin_UploadToUnit(transport::Connection& link, Host& host, const Timing& timing, const Pause& pause) {
    Worker w(link, host, timing, pause);
    return guarded(w, text::kCommError, text::kUploadFailed, [&]() -> Result {
        if (!w.firmwareAccepted()) return Result::VersionRefused;

        // The controller's passcode, read again: no reconnect.
        const std::optional<std::uint16_t> controllerPasscode = w.readPasscode();
        if (!controllerPasscode) throw Failure{text::kCommError, std::string(text::kPasscodeReadFailed)};
        if (host.recordPasscode() != controllerPasscode)
            throw Failure{text::kPasscodeLock, std::string(text::kIncorrectPasscode)};

        const Host::Prepared prepared = host.prepareUpload();
        w.pause(timing.saveSleep);
        if (!prepared.saved)
            host.box(Box::Error, text::kError, text::invalidValueText(prepared.labelTxt, prepared.program));
        // Each program is brought within its limits right before it is taken into the snapshot,
        // so the program just saved goes out checked too.
        const transfer_EncodedConfiguration config = transfer_EncodeConfiguration(host.uploadSnapshot());
        if (!config.ok()) {
            // Nothing is written: the controller keeps its whole configuration.
            host.box(Box::Error, text::kError, text::encodeRefused(config.problems));
            host.closeProgress();
            return Result::Refused;
        }

        int progress = 0;
        for (std::size_t p = 0; p < config.programs.size(); ++p) {
            const transfer_WriteRequest& block = config.programs[p];
            if (!w.writeBlock(block.address, block.registers))
                throw Failure{text::kComError, text::programWriteFailed(static_cast<int>(p) + 1)};
            host.progress(++progress);
        }
        w.pause(timing.saveSleep);

        const transfer_SettingsRequests& s = config.settings;
        bool settingsOk = w.writeOnce(s.unitModes);
        settingsOk = settingsOk && w.writeOnce(s.selected);
        settingsOk = settingsOk && w.writeBlock(s.main.address, s.main.registers);
        if (!settingsOk) throw Failure{text::kComError, std::string(text::kOptionsWriteFailed)};
        host.progress(++progress);

        for (const transfer_WriteRequest& block : config.sequences) {
            if (!w.writeBlock(block.address, block.registers))
                throw Failure{text::kComError, std::string(text::kSequencesWriteFailed)};
            host.progress(++progress);
        }

        w.pause(timing.rtuSleep);
        // Registers 7235 and 7236 now hold the tool's passcode and its enable.
        const auto& main = s.main.registers;
        host.uploadDone(main.at(transfer_PASSCODE_ADDR - transfer_OPTS_MAIN_ADDR),
                        main.at(transfer_PASSCODE_ADDR + 1 - transfer_OPTS_MAIN_ADDR));
        host.box(Box::Info, text::kOk, text::kUploaded);
        host.closeProgress();
        return Result::Done;
    });
}

Result zephrin_DownloadFromUnit(transport::Connection& link, Host& host, const Timing& timing, const Pause& pause) {
    Worker w(link, host, timing, pause);
    return guarded(w, text::kComError, text::kDownloadFailed, [&]() -> Result {
        if (!w.firmwareAccepted()) return Result::VersionRefused;
        int progress = 0;

        // Decoded into a snapshot that one call installs at the end; a download that stops
        // part-way keeps the blocks it read.
        transfer_Snapshot config = host.current();

        bool settingsRead = false;
        try {
            // General settings: at most errMax reads.
            transport::RegisterReply reply =
                w.readBlock(transfer_OPTS_BLOCK_ADDR, transfer_OPTS_BLOCK_REGS, timing.errMax);
            if (!reply.ok()) throw Failure{text::kComError, std::string(text::kSettingsReadFailed)};
            transfer_DecodeSettingsBlock(reply.registers, config.settings);
            settingsRead = true;
            host.progress(++progress);

            // Programs: a block is read at most errMax + 1 times.
            for (int p = 0; p < progs_ProgramsNum; ++p) {
                reply = w.readBlock(transfer_ProgBlockAddr(p), transfer_PROG_BLOCK_REGS, timing.errMax + 1);
                if (!reply.ok()) throw Failure{text::kComError, text::programReadFailed(p + 1)};
                config.programs.at(static_cast<std::size_t>(p)) = transfer_DecodeProgramBlock(reply.registers);
                host.progress(++progress);
            }

            // Sequences: one error count for the eight blocks.
            int failed = 0;
            for (int s = 0; s < seqs_SeqsNum; ++s) {
                for (;;) {
                    reply = w.readBlock(transfer_SeqBlockAddr(s), transfer_SEQ_BLOCK_REGS);
                    if (reply.ok()) break;
                    if (++failed >= timing.errMax) throw Failure{text::kComError, text::sequenceReadFailed(s)};
                }
                transfer_DecodeSequenceBlock(reply.registers, config.sequences.at(static_cast<std::size_t>(s)));
                host.progress(++progress);
            }
        } catch (...) {
            // As far as it went: the blocks read are kept, as each block was stored once read.
            if (settingsRead) w.keepRead(std::move(config));
            throw;
        }

        const Host::Installed installed = host.install(std::move(config));
        host.closeProgress();

        const std::vector<int>& sockets = installed.sockets;
        const std::vector<int>& barcodes = installed.barcodes;
        const bool optionsOk = installed.optionsOk;
        if (!sockets.empty()) {
            host.box(Box::Warning, text::kWarning, text::downloadSocketClash(sockets));
            return Result::Warned;
        }
        if (!barcodes.empty()) {
            host.box(Box::Warning, text::kError, text::downloadBarcodeClash(barcodes));
            return Result::Warned;
        }
        if (!optionsOk) {
            host.box(Box::Warning, text::kWarning, text::kInvalidOptions);
            host.turnOffInvalidOptions();
            return Result::Warned;
        }
        host.box(Box::Info, text::kOk, text::kDownloaded);
        return Result::Done;
    });
}

}  // namespace transfer
