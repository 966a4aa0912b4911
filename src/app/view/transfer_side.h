#pragma once
// What the transfer actions reach of the tool, and nothing more: the progress window, the marks
// of the connected controller, the connected-system record, the program editor's side and the
// link. The shell hands these out (Shell::transferSide); tests may hand in their own.

#include <string>

#include "app/connected_system.h"
#include "app/exchange.h"
#include "app/view/program_side.h"
#include "link/transport/connection.h"

namespace app {

// The transfer's progress window, in the pop-up's place. Main thread.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    // Opened (any pop-up open before is closed).
    virtual void openProgress(const std::string& title) = 0;
    virtual void setProgress(int value) = 0;
    // Nothing when it is closed already.
    virtual void closeProgress() = 0;
};

// What the tool shows of the connected controller besides the record itself.
class ControllerMarks {
public:
    virtual ~ControllerMarks() = default;
    // The version field's colour and hint, UPLOAD and DOWNLOAD after a firmware read. Any thread.
    virtual void showFirmwareRead(const FirmwareRead& read) = 0;
    // The record emptied, the panel back to its defaults, UPLOAD and DOWNLOAD off. Any thread.
    virtual void resetConnectedSystemData() = 0;
};

struct TransferSide {
    ProgressWindow& progress;
    ControllerMarks& marks;
    ConnectedSystemData& record;  // main thread
    ProgramEditorSide& editor;    // main thread
    transport::Connection& link;
};

}  // namespace app
