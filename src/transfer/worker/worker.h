#pragma once
// The upload and download workers. They run on a thread of their own and touch no Tcl: message
// boxes, the progress bar, the connected-system record, the editors and the configuration are
// reached through a Host, in coarse calls: the upload takes one prepared snapshot and encodes it;
// the download decodes into a snapshot of its own and installs it in one call.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "link/transport/connection.h"
#include "transfer/configuration_codec.h"
#include "transfer/snapshot.h"
#include "transfer/texts.h"
#include "transfer/worker/constants.h"
#include "transfer/firmware.h"
#include "values/pause.h"

namespace transfer {

using std::chrono::milliseconds;

// A pause of the worker. Production: the link's pause, which a cancel cuts short.
using values::Pause;

enum class Box { Info, Warning, Error };

// What a worker asks of the tool. Every call may throw (the tool closing): the worker then
// leaves through its error path.
class Host {
public:
    virtual ~Host() = default;
    // Shows a box and returns when the operator has closed it.
    virtual void box(Box kind, std::string_view title, std::string_view text) = 0;
    virtual void progress(int value) = 0;
    // Closes the progress window (nothing when it is closed already).
    virtual void closeProgress() = 0;

    // The firmware gate has read over the link: the version field's colour and hint, UPLOAD and
    // DOWNLOAD follow the outcome.
    virtual void firmwareRead(const FirmwareRead& read) = 0;
    // The record's controllerVersion and the editor's version field.
    virtual void versionRead(const std::string& version) = 0;
    virtual void resetRecord() = 0;
    // The record's guestPwValue (nullopt when the record was emptied).
    virtual std::optional<std::uint16_t> recordPasscode() = 0;

    // Upload: the limits installed, every program brought within them, then the program on
    // display saved. Each program is checked once more as the snapshot takes it.
    struct Prepared {
        bool saved = true;
        std::string labelTxt;  // the refused parameter's label when !saved
        long long program = 0;
    };
    virtual Prepared prepareUpload() = 0;
    // The prepared configuration as one snapshot, which the worker encodes: each program brought
    // within its limits right before it is taken into the snapshot.
    virtual transfer_Snapshot uploadSnapshot() = 0;
    // Upload written: the program on display shown again, the record takes the passcode written.
    virtual void uploadDone(std::uint16_t passcode, std::uint16_t enable) = 0;

    // The configuration as it is now: what a download decodes over (blocks keep what they do
    // not carry).
    virtual transfer_Snapshot current() = 0;
    // Download read: the snapshot installed in one call (the stores, the display unit its Unit
    // setting selects, the editor refreshed in it), then the checks of what is now stored.
    struct Installed {
        std::vector<int> sockets;   // programs with clashing sockets
        std::vector<int> barcodes;  // programs sharing a bar code
        bool optionsOk = true;      // remote selection, switch box and bar-code mode consistent
    };
    virtual Installed install(transfer_Snapshot snapshot) = 0;
    // A download that stopped after its settings block: what was read is kept (the snapshot
    // holds the configuration's own values elsewhere) and the editor refreshed as after a whole
    // download; nothing checked.
    virtual void keepRead(transfer_Snapshot snapshot) = 0;
    // The invalid combination of a download switched off.
    virtual void turnOffInvalidOptions() = 0;
};

// How a worker ended.
enum class Result {
    Done,            // the success box was shown
    Warned,          // download read, but a check warned (barcode clash, options turned off)
    VersionRefused,  // the firmware gate refused; record and link as they were
    Refused,         // nothing written: passcode, or the encoders refused the configuration
    Failed,          // communication failure: record reset, link closed
    Error,           // anything else: the general warning box
    Cancelled,       // the tool is closing: no box
};
const char* name(Result result);

// The bodies of the worker threads. Never throw.
Result zephrin_UploadToUnit(transport::Connection& link, Host& host, const Timing& timing, const Pause& pause);
Result zephrin_DownloadFromUnit(transport::Connection& link, Host& host, const Timing& timing, const Pause& pause);

// A pause on the link: sleeps, cut short by Connection::cancel().
Pause linkPause(transport::Connection& link);

}  // namespace transfer
