#pragma once
// Description records of the connection panel's fields. Built when the program loads, without
// Tk variables; interfacedict_InitModule gives the listed records theirs once Tk runs.

#include <vector>

#include "gui/guielementdict.h"

inline constexpr int interfacedict_DICT_USBIND = 0;
inline constexpr int interfacedict_DICT_ETHIND = 1;
inline constexpr int interfacedict_USB_PORT_IND = 0;
inline constexpr int interfacedict_USB_MODEL_IND = 1;
inline constexpr int interfacedict_USB_SERIAL = 2;  // next USB position; no record stands there
inline constexpr int interfacedict_ETH_IP_IND = 0;
inline constexpr int interfacedict_ETH_PORT_IND = 1;
inline constexpr int interfacedict_UsbEntryWidth = 40;

// Defaults of the Ethernet records.
inline constexpr const char* interfacedict_DEFAULT_IP = "192.168.1.10";
inline constexpr long long interfacedict_DEFAULT_PORT = 502;

// The fields shown by the panel.
extern const guiElementDictPtr interfacedict_Usb_PortDict;
extern const guiElementDictPtr interfacedict_Usb_ModelDict;
extern const guiElementDictPtr interfacedict_Eth_IpDict;
extern const guiElementDictPtr interfacedict_Eth_PortDict;

// Records no list holds and no element is built from.
extern const guiElementDictPtr interfacedict_Usb_RtuAddrDict;
extern const guiElementDictPtr interfacedict_Usb_SerialNumberDict;
extern const guiElementDictPtr interfacedict_Eth_NetMaskDict;
extern const guiElementDictPtr interfacedict_Eth_GwDict;
extern const guiElementDictPtr interfacedict_Eth_DnsDict;

// In display order: Port, Model / Ip Address, Port.
extern const std::vector<guiElementDictPtr> interfacedict_UsbDictionaries;
extern const std::vector<guiElementDictPtr> interfacedict_EthDictionaries;
// Empty at load; after interfacedict_InitModule the USB list at interfacedict_DICT_USBIND and
// the Ethernet list at interfacedict_DICT_ETHIND.
extern std::vector<std::vector<guiElementDictPtr>> interfacedict_Dictionaries;

// Gives each listed record a new Tk variable holding its default (the Ethernet Port an integer
// variable holding 502, the USB fields the empty text), width 20 and its list position. Needs
// the Tk interpreter; main thread. Each call replaces the variables of the previous one.
void interfacedict_InitModule();
