#pragma once
// libserialport implementations of the serial interfaces.

#include "link/transport/serial_port.h"

namespace transport {

// Lists ports with sp_list_ports; USB ports carry their manufacturer and product strings.
class LibSerialPortLister : public PortLister {
public:
    std::vector<PortInfo> listPorts() override;
};

class LibSerialPortOpener : public SerialPortOpener {
public:
    std::unique_ptr<SerialPort> open(const std::string& device, const SerialSettings& settings) override;
};

}  // namespace transport
