/*
 * Builds and runs the tool's main window: the connection panel, the program editor, the settings
 * and action buttons, and the pop-ups they open. The constructor builds everything on the main
 * thread and, if any step throws, tears down what was built; the destructor tears down the same
 * way. A scan identifies the screwdriver, reads the controller's firmware version and passcode
 * over the chosen link, and keeps them in zephrin_ConnectedSystemData. That record is emptied
 * whenever a scan starts, a read fails or the link choice changes. Only one pop-up is held in
 * popup at a time: opening settings, sequences or progress first drops the previous one. Panel and
 * button updates made during the scan's resets and firmware read go through
 * tk::MainThread::current().invoke.
 */
#include "app/view/shell.h"

#include "app/view/program_editor_side.h"
#include "programs/progs.h"
#include "programs/view/progs_view.h"

#include "app/configuration.h"
#include "app/unit_step.h"

#include <exception>
#include <utility>

#include "gui/palette.h"
#include "link/view/interfacedict.h"
#include "settings/opts.h"
#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"

namespace app {

namespace {

// These are grid -sticky values: fill the whole cell, or stick to the bottom and both sides.
constexpr const char* kStickyAll = "nsew";
constexpr const char* kStickySwe = "swe";

void plainFrame(const std::string& path, const std::string& background) {
    tk::call({"frame", path, "-background", background});
}

// A solid-bordered ttk labelframe in the TLabelframe style that build configures first.
void labelFrame(const std::string& path, const char* text) {
    tk::call({"ttk::labelframe", path, "-text", text, "-borderwidth", 2, "-relief", "solid", "-padding", "10", "-style",
              "TLabelframe"});
}

}  // namespace

Shell::Shell(ShellOptions options)
    : options_(std::move(options)), pause_(options_.pause ? options_.pause : sleepingPause()) {
    tk::MainThread::assertMainThread();
    // A partial build is undone before the exception goes on, because the destructor does not run
    // for a constructor that throws.
    try {
        build();
    } catch (...) {
        teardown();
        throw;
    }
}

Shell::~Shell() { teardown(); }

void Shell::build() {
    // Labelled-frame style of the whole tool, set before any widget stands: each change of a
    // style makes ttk restyle every widget there is at the next idle moment.
    tk::call(
        {"ttk::style", "configure", "TLabelframe", "-foreground", gui::tarvioBlue, "-background", gui::tarvioCommonBg});
    tk::call({"ttk::style", "configure", "TLabelframe.Label", "-foreground", gui::tarvioBlue, "-background",
              gui::tarvioCommonBg, "-font", "Calibri 11"});

    // Root window. It stays off the screen until it is complete: the connection panel brings
    // the layout up to date to measure itself, which would map a half-built window and draw it
    // once more for every frame that follows.
    tk::call({"wm", "withdraw", w_.zephrin_Root});
    tk::call({w_.zephrin_Root, "configure", "-background", gui::tarvioCommonBg, "-borderwidth", 0});
    tk::call({"wm", "title", w_.zephrin_Root, zephrin_Title});
    zephrin_ToggleImage_Off = std::make_unique<tk::Image>("imgs/toggle_switch_off.png", options_.imageFolder);
    zephrin_ToggleImage_On = std::make_unique<tk::Image>("imgs/toggle_switch_on.png", options_.imageFolder);
    tk::call({"wm", "resizable", w_.zephrin_Root, 0, 0});

    // Frames; row 0 of the root and row 1 of the left frame stay empty.
    w_.zephrin_MainFrame = tk::childPath(w_.zephrin_Root, "main");
    plainFrame(w_.zephrin_MainFrame, "grey");
    // -pady {1 0} puts one pixel above the main frame and none below it.
    tk::call({"grid", w_.zephrin_MainFrame, "-column", 0, "-row", 1, "-pady", tk::list({1, 0})});
    w_.zephrin_LeftFrame = tk::childPath(w_.zephrin_MainFrame, "left");
    plainFrame(w_.zephrin_LeftFrame, gui::tarvioCommonBg);
    tk::call({"grid", w_.zephrin_LeftFrame, "-column", 0, "-row", 0, "-columnspan", 1, "-sticky", kStickyAll});
    w_.zephrin_RightFrame = tk::childPath(w_.zephrin_MainFrame, "right");
    plainFrame(w_.zephrin_RightFrame, gui::tarvioCommonBg);
    tk::call({"grid", w_.zephrin_RightFrame, "-column", 1, "-row", 0, "-columnspan", 1, "-sticky", kStickyAll});
    w_.zephrin_rightFrame_ProgLblFrame = tk::childPath(w_.zephrin_RightFrame, "prog");
    plainFrame(w_.zephrin_rightFrame_ProgLblFrame, gui::tarvioCommonBg);
    tk::call({"grid", w_.zephrin_rightFrame_ProgLblFrame, "-column", 0, "-row", 0, "-columnspan", 1, "-rowspan", 1,
              "-padx", 10, "-pady", 10, "-sticky", kStickyAll});

    // The program editor, which makes the 64 programs from the parameter defaults and installs
    // the limits once.
    programEditor_ = std::make_unique<ProgramEditorGuiSide>(w_.zephrin_rightFrame_ProgLblFrame, w_.zephrin_Root,
                                                            options_.imageFolder, progs_Pause(options_.pause));
    // The panel starts at its defaults, since nothing is connected yet.
    programEditor_->resetControllerPanel();

    // Connection panel.
    w_.zephrin_LeftFrame_Frame = tk::childPath(w_.zephrin_LeftFrame, "frame");
    plainFrame(w_.zephrin_LeftFrame_Frame, gui::tarvioCommonBg);
    tk::call({"grid", w_.zephrin_LeftFrame_Frame, "-column", 0, "-row", 0, "-columnspan", 1, "-rowspan", 1, "-padx", 10,
              "-pady", 10, "-sticky", kStickyAll});
    // Without a link in the options, a new transport::Connection made with kIdentityRead is used.
    zephrin_InterfGui = std::make_unique<interface_InterfaceGui>(
        w_.zephrin_LeftFrame_Frame, w_.zephrin_Root, options_.imageFolder,
        options_.link ? options_.link : std::make_shared<transport::Connection>(kIdentityRead));

    zephrin_ConnectedSystemData.reset();

    // Only the release of the first mouse button over a Connect button scans (no command).
    scanCmd_ = tk::Command(
        [this](const tk::Args& args) {
            // The binding passes %W, the released button's path. With no argument the scan only
            // empties the record, because zephrin_ScanForScrewDriver returns before scanning.
            zephrin_ScanForScrewDriver(args.empty() ? std::nullopt : std::optional(args[0]));
        },
        "zephrinScan");
    tk::bindAdd(zephrin_InterfGui->btnEthScan, "<ButtonRelease-1>", scanCmd_, {"%W"});
    tk::bindAdd(zephrin_InterfGui->btnUsbScan, "<ButtonRelease-1>", scanCmd_, {"%W"});
    // Another link chosen: what was identified over the old one no longer holds.
    lastLinkChoice_ = zephrin_InterfGui->selected->get();
    // The trace fires on every write, so linkChoiceWritten compares with lastLinkChoice_ and acts
    // only on a real change.
    linkChoiceTrace_ = zephrin_InterfGui->selected->traceWrite([this] { linkChoiceWritten(); });

    w_.zephrin_SettingsLabelFrame = tk::childPath(w_.zephrin_LeftFrame, "settings");
    labelFrame(w_.zephrin_SettingsLabelFrame, "SETTINGS");
    tk::call({"grid", w_.zephrin_SettingsLabelFrame, "-column", 0, "-row", 2, "-padx", 10, "-pady", 10, "-sticky",
              kStickySwe});
    w_.zeprhin_ActionsLabelFrame = tk::childPath(w_.zephrin_LeftFrame, "actions");
    labelFrame(w_.zeprhin_ActionsLabelFrame, "ACTIONS");
    tk::call({"grid", w_.zeprhin_ActionsLabelFrame, "-column", 0, "-row", 3, "-padx", 10, "-pady", 10, "-sticky",
              kStickySwe});
    zephrin_Logo = std::make_unique<tk::Image>("imgs/QRotan.png", options_.imageFolder);
    w_.zephrin_LogoContainer = tk::childPath(w_.zephrin_LeftFrame, "logo");
    tk::call({"label", w_.zephrin_LogoContainer, "-image", zephrin_Logo->name(), "-background", gui::tarvioCommonBg});
    tk::call({"grid", w_.zephrin_LogoContainer, "-column", 0, "-row", 4, "-pady", tk::list({10, 30})});

    optsCmd_ = tk::Command([this] { zephrin_OpenOptsPopup(); }, "zephrinOpenOpts");
    seqsCmd_ = tk::Command([this] { zephrin_OpenSeqsPopup(); }, "zephrinOpenSeqs");
    // UPLOAD and DOWNLOAD do nothing unless the options supply that action.
    uplCmd_ = tk::Command(
        [this] {
            if (options_.upload) options_.upload();
        },
        "zephrinUpload");
    dnwlCmd_ = tk::Command(
        [this] {
            if (options_.download) options_.download();
        },
        "zephrinDownload");
    closePopupCmd_ = tk::Command([this] { closePopup(); }, "closePopup");
    saveAllCmd_ = tk::Command([this] { saveAll(); }, "saveAll");
    toggleSaveCmd_ = tk::Command([this] { toggleSaveBtnColor(); }, "toggleSaveBtnColor");
    // The two settings buttons start enabled in row 0. UPLOAD and DOWNLOAD start grey and disabled
    // until a compatible firmware is read (setTransferButtons).
    button(w_.zephrin_BtnOpts, w_.zephrin_SettingsLabelFrame, "btnOpts", "GENERAL\nSETTINGS", gui::tarvioBlue, true,
           optsCmd_, 0, 4);
    button(w_.zephrin_BtnSeqs, w_.zephrin_SettingsLabelFrame, "btnSeqs", "SEQUENCE\nSETTINGS", gui::tarvioBlue, true,
           seqsCmd_, 1, 7);
    button(w_.zephrin_BtnUpl, w_.zeprhin_ActionsLabelFrame, "btnUpl", "UPLOAD\nTO QXR-LX", gui::tarvioGrey, false,
           uplCmd_, 0, 4);
    button(w_.zephrin_BtnDnwl, w_.zeprhin_ActionsLabelFrame, "btnDnwl", "DOWNLOAD\nFROM QXR-LX", gui::tarvioGrey, false,
           dnwlCmd_, 1, 7);

    // Like every other image: a missing icon ends start-up. The pop-ups show it too.
    tk::setIcon(w_.zephrin_Root, tk::kIconFile, options_.imageFolder);
    // The window is shown only now, when complete, after the withdraw at the start of build.
    tk::call({"wm", "deiconify", w_.zephrin_Root});
}

void Shell::button(std::string& path, const std::string& parent, const char* name, const char* text,
                   const char* background, bool enabled, const tk::Command& command, int column, int padx) {
    path = tk::childPath(parent, name);
    tk::call({"button", path, "-text", text, "-font", "Calibri 12", "-height", 2, "-width", 22, "-foreground",
              gui::tarvioWhite, "-background", background, "-command", command.callback()});
    // The disabled text is set to white, so it keeps the same colour on the grey background.
    if (!enabled) tk::call({path, "configure", "-state", "disabled", "-disabledforeground", gui::tarvioWhite});
    // UPLOAD and DOWNLOAD stand in row 1 of their frame; row 0 stays empty.
    tk::call({"grid", path, "-column", column, "-row", enabled ? 0 : 1, "-padx", padx, "-pady", 4});
}

// This runs from both a failed constructor and the destructor, so each step checks what exists.
// The trace goes first so that no write calls back into a shell being torn down. Widgets are
// touched only while the interpreter and Tk are alive.
void Shell::teardown() noexcept {
    try {
        linkChoiceTrace_.reset();
        tk::Interp* interp = tk::Interp::currentOrNull();
        const bool alive = interp && interp->tkAlive();
        if (alive) dropPopup();
        zephrin_Opts.reset();
        zephrin_Seqs.reset();
        popup.reset();
        zephrin_InterfGui.reset();
        // Destroying the main frame takes every child widget with it; the root window is not
        // destroyed here.
        if (alive && !w_.zephrin_MainFrame.empty() && tk::windowExists(w_.zephrin_MainFrame))
            tk::call({"destroy", w_.zephrin_MainFrame});
        // Images are freed only after the widgets that show them are gone.
        zephrin_Logo.reset();
        zephrin_ToggleImage_On.reset();
        zephrin_ToggleImage_Off.reset();
    } catch (const std::exception&) {
        // The interpreter is going away with the window.
    }
}

void Shell::run() {
    // A failed icon is tolerated here (trySetIcon), unlike the one set in build.
    tk::trySetIcon(w_.zephrin_Root, tk::kIconFile, options_.imageFolder);
    // This blocks, processing events, until the root window is destroyed.
    tk::call({"tkwait", "window", w_.zephrin_Root});
}

void Shell::closePopup() {
    try {
        dropPopup();
    } catch (const std::exception&) {
        // A window that is going away already: nothing to close.
    }
}

void Shell::dropPopup() {
    // The editor goes while its widgets still stand, so it can take its bindings off them.
    zephrin_Opts.reset();
    zephrin_Seqs.reset();
    // The window is closed only if it still stands; the unique_ptr is kept until it is replaced or
    // reset.
    if (popup && popup->exists()) popup->close();
}

// Returns null when no pop-up exists or its window has already gone.
tk::Popup* Shell::openPopup() const { return popup && popup->exists() ? popup.get() : nullptr; }

void Shell::openProgress(const std::string& title) {
    // Any settings or sequences pop-up goes first, since popup holds one window at a time.
    closePopup();
    popup = std::make_unique<tk::Popup>(w_.zephrin_Root, "progress");
    tk::Popup& window = *popup;
    window.setTitle(title);
    // The window stays until the worker closes it.
    window.onClose([] {});
    const std::string frame = window.path() + ".frame";
    tk::call({"frame", frame});
    tk::call({"grid", frame, "-column", 0, "-row", 0});
    tk::call({"label", frame + ".label", "-text", "Progress", "-font", "Calibri 12"});
    tk::call({"grid", frame + ".label", "-column", 0, "-row", 0, "-padx", 10, "-pady", 10});
    // The path is remembered so setProgress can find the bar; closeProgress clears it.
    progress = frame + ".progress";
    tk::call({"ttk::progressbar", progress, "-orient", "horizontal", "-length", 250, "-mode", "determinate", "-maximum",
              73, "-value", 0});
    tk::call({"grid", progress, "-column", 1, "-row", 0, "-padx", 10});
    window.placeRelativeTo(w_.zephrin_Root, 20, 20);
}

void Shell::setProgress(int value) {
    // Ignored when no bar is open or its window is gone, so an update arriving after closing does
    // nothing.
    if (!progress.empty() && tk::windowExists(progress)) tk::call({progress, "configure", "-value", value});
}

void Shell::closeProgress() {
    closePopup();
    progress.clear();
}

void Shell::setTransferButtons(bool enabled) {
    for (const std::string& b : {w_.zephrin_BtnUpl, w_.zephrin_BtnDnwl}) {
        if (enabled)
            tk::call({b, "configure", "-background", gui::tarvioBlue, "-state", "normal"});
        else
            tk::call({b, "configure", "-background", gui::tarvioGrey, "-state", "disabled"});
    }
}

void Shell::resetConnectedSystemData() {
    // The record is emptied on the calling thread; the panel and button changes go through the
    // main thread.
    zephrin_ConnectedSystemData.reset();
    tk::MainThread::current().invoke([this] {
        programEditor_->resetControllerPanel();
        setTransferButtons(false);
    });
}

std::optional<std::string> Shell::zephrin_getIOfwVersionFromController(int addr) {
    // The hint is cleared before the read, then set again from the outcome by showFirmwareRead.
    tk::MainThread::current().invoke([this] { programEditor_->markVersionIncompatible(false); });
    const FirmwareRead read = readFirmwareVersion(zephrin_InterfGui->link(), addr);
    showFirmwareRead(read);
    return read.version;
}

void Shell::showFirmwareRead(const FirmwareRead& read) {
    tk::MainThread::current().invoke([this, &read] {
        // Only Incompatible turns the version red, and only Compatible enables UPLOAD and
        // DOWNLOAD; any other outcome leaves both off.
        programEditor_->markVersionIncompatible(read.outcome == FirmwareRead::Outcome::Incompatible);
        setTransferButtons(read.outcome == FirmwareRead::Outcome::Compatible);
    });
}

void Shell::linkChoiceWritten() {
    const std::string now = zephrin_InterfGui->selected->get();
    // Writing the same value again does not empty the record.
    if (now == lastLinkChoice_) return;
    lastLinkChoice_ = now;
    resetConnectedSystemData();
}

void Shell::zephrin_ScanForScrewDriver(const std::optional<std::string>& widget) {
    // A transfer is using the link and the record.
    if (options_.busy && options_.busy()) return;
    tk::Dialogs& boxes = tk::dialogs();
    // Every click empties the record first, even one that then fails or comes without a widget.
    resetConnectedSystemData();
    if (!widget) return;
    // The button's last path component picks the link: btnUsbScan means USB, and anything else
    // means Ethernet.
    const bool usb = tk::lastComponent(*widget) == "btnUsbScan";

    if (usb) {
        const transport::UsbScanResult opened = zephrin_InterfGui->scanUsbSerial();
        if (!opened.isOpen()) {
            // A Message result shows its own text; any other failure shows the generic open-failed
            // text.
            boxes.error(text::kError, opened.kind == transport::UsbScanResult::Kind::Message
                                          ? opened.message
                                          : std::string(text::kUsbOpenFailed));
            return;
        }
    } else if (!zephrin_InterfGui->scanEthSocket()) {
        boxes.error(text::kError, text::kCantConnect);
        return;
    }
    transport::Connection& link = zephrin_InterfGui->link();

    // A read that failed: its box, the record emptied, and the link closed when asked.
    const auto failed = [&](std::string_view message, bool closeLink) {
        boxes.error(text::kCommError, message);
        resetConnectedSystemData();
        if (closeLink) zephrin_InterfGui->closeInterface();
    };

    const RegisterRead identity =
        readRegisters(link, kIdentityRead.function, kIdentityRead.address, kIdentityRead.count, pause_);
    // A lost link closes the interface. A read that returned but failed, or did not decode, leaves
    // the link open for another scan.
    if (identity.status == RegisterRead::Status::LinkLost) return failed(text::kLinkLost, true);
    const std::optional<ScrewdriverIdentity> who = decodeIdentity(identity.payload);
    if (identity.status != RegisterRead::Status::Ok || !who) return failed(text::kIdentityFailed, false);
    zephrin_ConnectedSystemData.screwdriverModel = who->model;
    zephrin_ConnectedSystemData.screwdriverSN = who->serial;

    // The version is stored even when incompatible. Only a compatible one is shown in the panel;
    // an incompatible one gets an error box. Either way the scan goes on.
    if (const std::optional<std::string> version = zephrin_getIOfwVersionFromController()) {
        zephrin_ConnectedSystemData.controllerVersion = *version;
        if (isCompatibleVersion(*version))
            programEditor_->showControllerVersion(displayText(*version));
        else
            boxes.error(text::kCommError, incompatibleVersionText(displayText(*version)));
    } else {
        // With no version read, a box is shown but the scan continues to the screwdriver fields
        // and the passcode.
        boxes.error(text::kCommError, noVersionText());
    }

    programEditor_->showScrewdriver(displayText(who->model), displayText(who->serial));
    // The display unit follows the stored Unit setting; useTorqueUnit reloads the program on
    // screen only when that unit differs from the one shown.
    programEditor_->useTorqueUnit(configuration::unitOfSetting(configuration::setting(*optsdict_UnnitSelDict)));

    // A failed passcode read also closes the interface, and it resets the panel that was just
    // filled.
    const RegisterRead passcode = readRegisters(link, mb_RD_HD, transfer_PASSCODE_ADDR, transfer_PASSCODE_REGS, pause_);
    if (passcode.status == RegisterRead::Status::LinkLost) return failed(text::kLinkLost, true);
    const std::optional<ControllerPasscode> code = decodePasscode(passcode.payload);
    if (passcode.status != RegisterRead::Status::Ok || !code) return failed(text::kPasscodeReadFailed, true);
    zephrin_ConnectedSystemData.guestPwValue = code->value;
    zephrin_ConnectedSystemData.guestPwEnable = code->enable;

    if (usb) {
        // The first FTDI port listed is shown; with no port listed, the port field keeps its text.
        const std::vector<transport::PortInfo> ports = zephrin_InterfGui->ftdiPorts();
        if (!ports.empty())
            zephrin_InterfGui->usbWdgs.at(interfacedict_USB_PORT_IND)->updateVar->set(ports.front().device);
        zephrin_InterfGui->usbWdgs.at(interfacedict_USB_MODEL_IND)->updateVar->set(text::kUsbModel);
        boxes.info(text::kOk, text::kUsbOpen);
    } else {
        boxes.info(text::kOk, text::kEthOpen);
    }
}

bool Shell::passcodeLockPasses() {
    // With the lock off, no question is asked.
    if (!passcodeLockAsks(configuration::setting(*optsdict_GuestPwEnDict))) return true;
    // The answer may be absent; passcodeLockOpens judges it against the stored passcode setting.
    const std::optional<long long> answer = tk::dialogs().askInteger(text::kPasscodeLock, text::kPasscodePrompt, true);
    if (passcodeLockOpens(configuration::setting(*optsdict_GuestPwSetDict), answer)) return true;
    tk::dialogs().error(text::kPasscodeLock, text::kIncorrectPasscode);
    return false;
}

std::string Shell::openShellPopup() {
    // The previous pop-up's editor and window go first.
    dropPopup();
    popup = std::make_unique<tk::Popup>(w_.zephrin_Root, "popup");
    const std::string& w = popup->path();
    tk::call({w, "configure", "-background", gui::tarvioCommonBg});
    // Closing from the window manager runs closePopup, so the editor goes with the window.
    popup->onClose([this] { closePopup(); });
    popup->setTitle(zephrin_Title);
    const std::string frame = tk::childPath(w, "frame");
    plainFrame(frame, gui::tarvioCommonBg);
    tk::call({"grid", frame, "-column", 0, "-row", 0});
    // Returns the inner frame in which the caller builds its editor.
    return frame;
}

void Shell::zephrin_OpenOptsPopup() {
    if (!passcodeLockPasses()) return;
    // The program on screen is stored first, so the reload after saveAll shows stored values
    // rather than dropping unsaved edits. A refused value is reported, but the pop-up opens
    // anyway.
    const ProgramEditorSide::Saved saved = programEditor_->saveDisplayedProgram();
    pause_(zephrin_SaveSleep);
    if (!saved.ok) tk::dialogs().error(text::kError, invalidValueText(saved.labelTxt, saved.program));
    const std::string frame = openShellPopup();
    // Its fields' keyboards open over the main window.
    zephrin_Opts = std::make_unique<opts_OptsGui>(frame, w_.zephrin_Root, options_.imageFolder);
    // Fields are filled from the stored settings; their enabled states then follow what was
    // loaded.
    zephrin_Opts->LoadAll(configuration::settings());
    zephrin_Opts->UpdateWidgetsEnableState();
    tk::call({zephrin_Opts->btnClose, "configure", "-command", closePopupCmd_.callback()});
    tk::call({zephrin_Opts->btnSave, "configure", "-command", saveAllCmd_.callback()});
    // Leaving the Save button turns it blue again after saveAll has turned it grey.
    tk::bindAdd(zephrin_Opts->btnSave, "<FocusOut>", toggleSaveCmd_);
    // The program editor follows the unit at once.
    zephrin_Opts->onUnitArrow([this](bool right) { unitArrow(right); });
    popup->placeRelativeTo(w_.zephrin_Root, 20, 20);
}

void Shell::saveAll() {
    if (!zephrin_Opts) return;
    // A refused field keeps the whole array as it was (the editor has said which one).
    if (configuration::saveSettings(
            [this](std::vector<values::Value>& store) { return zephrin_Opts->SaveAll(store); }) != opts_SaveValueOk)
        return;
    pause_(zephrin_SaveSleep);
    // After a save that succeeded, the program on screen is shown again from its value list.
    programEditor_->reloadDisplayedProgram();
    pause_(zephrin_SaveSleep);
    // Grey marks a completed save; focus moves to the button so that its next <FocusOut> turns it
    // blue.
    tk::call({zephrin_Opts->btnSave, "configure", "-background", gui::tarvioGrey});
    tk::call({"focus", zephrin_Opts->btnSave});
}

void Shell::toggleSaveBtnColor() {
    // The pop-up may be gone by the time focus leaves the button.
    if (zephrin_Opts && tk::windowExists(zephrin_Opts->btnSave))
        tk::call({zephrin_Opts->btnSave, "configure", "-background", gui::tarvioBlue});
}

void Shell::unitArrow(bool right) {
    // The order matters. The program is shown in the new unit before the Unit setting is written.
    // The unit rules run last and read the display unit that showInUnit set.
    const values::Value next{unitAfterArrow(configuration::setting(*optsdict_UnnitSelDict), right)};
    programEditor_->showInUnit(configuration::unitOfSetting(next));
    configuration::setSetting(*optsdict_UnnitSelDict, next);
    programEditor_->followDisplayUnit();
}

void Shell::zephrin_OpenSeqsPopup() {
    // Unlike the settings pop-up, this asks for no passcode and does not save the program on
    // screen.
    const std::string frame = openShellPopup();
    // Its keyboards and bar-code pop-up open over the main window.
    zephrin_Seqs = std::make_unique<seqs_SeqsGui>(frame, w_.zephrin_Root, options_.imageFolder);
    tk::call({zephrin_Seqs->btnClose, "configure", "-command", closePopupCmd_.callback()});
    popup->placeRelativeTo(w_.zephrin_Root, 20, 20);
}

}  // namespace app
