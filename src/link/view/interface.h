#pragma once
// The connection panel: the "INTERFACE SELECTION" block where the operator chooses USB-serial
// (Modbus RTU) or Ethernet (Modbus TCP), sees that link's fields and presses its Connect
// button; and the owner of the link behind it.
//
// Threads: construction and activateInterface run on the Tk main thread. The link operations
// (scanUsbSerial ... checkInterfaceStatus) touch no Tcl and may run on the transfer's worker:
// they read copies of `selected` and of the Ip Address and Port fields that write traces keep up
// to date on the main thread. Raised errors are transport::LinkError and its subclasses.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/view/element.h"
#include "link/modbus.h"
#include "link/transport/connection.h"
#include "tk/command.h"
#include "tk/var.h"

class interface_InterfaceGui {
public:
    // Builds the panel in parentFrame (gridded at row 0, column 0). toplevelWdg is the window the
    // Ip Address field's on-screen keyboard is placed against; imageFolder holds the fields'
    // images. The link is the application's (it knows the read that settles an RTU line); tests
    // hand in their own.
    interface_InterfaceGui(std::string parentFrame, std::optional<std::string> toplevelWdg,
                           std::string_view imageFolder, std::shared_ptr<transport::Connection> link);
    ~interface_InterfaceGui();
    interface_InterfaceGui(const interface_InterfaceGui&) = delete;
    interface_InterfaceGui& operator=(const interface_InterfaceGui&) = delete;

    // The radio buttons' command: shows and enables the chosen link's fields and Connect button,
    // removes and disables the other's, and closes the other link (a failing close is shown in a
    // box titled "Error" and the switch completes). Main thread.
    void activateInterface();

    // The link (see transport::Connection). Any thread.
    transport::UsbScanResult scanUsbSerial() { return link_->scanUsbSerial(); }
    bool scanEthSocket() { return link_->scanEthSocket(); }
    bool rescanInterface() { return link_->rescanInterface(); }
    std::optional<transport::Bytes> SendAndReceive(std::span<const std::uint8_t> sendBuffer,
                                                   std::size_t expectedBytes) {
        return link_->SendAndReceive(sendBuffer, expectedBytes);
    }
    void closeInterface() { link_->closeInterface(); }
    bool checkInterfaceStatus() { return link_->checkInterfaceStatus(); }
    bool MbConnAlive() const { return link_->MbConnAlive(); }
    std::vector<transport::PortInfo> ftdiPorts() const { return link_->ftdiPorts(); }
    transport::Connection& link() { return *link_; }

    // Widgets and state. Paths are Tk widget paths.
    std::vector<std::unique_ptr<wgui_GuiElement>> usbWdgs;  // Port, Model
    std::vector<std::unique_ptr<wgui_GuiElement>> ethWdgs;  // Ip Address, Port
    std::shared_ptr<tk::Var> selected;                      // Tk integer variable: 1 USB serial, 2 Ethernet
    std::string interfaceSelectionFrame;
    std::string interfaceRadioFrame;
    std::string radioUsbRadio;
    std::string radioEthRadio;
    std::string interfaceSelectedFrame;
    int rtuAddr = mb::kRtuSlave;
    std::string btnUsbScan;  // last component "btnUsbScan"
    std::string btnEthScan;  // last component "btnEthScan"
    std::string fakeKeyBoardtn;

private:
    void syncSelected();
    void syncAddress();
    // Holds the Ip Address variable to the field's rule, whoever wrote it.
    void holdIpRule();
    // Grids the chosen link's labels, fields and buttons and takes the other link's away.
    void showLink(bool usb);
    // Moves the keyboard focus off the link just hidden, to the chosen link's radio button.
    void keepFocusOnScreen(bool usb);

    std::shared_ptr<transport::Connection> link_;
    tk::Command activateCmd_;
    tk::Command ipValidateCmd_;
    tk::Command ipKeyCmd_;
    tk::Command ipRefreshCmd_;
    std::string ipKeyTag_;
    std::string lastGoodIp_;
    std::string ipRefreshId_;
    std::vector<tk::TraceHandle> traces_;
};
