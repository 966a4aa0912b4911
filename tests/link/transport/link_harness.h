#pragma once
// A connection to the controller simulator over Modbus TCP (loopback) or Modbus RTU (a pty that
// libserialport opens as the one FTDI adapter, relayed to the simulator), for the tests that run
// the same case on both links.

#include <memory>
#include <ostream>
#include <string>

#include "link/transport/connection.h"
#include "link/transport/libserialport_port.h"
#include "pty_relay.h"
#include "pty_shim.h"
#include "sim/simulator.h"
#include "transport_fakes.h"

namespace linktest {

enum class Over { Tcp, Rtu };

inline std::string name(Over over) { return over == Over::Tcp ? "TCP" : "RTU"; }
// A failure names the link, not its bytes.
inline void PrintTo(Over over, std::ostream* os) { *os << name(over); }

class PtyAsFtdi : public transport::PortLister {
public:
    std::vector<transport::PortInfo> listPorts() override { return {{"/dev/ptmx", "FTDI", "FT232R USB UART", "pty"}}; }
};

// The link is open when the constructor returns (opened() says whether it could be).
struct SimLink {
    // lister, opener: for RTU tests that pull the adapter and plug it back; pace: an RTU line
    // paced as a serial line at that baud rate (none: the relay's own short turnaround).
    SimLink(Over how, transport::ConnectionSettings settings,
            std::shared_ptr<transport::PortLister> lister = std::make_shared<PtyAsFtdi>(),
            std::shared_ptr<transport::SerialPortOpener> opener = std::make_shared<transport::LibSerialPortOpener>(),
            LinePace pace = {})
        : over(how), link(std::move(lister), std::move(opener), kMarker, settings) {
        if (over == Over::Tcp) {
            const int port = sim.startTcp();
            link.setSelected(interface_ETHERNET);
            link.setEthAddress("127.0.0.1", port);
            ok = link.scanEthSocket();
        } else {
            ptyshim::forget();
            ok = link.scanUsbSerial().isOpen() && ptyshim::lastMaster() >= 0;
            if (ok) {
                relay = std::make_unique<PtyRelay>(ptyshim::lastMaster(),
                                                   std::chrono::milliseconds(pace.baud > 0 ? 0 : 5), pace);
                sim.startRtuDevice(relay->simulatorPath());
            }
        }
    }
    ~SimLink() {
        link.resetCancel();
        link.closeInterface();
        sim.stop();
    }
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    Over over;
    sim::Simulator sim;
    transport::Connection link;
    std::unique_ptr<PtyRelay> relay;
    bool ok = false;
};

// Short time-outs, so faults cost little test time.
inline transport::ConnectionSettings quickSettings(std::chrono::milliseconds timeout) {
    transport::ConnectionSettings s;
    s.serial.readTimeout = timeout;
    s.tcp.timeout = timeout;
    s.socketPause = std::chrono::milliseconds(0);
    return s;
}

}  // namespace linktest
