/*
 * Builds the Tk panel that chooses between the USB-serial and Ethernet links and keeps the
 * transport::Connection's copies of the choice and the Ethernet address current. The constructor
 * makes one wgui_GuiElement per interfacedict record. It then hangs write traces on the Tk
 * variables, so that the link is only ever fed from the main thread. The Ip Address field is held
 * to digits and points in three layers: the entry's key validation, a bindtag placed before the
 * Entry class bindings, and a write trace (holdIpRule) that rolls back any refused write.
 * activateInterface runs last and again on every radio click, showing one link and closing the
 * other.
 */
#include "link/view/interface.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "gui/palette.h"
#include "gui/texts.h"
#include "gui/view/tk_value_var.h"
#include "link/view/interfacedict.h"
#include "link/transport/errors.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/widgets.h"
#include "values/parse.h"

namespace {

constexpr const char* kStickyAll = "nsew";
// Longest dotted IPv4 address: four groups of three digits and three points.
constexpr std::size_t kIpv4MaxChars = 15;

// Only digits and points reach the Ip Address field: the link takes numeric IPv4 addresses,
// never host names.
bool acceptsIpText(const std::string& text) {
    // The length is checked first, so any 16th character is refused whatever it is. Only the
    // character set is judged here, not the form: "1..", "999" and the empty text all pass, and
    // syncAddress is where the form is judged.
    if (text.size() > kIpv4MaxChars) {
        return false;
    }
    for (char c : text) {
        if ((c < '0' || c > '9') && c != '.') {
            return false;
        }
    }
    return true;
}

// A key the field refuses: printable and neither a digit nor a point. Control keys (BackSpace,
// Tab, Return...) and keys that type nothing pass on to their own bindings.
bool refusedKey(const std::string& typed) {
    // %A is empty for keys that type nothing, such as Shift or the arrows, so those keys keep
    // their class bindings.
    if (typed.empty()) {
        return false;
    }
    if (typed.size() == 1) {
        const char c = typed[0];
        // BackSpace, Tab, Return and Delete deliver control characters or DEL through %A, and
        // these must reach the Entry bindings.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
        return (c < '0' || c > '9') && c != '.';
    }
    return true;  // any other character (several UTF-8 bytes)
}

// Fields whose value is not backed by a Tcl variable give nullptr here, and the trace loop in the
// constructor then hangs no trace on them.
std::shared_ptr<tk::Var> tkVarOf(const gui::ValueVarPtr& value) {
    auto tkValue = std::dynamic_pointer_cast<gui::TkValueVar>(value);
    return tkValue ? tkValue->var() : nullptr;
}

void setState(const std::string& path, const char* state, const char* background) {
    tk::call({path, "configure", "-state", state, "-background", background});
}

// An empty path is skipped rather than handed to grid forget.
void gridForget(const std::string& path) {
    if (!path.empty()) {
        tk::call({"grid", "forget", path});
    }
}

}  // namespace

interface_InterfaceGui::interface_InterfaceGui(std::string parentFrame, std::optional<std::string> toplevelWdg,
                                               std::string_view imageFolder,
                                               std::shared_ptr<transport::Connection> link)
    : link_(std::move(link)) {
    // This check runs before any widget or variable exists, so throwing leaves nothing to undo.
    if (!link_) throw std::invalid_argument("the connection panel needs a link");
    // This must come before the elements are built, since it gives the records the Tk variables
    // that the fields and the traces below use.
    interfacedict_InitModule();

    selected = std::make_shared<tk::Var>();
    // The panel starts on USB serial; the radio buttons write their -value into this variable when
    // clicked.
    selected->setNumber(interface_USB_SERIAL);
    activateCmd_ = tk::Command([this] { activateInterface(); }, "activateInterface");

    interfaceSelectionFrame = tk::childPath(parentFrame, tk::uniqueName("interfaceSelection"));
    tk::call({"ttk::labelframe", interfaceSelectionFrame, "-text", "INTERFACE SELECTION", "-borderwidth", 2, "-relief",
              "solid", "-padding", 10});

    interfaceRadioFrame = tk::childPath(interfaceSelectionFrame, tk::uniqueName("interfaceRadio"));
    tk::call({"frame", interfaceRadioFrame, "-background", gui::tarvioCommonBg});
    tk::call({"grid", interfaceRadioFrame, "-column", 0, "-row", 0, "-sticky", kStickyAll, "-pady", 0});

    radioUsbRadio = tk::childPath(interfaceRadioFrame, tk::uniqueName("radioUsb"));
    radioEthRadio = tk::childPath(interfaceRadioFrame, tk::uniqueName("radioEth"));
    // Each entry pairs a button path with its text and the value it writes into `selected`.
    const std::pair<const std::string*, std::pair<const char*, int>> radios[] = {
        {&radioUsbRadio, {"Usb Serial Interface", interface_USB_SERIAL}},
        {&radioEthRadio, {"Ethernet Interface", interface_ETHERNET}}};
    for (const auto& [path, choice] : radios) {
        tk::call({"radiobutton", *path, "-text", choice.first, "-variable", selected->name(), "-value", choice.second,
                  "-command", activateCmd_.callback(), "-background", gui::tarvioCommonBg});
        tk::call({"pack", *path, "-side", "top", "-anchor", "w"});
    }

    interfaceSelectedFrame = tk::childPath(interfaceSelectionFrame, tk::uniqueName("interfaceSelected"));
    tk::call({"frame", interfaceSelectedFrame, "-background", gui::tarvioCommonBg});
    tk::call({"grid", interfaceSelectedFrame, "-row", 1, "-column", 0, "-sticky", kStickyAll, "-pady", 10});
    tk::call(
        {"grid", interfaceSelectionFrame, "-column", 0, "-row", 0, "-sticky", kStickyAll, "-pady", tk::list({10, 0})});

    // Each USB field goes in row i of interfaceSelectedFrame; showLink grids them again whenever
    // USB is chosen.
    for (std::size_t i = 0; i < interfacedict_UsbDictionaries.size(); ++i) {
        auto element = std::make_unique<wgui_GuiElement>(interfaceSelectedFrame, static_cast<long long>(i), 0,
                                                         *interfacedict_UsbDictionaries[i], std::nullopt, imageFolder);
        tk::call({element->widget, "configure", "-justify", "left"});
        tk::call({"grid", "configure", element->widget, "-padx", 2});
        usbWdgs.push_back(std::move(element));
    }
    // The width of 25 is applied once every USB element exists, replacing whatever width the
    // element took from its record.
    for (auto& element : usbWdgs) {
        tk::call({element->widget, "configure", "-width", 25});
    }

    btnUsbScan = tk::childPath(interfaceSelectedFrame, "btnUsbScan");
    btnEthScan = tk::childPath(interfaceSelectedFrame, "btnEthScan");
    const auto makeConnectButton = [](const std::string& path) {
        tk::call({"button", path, "-text", "Connect", "-font", "Calibri 12", "-background", gui::tarvioBlue,
                  "-foreground", gui::tarvioWhite});
    };
    makeConnectButton(btnUsbScan);
    tk::call({"grid", btnUsbScan, "-column", 2, "-row", 0, "-rowspan", 3, "-columnspan", 1, "-sticky", kStickyAll,
              "-pady", 1});

    for (std::size_t i = 0; i < interfacedict_EthDictionaries.size(); ++i) {
        auto element = std::make_unique<wgui_GuiElement>(interfaceSelectedFrame, static_cast<long long>(i), 0,
                                                         *interfacedict_EthDictionaries[i], toplevelWdg, imageFolder);
        tk::call({element->widget, "configure", "-justify", "left", "-width", 20});
        ethWdgs.push_back(std::move(element));
    }

    // Letters never reach the address: typing one is refused at the key.
    ipValidateCmd_ = tk::Command(
        [](const tk::Args& args) -> std::string {
            // The arguments are %V (why Tk validates) and %P (the text if the edit is allowed).
            // Typing "a" into "192.168" gives %P "192.168a", and "0" refuses it. Every other
            // reason is allowed.
            if (args.size() == 2 && args[0] == "key") {
                return acceptsIpText(args[1]) ? "1" : "0";
            }
            return "1";
        },
        "ipValidate");
    const std::string ipEntry = ethWdgs[interfacedict_ETH_IP_IND]->widget;
    tk::call({ipEntry, "configure", "-validate", "key", "-validatecommand", ipValidateCmd_.callback({"%V", "%P"})});
    // Tk's entry deletes the selected text before it inserts a typed key, and validates only the
    // insertion: a refused key over a selection (all of it after Tab) would empty the field. So
    // the key is judged before the entry's class bindings, in a tag of its own.
    ipKeyCmd_ = tk::Command(
        [](const tk::Args& args) -> std::string {
            // Throwing Break ends the binding chain, so the Entry class binding never deletes the
            // selection for a refused key. For accepted keys an empty result lets the chain go on.
            if (!args.empty() && refusedKey(args[0])) {
                throw tk::Break{};  // stops the entry's class binding
            }
            return {};
        },
        "ipKey");
    // A unique tag keeps the bindings of several panels apart, and the destructor clears exactly
    // this tag.
    ipKeyTag_ = tk::uniqueName("IpAddressKeys");
    tk::call({"bind", ipKeyTag_, "<KeyPress>", ipKeyCmd_.callback({"%A"})});
    // Modified keys type nothing in an entry; they keep their application-wide bindings.
    for (const char* modified : {"<Alt-KeyPress>", "<Meta-KeyPress>", "<Control-KeyPress>"}) {
        // Within one tag only the most specific matching sequence fires. These do-nothing "#"
        // scripts shadow <KeyPress> for modified keys, so Alt-x is not refused here and is not cut
        // off from the later tags by Break.
        tk::call({"bind", ipKeyTag_, modified, "#"});
    }
    std::vector<tk::Word> tags;
    // The tag is inserted directly before "Entry", so {path Entry toplevel all} becomes {path tag
    // Entry toplevel all}. If no "Entry" tag is present, the list is written back unchanged.
    for (const tk::Obj& tag : tk::call({"bindtags", ipEntry}).elements()) {
        if (tag.text() == "Entry") {
            tags.emplace_back(ipKeyTag_);
        }
        tags.emplace_back(tag.text());
    }
    tk::call({"bindtags", ipEntry, tk::list(tags)});

    const wgui_GuiElement& ip = *ethWdgs[interfacedict_ETH_IP_IND];
    // This button stays disabled and only shows the keyboard image. It sits in column 2 of row 1,
    // beside the Port field, lined up with the Ip Address keyboard button in row 0.
    fakeKeyBoardtn = tk::childPath(interfaceSelectedFrame, tk::uniqueName("fakeKeyBoard"));
    tk::call({"button", fakeKeyBoardtn, "-background", gui::tarvioBlue, "-image", ip.keyboardImg->name(), "-width",
              ip.btnEnterWidth, "-height", ip.btnsHeight, "-state", "disabled"});
    tk::call({"grid", fakeKeyBoardtn, "-column", 2, "-row", 1, "-padx", 1});

    makeConnectButton(btnEthScan);
    tk::call({"grid", btnEthScan, "-column", 3, "-row", 0, "-rowspan", 2, "-columnspan", 1, "-sticky", kStickyAll,
              "-pady", 1});

    // The link's copies follow the variables from here on.
    traces_.push_back(selected->traceWrite([this] { syncSelected(); }));
    // For the Ip Address field, holdIpRule runs before syncAddress, so a refused text is rolled
    // back before it can be copied to the link. The write that rolls it back fires no trace again.
    for (std::size_t i = 0; i < interfacedict_EthDictionaries.size(); ++i) {
        if (auto var = tkVarOf(interfacedict_EthDictionaries[i]->updateVar)) {
            if (i == interfacedict_ETH_IP_IND) {
                traces_.push_back(var->traceWrite([this] {
                    holdIpRule();
                    syncAddress();
                }));
            } else {
                traces_.push_back(var->traceWrite([this] { syncAddress(); }));
            }
        }
    }
    // This runs at idle after a rollback. It clears the id first so that a later rollback can
    // schedule again. Writing the value onto itself fires every trace, which updates the widgets
    // that still show refused text; holdIpRule then accepts the value and syncAddress copies it.
    ipRefreshCmd_ = tk::Command(
        [this] {
            ipRefreshId_.clear();
            const gui::ValueVarPtr& address = ethWdgs[interfacedict_ETH_IP_IND]->updateVar;
            address->set(address->get());
        },
        "ipRefresh");
    // If the starting text breaks the rule, the last good text is empty and holdIpRule resets the
    // field to it.
    const std::string startIp = ethWdgs[interfacedict_ETH_IP_IND]->updateVar->get();
    lastGoodIp_ = acceptsIpText(startIp) ? startIp : std::string();
    // The traces only fire on later writes, so the link's copies are set here once by hand.
    holdIpRule();
    syncSelected();
    syncAddress();

    // The window keeps its size whichever link is shown: the block is as large as the larger of
    // the two layouts.
    long long width = 0;
    long long height = 0;
    // Ethernet is laid out first, then USB. update idletasks makes the requested sizes reflect
    // each layout before they are read. The loop ends with USB gridded, and activateInterface then
    // shows the selected link.
    for (const bool usb : {false, true}) {
        showLink(usb);
        tk::call({"update", "idletasks"});
        width = std::max(width, tk::callInt({"winfo", "reqwidth", interfaceSelectedFrame}));
        height = std::max(height, tk::callInt({"winfo", "reqheight", interfaceSelectedFrame}));
    }
    tk::call({"grid", "columnconfigure", interfaceSelectionFrame, 0, "-minsize", width});
    // The 2 * 10 covers the -pady 10 that interfaceSelectedFrame has above and below it; a
    // reqheight of 120 gives a minsize of 140.
    tk::call({"grid", "rowconfigure", interfaceSelectionFrame, 1, "-minsize", height + 2 * 10});

    activateInterface();
}

interface_InterfaceGui::~interface_InterfaceGui() {
    // The traces capture `this`, so they are removed first and no later write reaches a
    // half-destroyed panel.
    traces_.clear();
    try {
        // A refresh still pending would call ipRefreshCmd_ after this object is gone.
        if (!ipRefreshId_.empty()) {
            tk::call({"after", "cancel", ipRefreshId_});
        }
        for (const char* sequence : {"<KeyPress>", "<Alt-KeyPress>", "<Meta-KeyPress>", "<Control-KeyPress>"}) {
            // An empty script deletes each binding from the tag.
            tk::call({"bind", ipKeyTag_, sequence, ""});
        }
    } catch (const std::exception&) {
        // The interpreter is going away.
    }
    // The elements are released before the frame is destroyed, and the frame is destroyed only if
    // it still exists, for example not after its parent was destroyed.
    usbWdgs.clear();
    ethWdgs.clear();
    try {
        if (tk::windowExists(interfaceSelectionFrame)) {
            tk::call({"destroy", interfaceSelectionFrame});
        }
    } catch (const std::exception&) {
        // The interpreter is going away with the window.
    }
}

void interface_InterfaceGui::syncSelected() {
    // Anything but the two link values selects no link (and never wraps into one).
    const long long value = values::parseInt(selected->get()).value_or(0);
    link_->setSelected(value == interface_USB_SERIAL || value == interface_ETHERNET ? static_cast<int>(value) : 0);
}

void interface_InterfaceGui::holdIpRule() {
    // The rule is checked on each write to the variable, whether from typing, the on-screen
    // keyboard or code.
    const gui::ValueVarPtr& ip = ethWdgs[interfacedict_ETH_IP_IND]->updateVar;
    const std::string text = ip->get();
    if (acceptsIpText(text)) {
        lastGoodIp_ = text;
        return;
    }
    // Inside the write trace: this write fires no trace, so widgets whose trace ran before this
    // one (the keyboard's entry) still show the refused text. Writing the value once more after
    // the trace tells every widget.
    ip->set(lastGoodIp_);
    // At most one refresh is pending at a time, and its id is kept so the destructor can cancel
    // it.
    if (ipRefreshId_.empty()) {
        ipRefreshId_ = tk::callText({"after", "idle", ipRefreshCmd_.callback()});
    }
}

void interface_InterfaceGui::syncAddress() {
    const std::string ip = interfacedict_Eth_IpDict->updateVar->get();
    // An unparsable Port reaches the link as -1.
    const long long port = values::parseInt(interfacedict_Eth_PortDict->updateVar->get()).value_or(-1);
    // Only a well-formed dotted address reaches the link; anything else (a NUL byte and what
    // follows it, "999.300..1") gives it no address, so connecting fails as for any bad text.
    link_->setEthAddress(values::canonicalIpv4(ip).value_or(std::string()), port);
}

void interface_InterfaceGui::showLink(bool usb) {
    if (usb) {
        // USB rows start at 0, and the Connect button spans rows 0 to 2 in column 2.
        for (std::size_t i = 0; i < usbWdgs.size(); ++i) {
            const auto row = static_cast<long long>(i);
            tk::call(
                {"grid", usbWdgs[i]->Label, "-column", 0, "-row", row, "-padx", 1, "-pady", 1, "-sticky", kStickyAll});
            tk::call(
                {"grid", usbWdgs[i]->widget, "-column", 1, "-row", row, "-padx", 2, "-pady", 1, "-sticky", kStickyAll});
        }
        tk::call({"grid", btnUsbScan, "-column", 2, "-row", 0, "-rowspan", 3, "-columnspan", 1, "-sticky", kStickyAll,
                  "-pady", 1});
        // The Ethernet keyboard buttons exist only for fields with withKeyboard, so only those are
        // forgotten.
        for (const auto& element : ethWdgs) {
            gridForget(element->Label);
            gridForget(element->widget);
            if (element->withKeyboard) {
                gridForget(element->btnKeyboard);
            }
        }
        gridForget(fakeKeyBoardtn);
        gridForget(btnEthScan);
        return;
    }
    for (const auto& element : usbWdgs) {
        gridForget(element->Label);
        gridForget(element->widget);
    }
    gridForget(btnUsbScan);
    for (std::size_t i = 0; i < ethWdgs.size(); ++i) {
        const auto row = static_cast<long long>(i);
        const wgui_GuiElement& element = *ethWdgs[i];
        tk::call({"grid", element.Label, "-column", 0, "-row", row, "-padx", 1, "-pady", 1, "-sticky", kStickyAll});
        tk::call({"grid", element.widget, "-column", 1, "-row", row, "-padx", 1, "-pady", 1, "-sticky", kStickyAll});
        if (element.withKeyboard) {
            tk::call({"grid", element.btnKeyboard, "-column", 2, "-row", row, "-padx", 1, "-pady", 1, "-sticky",
                      kStickyAll});
        }
    }
    tk::call({"grid", fakeKeyBoardtn, "-column", 2, "-row", 1, "-padx", 1});
    tk::call({"grid", btnEthScan, "-column", 3, "-row", 0, "-rowspan", 2, "-columnspan", 1, "-sticky", kStickyAll,
              "-pady", 1});
}

// The list holds the widgets of the link about to be hidden or disabled. A USB switch hides the
// Ethernet fields, their keyboard buttons, the image button and the Ethernet Connect; the Ethernet
// switch hides the USB fields and the USB Connect.
void interface_InterfaceGui::keepFocusOnScreen(bool usb) {
    // A hidden, disabled field must not keep the keyboard focus (it would come back to it).
    std::vector<std::string> hidden;
    if (usb) {
        for (const auto& element : ethWdgs) {
            hidden.push_back(element->widget);
            if (element->withKeyboard) {
                hidden.push_back(element->btnKeyboard);
            }
        }
        hidden.push_back(fakeKeyBoardtn);
        hidden.push_back(btnEthScan);
    } else {
        for (const auto& element : usbWdgs) {
            hidden.push_back(element->widget);
        }
        hidden.push_back(btnUsbScan);
    }
    // focus -lastfor gives the window that last had focus in the frame's toplevel, so a field that
    // lost focus earlier is still caught.
    const std::string focused = tk::callText({"focus", "-lastfor", interfaceSelectedFrame});
    if (std::find(hidden.begin(), hidden.end(), focused) != hidden.end()) {
        tk::call({"focus", usb ? radioUsbRadio : radioEthRadio});
    }
}

void interface_InterfaceGui::activateInterface() {
    // An empty parse result never equals a value, so unparsable text, like any value other than
    // USB, takes the Ethernet branch.
    const bool usb = values::parseInt(selected->get()) == interface_USB_SERIAL;
    // In the USB branch the fields are shown and enabled, and focus is moved, before the socket is
    // closed, so the panel is already switched when a close error box opens.
    if (usb) {
        showLink(true);
        for (const auto& element : usbWdgs) {
            setState(element->widget, "normal", "white");
        }
        tk::call({btnUsbScan, "configure", "-state", "normal"});
        for (const auto& element : ethWdgs) {
            setState(element->widget, "disabled", "grey90");
        }
        tk::call({btnEthScan, "configure", "-state", "disabled"});
        keepFocusOnScreen(true);
        try {
            // Only LinkError is caught; any other exception leaves the Tk command.
            link_->closeSocketForSwitch();
        } catch (const transport::LinkError& e) {
            tk::dialogs().error(gui::kErrorTitle, e.what());
        }
        return;
    }

    for (const auto& element : usbWdgs) {
        setState(element->widget, "disabled", "grey90");
    }
    tk::call({btnUsbScan, "configure", "-state", "disabled"});
    try {
        // In the Ethernet branch the serial line is closed before the Ethernet fields are gridded.
        // A failure here is shown in an info box, not the error box the USB branch uses.
        link_->closeSerialForSwitch();
    } catch (const transport::LinkError& e) {
        tk::dialogs().info(gui::kErrorTitle, e.what());
    }
    showLink(false);
    for (const auto& element : ethWdgs) {
        setState(element->widget, "normal", "white");
    }
    tk::call({btnEthScan, "configure", "-state", "normal"});
    keepFocusOnScreen(false);
}
