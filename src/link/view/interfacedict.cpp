/*
 * Builds the description records of the connection panel while the program loads, each from a
 * helper that starts from a shared base record. The named records are defined before the lists
 * that hold their pointers, and statics in one file are initialised in order of definition, so the
 * lists never hold null. The positions in the lists match the *_IND constants.
 * interfacedict_InitModule later gives the listed records their Tk variables and widths, and
 * rebuilds the list of lists.
 */
#include "link/view/interfacedict.h"

#include <memory>

#include "gui/keyboard_kinds.h"
#include "gui/palette.h"
#include "gui/view/tk_value_var.h"

namespace {

// Label colours and button background every record of the panel carries.
guiElementDictPtr record(const char* label, const char* type) {
    // Records are shared, so a record in a list and its named constant are the same object, and
    // the Tk variable that InitModule sets through a list is also seen through
    // interfacedict_Eth_IpDict.
    auto rec = std::make_shared<guiElementDict>();
    rec->labelTxt = label;
    rec->wdgType = type;
    rec->withLabel = true;
    rec->bgLabel = gui::tarvioBlue;
    rec->fgLabel = gui::tarvioWhite;
    rec->btnsBg = gui::tarvioBlue;
    return rec;
}

guiElementDictPtr usbPort() { return record("Port", "Fixed"); }

guiElementDictPtr usbModel() { return record("Model", "Fixed"); }

guiElementDictPtr ethIp() {
    auto rec = record("Ip Address", "Entry");
    rec->wdgContent = "Text";
    // The on-screen keyboard of this field is the numeric pad with points.
    rec->withKeyboard = keyboard_NUMPAD_MULTIPOINT;
    rec->default_ = std::string(interfacedict_DEFAULT_IP);
    return rec;
}

guiElementDictPtr ethPort() {
    auto rec = record("Port", "Fixed");
    // The Port default is an integer; InitModule also writes 502 into its variable as a number.
    rec->default_ = interfacedict_DEFAULT_PORT;
    return rec;
}

guiElementDictPtr usbRtuAddr() {
    auto rec = record("Rtu Address", "Entry");
    rec->wdgContent = "Int";
    rec->minVal = gui::Number{1LL};
    rec->maxVal = gui::Number{255LL};
    rec->default_ = 55LL;
    rec->widthWdg = interfacedict_UsbEntryWidth;
    return rec;
}

guiElementDictPtr usbSerialNumber() {
    auto rec = record("Serial Number", "Fixed");
    rec->widthWdg = interfacedict_UsbEntryWidth;
    return rec;
}

guiElementDictPtr ethText(const char* label, const char* value, long long width) {
    auto rec = record(label, "Entry");
    rec->wdgContent = "Text";
    rec->default_ = std::string(value);
    rec->widthWdg = width;
    return rec;
}

}  // namespace

const guiElementDictPtr interfacedict_Usb_PortDict = usbPort();
const guiElementDictPtr interfacedict_Usb_ModelDict = usbModel();
const guiElementDictPtr interfacedict_Eth_IpDict = ethIp();
const guiElementDictPtr interfacedict_Eth_PortDict = ethPort();

const guiElementDictPtr interfacedict_Usb_RtuAddrDict = usbRtuAddr();
const guiElementDictPtr interfacedict_Usb_SerialNumberDict = usbSerialNumber();
const guiElementDictPtr interfacedict_Eth_NetMaskDict = ethText("Net Mask", "255.255.255.0", 42);
const guiElementDictPtr interfacedict_Eth_GwDict = ethText("Gateway", "192.168.1.1", 10);
const guiElementDictPtr interfacedict_Eth_DnsDict = ethText("Dns", "8.8.8.8", 10);

// Ip Address at 0 and Port at 1 match interfacedict_ETH_IP_IND and interfacedict_ETH_PORT_IND,
// which interface.cpp uses to index ethWdgs.
const std::vector<guiElementDictPtr> interfacedict_UsbDictionaries = {interfacedict_Usb_PortDict,
                                                                      interfacedict_Usb_ModelDict};
const std::vector<guiElementDictPtr> interfacedict_EthDictionaries = {interfacedict_Eth_IpDict,
                                                                      interfacedict_Eth_PortDict};
std::vector<std::vector<guiElementDictPtr>> interfacedict_Dictionaries;

void interfacedict_InitModule() {
    for (std::size_t i = 0; i < interfacedict_UsbDictionaries.size(); ++i) {
        guiElementDict& rec = *interfacedict_UsbDictionaries[i];
        // Each USB field gets a fresh variable holding empty text, and width 20 replaces any width
        // set at load.
        auto var = gui::makeTkVar();
        var->set("");
        rec.updateVar = var;
        rec.index = static_cast<long long>(i);
        rec.widthWdg = 20;
    }
    for (std::size_t j = 0; j < interfacedict_EthDictionaries.size(); ++j) {
        guiElementDict& rec = *interfacedict_EthDictionaries[j];
        rec.widthWdg = 20;
        auto var = gui::makeTkVar();
        if (static_cast<int>(j) == interfacedict_ETH_PORT_IND) {
            var->setNumber(interfacedict_DEFAULT_PORT);
        } else {
            var->setValue(rec.default_.value_or(values::Value{std::string()}));
        }
        rec.updateVar = var;
        rec.index = static_cast<long long>(j);
    }
    // Rebuilt rather than appended to, so the positions hold for a second panel too.
    interfacedict_Dictionaries.clear();
    interfacedict_Dictionaries.push_back(interfacedict_UsbDictionaries);
    interfacedict_Dictionaries.push_back(interfacedict_EthDictionaries);
}
