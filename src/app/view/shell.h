#pragma once
// The application shell: builds the main window and owns every long-lived object of the tool
// (the connection panel and its link, whose framing is bound per connection, the connected-system record,
// the open pop-up and its editor, the four action buttons). Nothing else keeps a copy of them:
// other parts reach them through the one Shell.
//
// Main thread, except zephrin_getIOfwVersionFromController and resetConnectedSystemData, which
// a transfer worker may call: their Tk work goes through the main-thread invoker.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/connected_system.h"
#include "app/constants.h"
#include "app/texts.h"
#include "app/exchange.h"
#include "app/passcode_lock.h"
#include "app/view/program_side.h"
#include "app/view/transfer_side.h"
#include "link/view/interface.h"
#include "sequences/view/seqs_gui.h"
#include "settings/view/opts_gui.h"
#include "tk/command.h"
#include "tk/data_files.h"
#include "tk/images.h"
#include "tk/popup.h"
#include "tk/var.h"
#include "values/stored_value.h"

namespace app {

struct ShellOptions {
    // The link behind the connection panel; null: libserialport and POSIX sockets.
    std::shared_ptr<transport::Connection> link;
    // Every pause of the shell (after exchanges, around saves); null: sleeps.
    Pause pause;
    // Commands of UPLOAD and DOWNLOAD (the transfer); null: nothing.
    std::function<void()> upload;
    std::function<void()> download;
    // True while a transfer runs: Connect then refuses to start.
    std::function<bool()> busy;
    // The folder whose imgs/ the shell and its windows read their images from.
    std::string imageFolder = tk::dataFolder();
};

class Shell : public ProgressWindow, public ControllerMarks {
public:
    // Start-up: builds the main window in "." in the fixed order. Throws (and leaves no window
    // behind) when an image cannot be read or Tk fails.
    explicit Shell(ShellOptions options = {});
    ~Shell() override;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Sets the window icon and runs the event loop until the main window is closed.
    void run();

    // Destroys the open pop-up's window and its editor; anything else (no pop-up, one closed
    // already) does nothing.
    void closePopup();
    // Empties the record; the panel back to "None Connected", 0, 0; UPLOAD and DOWNLOAD off.
    void resetConnectedSystemData() override;
    // The firmware check: reads the version text and sets UPLOAD and DOWNLOAD and the version
    // field's colour and hint. nullopt when no version could be read.
    std::optional<std::string> zephrin_getIOfwVersionFromController(int addr = transfer_FIRMWARE_ADDR);
    // The marks of a firmware read (the version field's colour and hint, UPLOAD and DOWNLOAD).
    // Any thread.
    void showFirmwareRead(const FirmwareRead& read) override;
    // Connect and identify, for the Connect button `widget` (nullopt: only the reset).
    void zephrin_ScanForScrewDriver(const std::optional<std::string>& widget);
    // GENERAL SETTINGS and SEQUENCE SETTINGS.
    void zephrin_OpenOptsPopup();
    void zephrin_OpenSeqsPopup();
    // The settings pop-up's Save, and its colour back when Save loses the focus.
    void saveAll();
    void toggleSaveBtnColor();

    // UPLOAD and DOWNLOAD blue and enabled, or grey and disabled.
    void setTransferButtons(bool enabled);

    ProgramEditorSide& programEditor() { return *programEditor_; }

    // ---- What the other parts reach ------------------------------------------------------
    // The paths of the main window's frames and buttons (read only).
    struct Widgets {
        std::string zephrin_Root = ".";
        std::string zephrin_MainFrame;
        std::string zephrin_LeftFrame;
        std::string zephrin_RightFrame;
        std::string zephrin_rightFrame_ProgLblFrame;
        std::string zephrin_LeftFrame_Frame;
        std::string zephrin_SettingsLabelFrame;
        std::string zeprhin_ActionsLabelFrame;
        std::string zephrin_LogoContainer;
        std::string zephrin_BtnOpts;
        std::string zephrin_BtnSeqs;
        std::string zephrin_BtnUpl;
        std::string zephrin_BtnDnwl;
    };
    const Widgets& widgets() const { return w_; }
    // The connection panel and the link behind it.
    interface_InterfaceGui& panel() { return *zephrin_InterfGui; }
    transport::Connection& link() { return zephrin_InterfGui->link(); }
    // The record of the identified controller. Main thread.
    ConnectedSystemData& connectedSystem() { return zephrin_ConnectedSystemData; }
    // The pop-up on screen (settings, sequences or progress); null when none is open.
    tk::Popup* openPopup() const;
    // The editor of the open settings or sequences pop-up; null when that pop-up is not open.
    opts_OptsGui* settingsEditor() const { return zephrin_Opts.get(); }
    seqs_SeqsGui* sequencesEditor() const { return zephrin_Seqs.get(); }

    // The progress window of a transfer, in the pop-up's place: opened (any pop-up open before
    // is closed), moved, closed (nothing when it is closed already). Main thread.
    void openProgress(const std::string& title) override;
    void setProgress(int value) override;
    void closeProgress() override;
    // What the transfer actions reach: the progress window, the controller's marks, the record,
    // the program editor's side and the link.
    TransferSide transferSide() { return {*this, *this, zephrin_ConnectedSystemData, *programEditor_, link()}; }
    // The path of its progress bar; empty while it is closed.
    const std::string& progressBar() const { return progress; }

private:
    void build();
    void teardown() noexcept;
    void button(std::string& path, const std::string& parent, const char* name, const char* text,
                const char* background, bool enabled, const tk::Command& command, int column, int padx);
    // A new modal pop-up of the shell: title, background, close handler, position.
    std::string openShellPopup();
    // The open pop-up's editor, then its window.
    void dropPopup();
    // A Unit arrow of the settings pop-up steps: the program editor follows the unit at once.
    void unitArrow(bool right);
    bool passcodeLockPasses();
    void linkChoiceWritten();

    Widgets w_;
    std::unique_ptr<interface_InterfaceGui> zephrin_InterfGui;
    ConnectedSystemData zephrin_ConnectedSystemData;
    std::unique_ptr<tk::Popup> popup;            // the last pop-up opened
    std::string progress;                        // the transfer's progress bar
    std::unique_ptr<opts_OptsGui> zephrin_Opts;  // the editor of the open settings pop-up
    std::unique_ptr<seqs_SeqsGui> zephrin_Seqs;  // the editor of the open sequences pop-up
    ShellOptions options_;
    Pause pause_;
    std::unique_ptr<ProgramEditorSide> programEditor_;
    std::unique_ptr<tk::Image> zephrin_ToggleImage_Off;
    std::unique_ptr<tk::Image> zephrin_ToggleImage_On;
    std::unique_ptr<tk::Image> zephrin_Logo;
    tk::Command optsCmd_, seqsCmd_, uplCmd_, dnwlCmd_, scanCmd_, closePopupCmd_;
    tk::Command saveAllCmd_, toggleSaveCmd_;
    tk::TraceHandle linkChoiceTrace_;
    std::string lastLinkChoice_;
};

}  // namespace app
